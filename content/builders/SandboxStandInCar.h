#pragma once
// A physics-free car for the sandbox while the real car and physics are not in this build:
// bicycle-model steering on the sandbox's height field, keyboard driven. It exists so the
// ground, visuals and chase camera can be seen and tuned; it does not ride the loop.
#include "content/builders/CarVisuals.h"
#include "content/builders/SandboxGround.h"
#include "engine/scene/Component.h"
#include "game/cameras/CameraTarget.h"

namespace vantor {

class SandboxStandInCar : public Component, public CameraTargetSource {
public:
    SandboxLayout layout;
    CarVisualParams look;
    Ref<SceneObject> wheels[4];  // front left, front right, rear left, rear right
    float maxSpeed = 45.0f;      // m/s
    float acceleration = 9.0f;
    float braking = 16.0f;
    float maxSteerDegrees = 32.0f;
    // When set, replaces the keyboard (benchmarks and scripted runs): gas -1..1, steer -1..1.
    bool scripted = false;
    float scriptedGas = 0.0f, scriptedSteer = 0.0f;

    float speed = 0.0f;  // signed, along the heading
    float verticalSpeed = 0.0f;
    float heading = 0.0f;  // degrees about y
    float steer = 0.0f;    // degrees
    float wheelSpin = 0.0f;

    void ResetToStart();
    CameraTargetState ReadCameraTarget() const override;
    void OnStart() override;
    void OnPhysicsStep() override;

private:
    void PlaceWheels();
    Vec3 groundNormal{0, 1, 0};
    bool grounded = true;
};

}  // namespace vantor
