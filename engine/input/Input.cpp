#include "engine/input/Input.h"

#include <array>

namespace vantor {
namespace {

constexpr size_t KeyCount = size_t(Key::Count);

struct State {
    std::vector<Touch> touches;
    std::vector<InputEvent> events;
    std::vector<bool> pauseChanges;
    std::array<bool, KeyCount> down{}, pressed{}, released{};
    float horizontal = 0.0f, vertical = 0.0f;
    std::function<bool(int)> overUI;
    Input::FrameFilter filter;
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

void Input::FeedEvent(const InputEvent& event) { S().events.push_back(event); }
void Input::SetFrameFilter(FrameFilter filter) { S().filter = std::move(filter); }
const std::vector<bool>& Input::PauseChanges() { return S().pauseChanges; }

static void ApplyTouch(State& s, int finger, TouchPhase phase, const Vec2& position) {
    Touch* t = nullptr;
    for (Touch& x : s.touches)
        if (x.fingerId == finger) t = &x;
    if (phase == TouchPhase::Began || !t) {
        // A move or end for a finger never seen starts it here, so no event is lost.
        if (!t) {
            s.touches.push_back({});
            t = &s.touches.back();
        }
        *t = {finger, phase, position, Vec2(0.0f)};
        return;
    }
    t->deltaPosition += position - t->position;
    t->position = position;
    // A touch that began this frame reads as began even if it also moved.
    if (t->phase == TouchPhase::Began && phase == TouchPhase::Moved) return;
    t->phase = phase;
}

void Input::BeginFrame(float dt) {
    State& s = S();
    std::vector<InputEvent> events;
    events.swap(s.events);
    if (s.filter) s.filter(dt, events);

    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    s.pressed.fill(false);
    s.released.fill(false);
    s.pauseChanges.clear();
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEventKind::Touch:
                if (e.state >= int(TouchPhase::Began) && e.state <= int(TouchPhase::Canceled))
                    ApplyTouch(s, e.code, TouchPhase(e.state), e.position);
                break;
            case InputEventKind::Key: {
                if (e.code < 0 || e.code >= int(KeyCount)) break;
                const size_t i = size_t(e.code);
                const bool d = e.state != 0;
                if (d && !s.down[i]) s.pressed[i] = true;
                if (!d && s.down[i]) s.released[i] = true;
                s.down[i] = d;
                break;
            }
            case InputEventKind::Pause:
                if (e.state != 0) {
                    s.touches.clear();
                    s.down.fill(false);
                    s.horizontal = s.vertical = 0.0f;
                }
                s.pauseChanges.push_back(e.state != 0);
                break;
        }
    }
    s.horizontal = Ease(s.horizontal, RawHorizontal(), dt);
    s.vertical = Ease(s.vertical, RawVertical(), dt);
}

void Input::Reset() {
    auto overUI = std::move(S().overUI);
    auto filter = std::move(S().filter);
    S() = State{};
    S().overUI = std::move(overUI);
    S().filter = std::move(filter);
}

void InputSystem::OnInput(float unscaledDt) {
    Input::BeginFrame(unscaledDt);
    if (engine_)
        for (bool paused : Input::PauseChanges()) engine_->NotifyPause(paused);
}

}  // namespace vantor
