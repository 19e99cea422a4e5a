#pragma once
// The win shot: the camera stands at the finish platform's camera spot and, for a few
// seconds of game time, turns every frame to look at the body that reached the finish (the
// car, or a thrown-out character), then holds its last view.
#include "engine/scene/Component.h"

namespace vantor {

class LandingPlatform;
class RigidBody;

class WinCameraShot : public Component {
public:
    Ref<RigidBody> target;
    float duration = 2.0f;  // seconds of scaled game time
    float elapsed = 0.0f;

    void OnAfterFrame() override;
    bool Following() const { return elapsed < duration; }
    // Puts camera at platform.GetCameraViewPosition() looking at the platform's contact body
    // (the finish volume records both when it fires) and keeps it following; replaces a
    // shot already on the camera. Null when the platform has no contact body.
    static WinCameraShot* Play(SceneObject& camera, LandingPlatform& platform, float duration = 2.0f);
};

}  // namespace vantor
