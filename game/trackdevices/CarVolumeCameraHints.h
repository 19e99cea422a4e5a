#pragma once
// The track's other car volumes: the slow-down zone that brakes a car down to a speed as it
// crosses the box, and the camera hints that move, tilt or re-aim the chase camera for a
// stretch of track. The Enter/Stay/Leave methods are what the trigger reports call with the
// car (or the camera) found.
#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vantor {

class RigidBody;
class VelkCamera;
class Velk_CarController;

class CarVolumeSlowdown : public Component {
public:
    float maxSpeed = 10.0f;
    Curve evaluateCurve = Curve::Linear(0, 0, 1, 1);
    float boxHalfSizeZ = 0.5f;
    float enterSpeed = 0.0f;
    Ref<RigidBody> rigidbody;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void Enter(RigidBody& body);
    // The speed limit at the body's place in the box, applied to its velocity.
    void Stay(RigidBody& body);
};

// Raises the chase camera's look pitch at speed by addedValue while the car is inside.
// Leaving goes back to the pitch the camera had on entry, not to "now minus addedValue": a fast
// car leaves before the two-second ease in is done, and the camera would otherwise come out
// lower than it went in, one jump at a time.
class CarVolumeCameraPitch : public Component {
public:
    float addedValue = 0.0f;
    float pitchOnEntry = 0.0f;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(VelkCamera& camera);
    void Leave(VelkCamera& camera);

private:
    Tween tween;
};

// The same tilt, triggered by the camera rig itself entering (no car needed): the view tips
// as the camera, not the car, comes over the stretch. The rig's lens sphere is a trigger, and
// two triggers do not report each other, so the volume also watches the registered chase
// rig's lens every physics step.
class VelkCameraVolumeTargetLookPitch : public Component {
public:
    float addedValue = 0.0f;
    float pitchOnEntry = 0.0f;
    Ref<VelkCamera> velkCamera;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnPhysicsStep() override;
    void Enter(VelkCamera& camera);
    void Leave();
    bool CameraInside() const { return cameraInside; }

private:
    Tween tween;
    bool cameraInside = false;
};

// Puts the chase camera at another distance, side and height while the car is inside.
class CarVolumeChangeVelkCamera : public Component {
public:
    float distance = 6.0f, side = 0.0f, height = 3.0f;
    bool collisionEnabled = false;
    float previousDistance = 6.0f, previousSide = 0.0f, previousHeight = 3.0f;
    bool previousCollisionEnabled = true;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(VelkCamera& camera);
    void Leave(VelkCamera& camera);
};

// Round a spiral the car follows: the camera leans with the spiral's up the nearer the car
// is to the sphere's middle. It moves over to the side the road's up points to, so that it
// looks down onto the car across the road rather than up through the deck, and when the car
// leaves the sphere the camera goes back to the place it had on the way in.
class CarVolumeVelkCameraSpiral : public Component {
public:
    float blendingPower = 1.0f;
    float triggerRadius = 1.0f, fullBlendRadius = 0.5f;
    Vec3 position{0.0f};
    // The lens's offset from the car along the leaned up, and its distance behind it.
    static constexpr float spiralLift = 1.0f, spiralDistance = 5.0f;
    // Where the camera was when the car came in (restored when it leaves).
    float previousDistance = 6.0f, previousSide = 0.0f, previousHeight = 3.0f;
    bool holding = false;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(VelkCamera& camera);
    void Stay(Velk_CarController& car, VelkCamera& camera);
    void Leave(VelkCamera& camera);
    // The lean's weight at a distance from the middle: 0 at the outer radius, 1 inside the
    // inner one, shaped by blendingPower.
    float Weight(float distance) const;

private:
    int inside = 0;  // the car's colliders in the sphere
};

}  // namespace vantor
