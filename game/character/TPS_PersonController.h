#pragma once
// An alternative on-foot controller for authored models: no path walks and no ragdoll
// hand-over; it reports long falls to the animation and can open a parachute.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Animator;
class CharacterCapsule;
class ParachuteController;
class TPSInput;

class TPS_PersonController : public Component {
public:
    Ref<Animator> animator;
    float MoveSpeed = 2.0f;  // not used: the stick always asks for 4 m/s
    float SprintSpeed = 5.335f;
    float RotationSmoothTime = 0.12f;
    float SpeedChangeRate = 10.0f;
    bool Grounded = true;
    float GroundedOffset = -0.14f;
    float GroundedRadius = 0.28f;
    uint32_t GroundLayers = 0;
    Ref<CharacterCapsule> controller;
    Ref<TPSInput> input;
    Ref<SceneObject> mainCameraTransform;
    Ref<SceneObject> cameraFollowTarget;
    Ref<SceneObject> hipsBone;
    Ref<ParachuteController> parachute;

    void SetSpeed(float value);
    void OpenParachute();
    float Speed() const { return speed; }

    void OnStart() override;
    void OnFrame() override;

private:
    float speed = 0.0f, animationBlend = 0.0f, targetRotation = 0.0f, rotationVelocity = 0.0f;
};

}  // namespace vantor
