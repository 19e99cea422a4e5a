#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "game/cameras/CameraCollision.h"
#include "game/cameras/CameraTarget.h"
#include "game/core/FloatRange.h"

namespace vantor {

// The car chase camera. A rig of three objects: this root on the car's position turned to
// the chase heading; the pivot at (side, height, -distance) looking back at the root, with
// the lens-collision helper; and the lens holding the camera.
class VelkCamera : public Component {
public:
    Ref<SceneObject> cameraPivotTransform;
    Ref<SceneObject> cameraTransform;
    Ref<ParticleSystem> windParticleSystem;
    Ref<CameraCollision> cameraCollision;
    Transform* cachedTransform = nullptr;

    bool collisionEnabled = true;
    float rotationDamping = 3.0f;
    float distance = 6.0f;
    float side = 0.0f;
    float height = 3.0f;
    FloatRange onAirClampPitch{-10.0f, 30.0f};
    FloatRange underWaterClampPitch{-20.0f, 20.0f};
    Ref<Component> target;  // the car (anything ReadCameraTarget understands)
    bool applyGroundedNormal = false;
    Vec3 currentForward{0, 0, 1};
    Vec3 targetForward{0, 0, 1};
    float addedLookPitch = 0.0f;
    float addedLookYaw = 0.0f;
    float speedLookPitch = 0.0f;
    float targetSpeedLookPitch = 0.0f;
    float maxTargetSpeedLookPitch = 15.0f;
    bool isOnAir = true;
    Vec3 groundedNormal{0, 1, 0};
    std::map<int, Vec2> previousTouchPoints;
    bool isWindAvailable = false;
    Vec3 cameraPreviousPosition{0.0f};
    // Keyframes (time 0..1, value) of the lens spring; evaluated linearly.
    std::vector<Vec2> shakeSpringCurve{{0.0f, 0.0f}, {0.1f, 1.0f}, {0.3f, -0.6f}, {0.5f, 0.35f},
                                       {0.7f, -0.15f}, {0.85f, 0.05f}, {1.0f, 0.0f}};

    // Builds the three-object rig (and the wind effect at the scene root), inactive parts
    // wired before the camera is created. The lens carries a Camera.
    static VelkCamera* CreateRig(Engine& engine, const std::string& name = "VelkCamera");

    void SetTarget(Component* carController) { target = carController; }
    void SetCameraPosition(float s, float h, float d);
    void SetDistance(float d);
    void SetSide(float d);
    void SetHeight(float d);
    void ResetState();
    void ResetState(float distance, float side, float height);
    void ResetRotation();
    void ApplyGroundedNormal(bool flag);
    bool IsGroundedNormalApplied() const { return applyGroundedNormal; }
    void TriggerUnderWater(bool flag) { isOnAir = !flag; }
    void Blend(const Vec3& forward);
    void Blend(float duration);
    bool IsBlending() const { return blendTween.active; }
    void PlayShakeSpring();
    float EvaluateShakeSpring(float t) const;

    void OnCreate() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnAfterFrame() override;

private:
    struct BlendTween {
        bool active = false;
        float elapsed = 0.0f, duration = 0.0f;
        Vec3 startPosition, endPosition;
        Quat startRotation, endRotation;
    };
    struct ShakeTween {
        bool active = false;
        float elapsed = 0.0f, from = 0.0f, to = 0.0f;
    };
    bool ReadTarget(CameraTargetState& out) const;
    void UpdateTargetTransformation(const CameraTargetState& car);
    void StopWind();
    Transform* Pivot() const;
    Transform* Lens() const;

    BlendTween blendTween;
    ShakeTween shakeTween;
};

}  // namespace vantor
