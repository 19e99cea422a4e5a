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

enum class Key { Left, Right, Up, Down, W, A, S, D, Space, R, Escape, F11, Return, F1, Count };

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

    // Whether the finger is over a user-interface element. Answers "no" until the UI
    // toolkit installs its test.
    static bool IsPointerOverUI(int fingerId);
    static void SetOverUITest(std::function<bool(int fingerId)> test);

    // Event feed (platform and tests). Positions in pixels from the bottom left.
    static void FeedTouch(int fingerId, TouchPhase phase, const Vec2& position);
    static void FeedKey(Key key, bool down);

    // Applies the queued events; the touches of the last frame age first (ended and
    // cancelled ones leave, unmoved ones become stationary).
    static void BeginFrame(float unscaledDt);
    // Forgets everything (tests, focus loss).
    static void Reset();
};

// Runs Input::BeginFrame in the engine's input phase.
class InputSystem : public EngineSystem {
public:
    void OnInput(float unscaledDt) override { Input::BeginFrame(unscaledDt); }
};

}  // namespace vantor
