#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/time/Engine.h"

namespace vantor {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.0f};  // pixels, origin at the bottom left of the screen
    Vec2 deltaPosition{0.0f};
};

// New keys go at the end: records name keys by their place in this list.
enum class Key { Left, Right, Up, Down, W, A, S, D, Space, R, Escape, F11, Return, Shift, Tab, PageUp, PageDown, E, F1, Count };

// A game controller's controls, named as on the common pad layout (A at the bottom).
enum class GamepadButton { A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
                           DPadUp, DPadDown, DPadLeft, DPadRight, Count };
// Sticks -1..1 (x right, y up), triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// One event from outside as the input layer queues it. Every source of input (keys,
// touches and the mouse as finger 0, application pause and resume, and any source added
// later) goes through Input::FeedEvent, so that a recorder sees everything the game reads
// and a replay can stand in for all of it. A new kind gets its name and fields in
// InputRecord.cpp.
enum class InputEventKind : uint8_t { Key, Touch, Pause, PadConnect, PadButton, PadAxis, Mouse };

struct InputEvent {
    InputEventKind kind = InputEventKind::Key;
    int code = 0;     // Key: the Key; Touch: the finger id; Pad*: the pad's id
    // Key: 1 down, 0 up; Touch: the TouchPhase; Pause: 1 paused, 0 resumed; PadConnect: 1
    // plugged in, 0 removed; PadButton: 1 down, 0 up; Mouse: 1 in the window, 0 outside.
    int state = 0;
    Vec2 position{0.0f};  // Touch, Mouse: pixels from the bottom left; PadAxis: x = the value
    int control = 0;      // PadButton: the GamepadButton; PadAxis: the GamepadAxis

    bool operator==(const InputEvent&) const = default;
    static InputEvent KeyEvent(Key key, bool down) { return {InputEventKind::Key, int(key), down ? 1 : 0, Vec2(0.0f)}; }
    static InputEvent TouchEvent(int finger, TouchPhase phase, const Vec2& p) {
        return {InputEventKind::Touch, finger, int(phase), p};
    }
    static InputEvent PauseEvent(bool paused) { return {InputEventKind::Pause, 0, paused ? 1 : 0, Vec2(0.0f)}; }
    static InputEvent PadConnectEvent(int pad, bool connected) {
        return {InputEventKind::PadConnect, pad, connected ? 1 : 0, Vec2(0.0f)};
    }
    static InputEvent PadButtonEvent(int pad, GamepadButton b, bool down) {
        return {InputEventKind::PadButton, pad, down ? 1 : 0, Vec2(0.0f), int(b)};
    }
    static InputEvent PadAxisEvent(int pad, GamepadAxis a, float value) {
        return {InputEventKind::PadAxis, pad, 0, Vec2(value, 0.0f), int(a)};
    }
    static InputEvent MouseEvent(const Vec2& p, bool inside) { return {InputEventKind::Mouse, 0, inside ? 1 : 0, p}; }
};

// Touches, keys and named axes as the game reads them: one consistent picture per frame.
// The platform layer (or a test) feeds events at any time; they take effect at the next
// frame's input phase (InputSystem).
class Input {
public:
    static int TouchCount();
    // The touch at index, or a default touch when out of range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKeyUp(Key key);    // went up this frame
    // "Horizontal" (left/right, A/D) and "Vertical" (up/down, W/S), -1..1, eased in and out;
    // 0 for unknown names.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);

    // Game controllers. Reads combine every connected pad (the largest deflection, any
    // button), so whichever pad the player picks up works. Stick values inside the dead zone
    // read 0 and are rescaled outside it.
    static int GamepadCount();
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    static bool GetGamepadButtonUp(GamepadButton button);
    static float GetGamepadAxis(GamepadAxis axis);
    static constexpr float gamepadDeadZone = 0.15f;

    // The mouse pointer (pixels from the bottom left), also while no button is held; false
    // when the mouse has not been seen or left the window.
    static bool MousePosition(Vec2& position);

    // Whether the finger is over a user-interface element. Answers "no" until the UI
    // toolkit installs its test.
    static bool IsPointerOverUI(int fingerId);
    static void SetOverUITest(std::function<bool(int fingerId)> test);

    // Event feed (platform and tests). Positions in pixels from the bottom left.
    static void FeedEvent(const InputEvent& event);
    static void FeedTouch(int fingerId, TouchPhase phase, const Vec2& position) {
        FeedEvent(InputEvent::TouchEvent(fingerId, phase, position));
    }
    static void FeedKey(Key key, bool down) {
        if (key < Key::Count) FeedEvent(InputEvent::KeyEvent(key, down));
    }
    // The application went to the background (true) or came back (false): fingers and keys
    // held when it left are gone when it returns.
    static void FeedPause(bool paused) { FeedEvent(InputEvent::PauseEvent(paused)); }
    static void FeedGamepadConnected(int pad, bool connected) { FeedEvent(InputEvent::PadConnectEvent(pad, connected)); }
    static void FeedGamepadButton(int pad, GamepadButton button, bool down) {
        if (button < GamepadButton::Count) FeedEvent(InputEvent::PadButtonEvent(pad, button, down));
    }
    // Raw value: sticks -1..1, triggers 0..1.
    static void FeedGamepadAxis(int pad, GamepadAxis axis, float value) {
        if (axis < GamepadAxis::Count) FeedEvent(InputEvent::PadAxisEvent(pad, axis, value));
    }
    static void FeedMousePosition(const Vec2& position, bool inside = true) {
        FeedEvent(InputEvent::MouseEvent(position, inside));
    }

    // Sees each frame's queued events and time step before they are applied, and may
    // replace the events: input recording and replay. One filter at a time; null removes it.
    using FrameFilter = std::function<void(float unscaledDt, std::vector<InputEvent>& events)>;
    static void SetFrameFilter(FrameFilter filter);

    // Applies the queued events; the touches of the last frame age first (ended and
    // cancelled ones leave, unmoved ones become stationary).
    static void BeginFrame(float unscaledDt);
    // The pause and resume events applied by the last BeginFrame, in order.
    static const std::vector<bool>& PauseChanges();
    // Forgets everything (tests). The over-UI test and the frame filter stay, and so do the
    // connected pads (with nothing held) unless asked.
    static void Reset(bool forgetGamepads = false);
};

// Runs Input::BeginFrame in the engine's input phase and hands the frame's pause and
// resume events to the engine's components.
class InputSystem : public EngineSystem {
public:
    explicit InputSystem(Engine* engine = Engine::Current()) : engine_(engine) {}
    void OnInput(float unscaledDt) override;

private:
    Engine* engine_ = nullptr;
};

}  // namespace vantor
