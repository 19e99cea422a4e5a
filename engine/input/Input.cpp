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
constexpr size_t PadButtons = size_t(GamepadButton::Count);
constexpr size_t PadAxes = size_t(GamepadAxis::Count);

struct Pad {
    int id = 0;
    std::array<bool, PadButtons> down{}, pressed{}, released{};
    std::array<float, PadAxes> axis{};
};

struct PadEvent {
    enum Kind { Connect, Disconnect, Button, Axis } kind;
    int pad;
    int control;
    float value;
};

struct State {
    std::vector<Touch> touches;
    std::vector<TouchEvent> touchEvents;
    std::vector<std::pair<Key, bool>> keyEvents;
    std::array<bool, KeyCount> down{}, pressed{}, released{};
    float horizontal = 0.0f, vertical = 0.0f;
    std::function<bool(int)> overUI;
    std::vector<Pad> pads;
    std::vector<PadEvent> padEvents;
    Vec2 mouse{0.0f};
    bool mouseSeen = false;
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

Pad* FindPad(int id) {
    for (Pad& p : S().pads)
        if (p.id == id) return &p;
    return nullptr;
}

float DeadZone(float v, bool stick) {
    if (!stick) return std::clamp(v, 0.0f, 1.0f);
    v = std::clamp(v, -1.0f, 1.0f);
    float a = std::abs(v);
    if (a <= Input::gamepadDeadZone) return 0.0f;
    return Math::Sign(v) * (a - Input::gamepadDeadZone) / (1.0f - Input::gamepadDeadZone);
}

void ApplyPadEvents(State& s) {
    for (Pad& p : s.pads) {
        p.pressed.fill(false);
        p.released.fill(false);
    }
    for (const PadEvent& e : s.padEvents) {
        Pad* p = FindPad(e.pad);
        if (e.kind == PadEvent::Disconnect) {
            std::erase_if(s.pads, [&](const Pad& x) { return x.id == e.pad; });
            continue;
        }
        if (!p) {
            s.pads.push_back({});
            p = &s.pads.back();
            p->id = e.pad;
        }
        if (e.kind == PadEvent::Button && e.control >= 0 && size_t(e.control) < PadButtons) {
            size_t i = size_t(e.control);
            bool d = e.value != 0.0f;
            if (d && !p->down[i]) p->pressed[i] = true;
            if (!d && p->down[i]) p->released[i] = true;
            p->down[i] = d;
        } else if (e.kind == PadEvent::Axis && e.control >= 0 && size_t(e.control) < PadAxes) {
            p->axis[size_t(e.control)] = e.value;
        }
    }
    s.padEvents.clear();
}

}  // namespace

int Input::GamepadCount() { return int(S().pads.size()); }

bool Input::GetGamepadButton(GamepadButton b) {
    if (b >= GamepadButton::Count) return false;
    for (const Pad& p : S().pads)
        if (p.down[size_t(b)]) return true;
    return false;
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
    if (b >= GamepadButton::Count) return false;
    for (const Pad& p : S().pads)
        if (p.pressed[size_t(b)]) return true;
    return false;
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
    if (b >= GamepadButton::Count) return false;
    for (const Pad& p : S().pads)
        if (p.released[size_t(b)]) return true;
    return false;
}

float Input::GetGamepadAxis(GamepadAxis a) {
    if (a >= GamepadAxis::Count) return 0.0f;
    const bool stick = a != GamepadAxis::TriggerLeft && a != GamepadAxis::TriggerRight;
    float best = 0.0f;
    for (const Pad& p : S().pads) {
        float v = DeadZone(p.axis[size_t(a)], stick);
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

bool Input::MousePosition(Vec2& position) {
    if (!S().mouseSeen) return false;
    position = S().mouse;
    return true;
}

void Input::FeedGamepadConnected(int pad, bool connected) {
    S().padEvents.push_back({connected ? PadEvent::Connect : PadEvent::Disconnect, pad, 0, 0.0f});
}
void Input::FeedGamepadButton(int pad, GamepadButton button, bool down) {
    S().padEvents.push_back({PadEvent::Button, pad, int(button), down ? 1.0f : 0.0f});
}
void Input::FeedGamepadAxis(int pad, GamepadAxis axis, float value) {
    S().padEvents.push_back({PadEvent::Axis, pad, int(axis), value});
}
void Input::FeedMousePosition(const Vec2& position, bool inside) {
    S().mouse = position;
    S().mouseSeen = inside;
}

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
    ApplyPadEvents(s);
    s.horizontal = Ease(s.horizontal, RawHorizontal(), dt);
    s.vertical = Ease(s.vertical, RawVertical(), dt);
}

void Input::Reset(bool forgetGamepads) {
    auto overUI = std::move(S().overUI);
    // Plugged-in pads stay known (SDL does not announce them again), with nothing held.
    std::vector<Pad> pads;
    if (!forgetGamepads)
        for (const Pad& p : S().pads) pads.push_back(Pad{p.id, {}, {}, {}, {}});
    S() = State{};
    S().overUI = std::move(overUI);
    S().pads = std::move(pads);
}

}  // namespace vantor
