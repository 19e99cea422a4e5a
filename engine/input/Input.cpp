/*
 * Turns queued platform events into the input state that the getters read. FeedEvent only queues;
 * BeginFrame takes the queue, lets the filter change it, clears what lasts one frame, applies the
 * events in order and then eases the keyboard axes. An event fed in the middle of a frame
 * therefore changes no answer until the next BeginFrame. InputSystem::OnInput drives this and then
 * passes the pause changes to the engine.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantor {
namespace {

constexpr size_t KeyCount = size_t(Key::Count);
constexpr size_t PadButtons = size_t(GamepadButton::Count);
constexpr size_t PadAxes = size_t(GamepadAxis::Count);

struct Pad {
    int id = 0;
    std::array<bool, PadButtons> down{}, pressed{}, released{};
    std::array<float, PadAxes> axis{};
};

struct State {
    std::vector<Touch> touches;
    std::vector<InputEvent> events;
    std::vector<bool> pauseChanges;
    std::array<bool, KeyCount> down{}, pressed{}, released{};
    float horizontal = 0.0f, vertical = 0.0f;
    std::function<bool(int)> overUI;
    Input::FrameFilter filter;
    std::vector<Pad> pads;
    Vec2 mouse{0.0f};
    bool mouseSeen = false;
};

State& S() {
    static State s;
    return s;
}

bool Down(Key k) { return S().down[size_t(k)]; }

// Keys for the same side count once and opposite sides cancel: Right with D gives 1, Right with A
// gives 0.
float RawHorizontal() { return float(Down(Key::Right) || Down(Key::D)) - float(Down(Key::Left) || Down(Key::A)); }
float RawVertical() { return float(Down(Key::Up) || Down(Key::W)) - float(Down(Key::Down) || Down(Key::S)); }

// Keyboard axes ease towards the keys (about a third of a second to full) and snap through
// zero when reversed, so steering by keys is not all-or-nothing.
float Ease(float value, float target, float dt) {
    constexpr float sensitivity = 3.0f, gravity = 3.0f;
    // Going from 0.6 towards -1, the value restarts at 0 instead of easing down from 0.6.
    if (target != 0.0f && value != 0.0f && Math::Sign(target) != Math::Sign(value)) value = 0.0f;
    float rate = target == 0.0f ? gravity : sensitivity;
    return Math::MoveTowards(value, target, rate * dt);
}

Pad* FindPad(int id) {
    for (Pad& p : S().pads)
        if (p.id == id) return &p;
    return nullptr;
}

// An event for an unknown id adds the pad, so buttons and axes work without a connect event first.
// The reference holds only until the pad list changes.
Pad& EnsurePad(int id) {
    if (Pad* p = FindPad(id)) return *p;
    S().pads.push_back({});
    S().pads.back().id = id;
    return S().pads.back();
}

float DeadZone(float v, bool stick) {
    if (!stick) return std::clamp(v, 0.0f, 1.0f);
    v = std::clamp(v, -1.0f, 1.0f);
    float a = std::abs(v);
    if (a <= Input::gamepadDeadZone) return 0.0f;
    // Rescaling makes the output start at 0 on the edge of the dead zone: with a zone of 0.2, an
    // input of 0.6 gives 0.5. A zone of 1 has already returned 0 above, so this never divides by
    // zero.
    return Math::Sign(v) * (a - Input::gamepadDeadZone) / (1.0f - Input::gamepadDeadZone);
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

// The pad pushed furthest wins, with its sign kept; pads are not summed. The dead zone is applied
// on reading, so a changed setting takes effect at once.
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

// Follows the keys without easing. Gamepads feed neither this nor GetAxis.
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
    // A Began for a finger already listed restarts that touch in place, so a finger has at most
    // one entry.
    if (phase == TouchPhase::Began || !t) {
        // A move or end for a finger never seen starts it here, so no event is lost.
        if (!t) {
            s.touches.push_back({});
            t = &s.touches.back();
        }
        *t = {finger, phase, position, Vec2(0.0f)};
        return;
    }
    // The delta adds up over the frame: moves from 10 to 14 and then to 20 give 10.
    t->deltaPosition += position - t->position;
    t->position = position;
    // A touch that began this frame reads as began even if it also moved.
    if (t->phase == TouchPhase::Began && phase == TouchPhase::Moved) return;
    t->phase = phase;
}

void Input::BeginFrame(float dt) {
    State& s = S();
    std::vector<InputEvent> events;
    // With the queue swapped out first, events fed from inside the filter wait for the next frame.
    // The filter runs even when there are no events, so it can add its own.
    events.swap(s.events);
    if (s.filter) s.filter(dt, events);

    // Ended touches stay readable for one frame. They must go before the loop below marks the rest
    // stationary, or they would stay listed as if still held.
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    s.pressed.fill(false);
    s.released.fill(false);
    for (Pad& p : s.pads) {
        p.pressed.fill(false);
        p.released.fill(false);
    }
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
                // Only a change of state sets a flag, so a repeated key-down is not a new press. A
                // press and release within one frame set both flags, though the key ends up not
                // held.
                if (d && !s.down[i]) s.pressed[i] = true;
                if (!d && s.down[i]) s.released[i] = true;
                s.down[i] = d;
                break;
            }
            case InputEventKind::Pause:
                // Pausing drops touches and held keys without an Ended phase or a released flag,
                // so a release that never arrives cannot leave a key stuck. One that arrives later
                // finds the key up and sets nothing.
                if (e.state != 0) {
                    s.touches.clear();
                    s.down.fill(false);
                    s.horizontal = s.vertical = 0.0f;
                    // Pads stay plugged in (SDL does not announce them again), with nothing held.
                    for (Pad& p : s.pads) {
                        p.down.fill(false);
                        p.axis.fill(0.0f);
                    }
                }
                s.pauseChanges.push_back(e.state != 0);
                break;
            case InputEventKind::PadConnect:
                if (e.state != 0)
                    EnsurePad(e.code);
                else
                    std::erase_if(s.pads, [&](const Pad& p) { return p.id == e.code; });
                break;
            case InputEventKind::PadButton: {
                if (e.control < 0 || size_t(e.control) >= PadButtons) break;
                Pad& p = EnsurePad(e.code);
                const size_t i = size_t(e.control);
                const bool d = e.state != 0;
                if (d && !p.down[i]) p.pressed[i] = true;
                if (!d && p.down[i]) p.released[i] = true;
                p.down[i] = d;
                break;
            }
            case InputEventKind::PadAxis:
                // A value that is not finite is dropped, and the axis keeps its last one.
                if (e.control < 0 || size_t(e.control) >= PadAxes || !std::isfinite(e.position.x)) break;
                EnsurePad(e.code).axis[size_t(e.control)] = e.position.x;
                break;
            case InputEventKind::Mouse:
                s.mouse = e.position;
                s.mouseSeen = e.state != 0;
                break;
        }
    }
    // Easing comes after the events, so a key pressed this frame already moves the axis.
    s.horizontal = Ease(s.horizontal, RawHorizontal(), dt);
    s.vertical = Ease(s.vertical, RawVertical(), dt);
}

void Input::Reset(bool forgetGamepads) {
    // The handlers are moved out before the state is replaced, so they survive a reset; queued
    // events do not. Kept pads carry over only their ids, with nothing held.
    auto overUI = std::move(S().overUI);
    auto filter = std::move(S().filter);
    std::vector<Pad> pads;
    if (!forgetGamepads)
        for (const Pad& p : S().pads) pads.push_back(Pad{p.id, {}, {}, {}, {}});
    S() = State{};
    S().overUI = std::move(overUI);
    S().filter = std::move(filter);
    S().pads = std::move(pads);
}

void InputSystem::OnInput(float unscaledDt) {
    // BeginFrame must run first, since it refills the pause changes read below.
    Input::BeginFrame(unscaledDt);
    if (engine_)
        for (bool paused : Input::PauseChanges()) engine_->NotifyPause(paused);
}

}  // namespace vantor
