#pragma once
// The player's hands on a house ad: where its buttons are on the screen, and the frame
// step that turns a finger (the mouse is finger 0) or the back key into the close button or
// the tap on the card. While a full-screen card is up it covers the interface, so nothing
// under it is pressed through it.
#include <functional>

#include "engine/math/Math.h"
#include "engine/time/Engine.h"

namespace vantor {

class HouseAdProvider;

// Screen rectangles in pixels, origin at the top left (as the overlay draws them).
struct HouseAdRect {
    Vec2 min{0.0f}, max{0.0f};
    bool Contains(const Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vec2 Center() const { return (min + max) * 0.5f; }
};

struct HouseAdLayout {
    static constexpr float closeRadius = 22.0f;
    static Vec2 CloseCentre(const Vec2& screen) { return Vec2(screen.x - 44.0f, 44.0f); }
    static HouseAdRect CloseButton(const Vec2& screen) {
        const Vec2 c = CloseCentre(screen);
        return {c - Vec2(closeRadius), c + Vec2(closeRadius)};
    }
    static HouseAdRect CallToAction(const Vec2& screen) {
        const Vec2 a(screen.x * 0.5f - 130.0f, screen.y * 0.82f);
        return {a, a + Vec2(260.0f, 58.0f)};
    }
    // A point of the input layer (pixels from the bottom left) in the layout's frame.
    static Vec2 FromInput(const Vec2& p, const Vec2& screen) { return Vec2(p.x, screen.y - p.y); }
    static Vec2 ToInput(const Vec2& p, const Vec2& screen) { return Vec2(p.x, screen.y - p.y); }
};

class HouseAdInputSystem : public EngineSystem {
public:
    // screenSize: the size the input layer's positions refer to (pixels).
    HouseAdInputSystem(std::function<HouseAdProvider*()> provider, std::function<Vec2()> screenSize);
    ~HouseAdInputSystem() override;
    void OnBeforeFrame(float) override;

private:
    std::function<HouseAdProvider*()> provider;
    std::function<Vec2()> screenSize;
    // The finger that went down on a button, and which one (0 none, 1 close, 2 card).
    int finger = -1, pressed = 0;
};

}  // namespace vantor
