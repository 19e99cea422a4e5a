#include "engine/input/Input.h"

#include <array>

namespace vantor {
namespace {

struct TouchEvent {
    int finger;
    TouchPhase phase;
    Vec2 position;
};

constexpr size_t KeyCount = size_t(Key::Count);

struct State {
    std::vector<Touch> touches;
    std::vector<TouchEvent> touchEvents;
    std::vector<std::pair<Key, bool>> keyEvents;
    std::array<bool, KeyCount> down{}, pressed{}, released{};
    float horizontal = 0.0f, vertical = 0.0f;
    std::function<bool(int)> overUI;
};

State& S() {
    static State s;
    return s;
}

bool Down(Key k) { return S().down[size_t(k)]; }

float RawHorizontal() { return float(Down(Key::Right) || Down(Key::D)) - float(Down(Key::Left) || Down(Key::A)); }
float RawVertical() { return float(Down(Key::Up) || Down(Key::W)) - float(Down(Key::Down) || Down(Key::S)); }

// Keyboard axes ease towards the keys (about a third of a second to full) and snap through
// zero when reversed, so steering by keys is not all-or-nothing.
float Ease(float value, float target, float dt) {
    constexpr float sensitivity = 3.0f, gravity = 3.0f;
    if (target != 0.0f && value != 0.0f && Math::Sign(target) != Math::Sign(value)) value = 0.0f;
    float rate = target == 0.0f ? gravity : sensitivity;
    return Math::MoveTowards(value, target, rate * dt);
}

}  // namespace

int Input::TouchCount() { return int(S().touches.size()); }

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= TouchCount()) return {};
    return S().touches[size_t(index)];
}

const std::vector<Touch>& Input::Touches() { return S().touches; }

bool Input::GetKey(Key key) { return key < Key::Count && S().down[size_t(key)]; }
bool Input::GetKeyDown(Key key) { return key < Key::Count && S().pressed[size_t(key)]; }
bool Input::GetKeyUp(Key key) { return key < Key::Count && S().released[size_t(key)]; }

float Input::GetAxis(std::string_view name) {
    if (name == "Horizontal") return S().horizontal;
    if (name == "Vertical") return S().vertical;
    return 0.0f;
}

float Input::GetAxisRaw(std::string_view name) {
    if (name == "Horizontal") return RawHorizontal();
    if (name == "Vertical") return RawVertical();
    return 0.0f;
}

bool Input::IsPointerOverUI(int fingerId) { return S().overUI ? S().overUI(fingerId) : false; }
void Input::SetOverUITest(std::function<bool(int)> test) { S().overUI = std::move(test); }

void Input::FeedTouch(int fingerId, TouchPhase phase, const Vec2& position) { S().touchEvents.push_back({fingerId, phase, position}); }
void Input::FeedKey(Key key, bool down) {
    if (key < Key::Count) S().keyEvents.emplace_back(key, down);
}

void Input::BeginFrame(float dt) {
    State& s = S();
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    for (const TouchEvent& e : s.touchEvents) {
        Touch* t = nullptr;
        for (Touch& x : s.touches)
            if (x.fingerId == e.finger) t = &x;
        if (e.phase == TouchPhase::Began || !t) {
            // A move or end for a finger never seen starts it here, so no event is lost.
            if (!t) {
                s.touches.push_back({});
                t = &s.touches.back();
            }
            *t = {e.finger, e.phase == TouchPhase::Began ? TouchPhase::Began : e.phase, e.position, Vec2(0.0f)};
            continue;
        }
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // A touch that began this frame reads as began even if it also moved.
        if (t->phase == TouchPhase::Began && e.phase == TouchPhase::Moved) continue;
        t->phase = e.phase;
    }
    s.touchEvents.clear();

    s.pressed.fill(false);
    s.released.fill(false);
    for (auto [k, d] : s.keyEvents) {
        size_t i = size_t(k);
        if (d && !s.down[i]) s.pressed[i] = true;
        if (!d && s.down[i]) s.released[i] = true;
        s.down[i] = d;
    }
    s.keyEvents.clear();
    s.horizontal = Ease(s.horizontal, RawHorizontal(), dt);
    s.vertical = Ease(s.vertical, RawVertical(), dt);
}

void Input::Reset() {
    auto overUI = std::move(S().overUI);
    S() = State{};
    S().overUI = std::move(overUI);
}

}  // namespace vantor
