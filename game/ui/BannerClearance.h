#pragma once
// Keeps what stands at the bottom of a screen clear of the ad banner at the bottom centre.
#include "engine/scene/Component.h"

namespace vantor {

// On a node stretched over its parent: while a banner is wanted, the node's bottom edge
// stands above the banner, so everything anchored to that edge inside it rises with it
// (the rows and buttons laid out by the screen keep their places relative to each other).
class BannerClearance : public Component {
public:
    // Canvas units the bottom edge stands up now.
    float lift = 0.0f;
    // The banner's height on this screen in canvas units, with a small gap; 0 when no banner
    // is wanted.
    static float LiftFor(bool bannerWanted, float screenHeightPixels, float canvasScale);

protected:
    void OnEnable() override { Apply(); }
    void OnFrame() override { Apply(); }

private:
    void Apply();
};

}  // namespace vantor
