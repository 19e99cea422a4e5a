#pragma once
// The on-foot camera: an orbit around the character's look target steered by one finger,
// kept out of walls by the lens-collision helper, with its own pitch limits under water and
// a blend from any pose into the orbit.
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "game/cameras/CameraCollision.h"
#include "game/core/FloatRange.h"

namespace vantor {

class Camera;

class TPSCamera : public Component {
public:
    static constexpr int kNoFinger = 8943257;
    Ref<SceneObject> cameraTransform;  // the lens
    Ref<CameraCollision> cameraCollision;
    Transform* cachedTransform = nullptr;
    float distance = 3.2f;
    float side = 0.35f;
    float height = 0.45f;
    FloatRange clampPitchOnAir{-35.0f, 60.0f};
    FloatRange clampPitchUnderWater{-10.0f, 30.0f};
    float addedLookPitch = 12.0f;
    float addedLookYaw = 0.0f;
    int lookFingerId = kNoFinger;
    Vec2 previousTouchPosition{0.0f};
    Ref<SceneObject> target;
    bool isOnAir = true;

    // Root, lens (with its collision helper, trigger and camera) wired and active.
    static TPSCamera* CreateRig(Engine& engine, const std::string& name = "TPSCamera");

    void SetTarget(SceneObject* t) { target = t; }
    void SetCameraPosition(float s, float h, float d);
    void ResetState();
    void ResetState(float distance, float side, float height);
    void TriggerUnderWater(bool flag) { isOnAir = !flag; }
    void Blend(const Vec3& lookForward, float duration);
    bool IsBlending() const { return blend.active; }

    void OnCreate() override;
    void OnDisable() override;
    void OnAfterFrame() override;

private:
    struct BlendTween {
        bool active = false;
        float elapsed = 0.0f, duration = 0.0f;
        Vec3 startPosition{0.0f}, endPosition{0.0f};
        Quat startRotation{1, 0, 0, 0}, endRotation{1, 0, 0, 0};
    };
    void PlaceRoot();
    void StepBlend(float dt);
    Transform* Lens() const { return cameraTransform ? &cameraTransform->GetTransform() : nullptr; }
    BlendTween blend;
};

// A plain follow camera for a ragdoll: behind and beside the target, looking at it.
class TPSCameraRagdoll : public Component {
public:
    float back = 5.0f;
    float side = 0.0f;
    Ref<SceneObject> target;
    void OnAfterFrame() override;
};

}  // namespace vantor
