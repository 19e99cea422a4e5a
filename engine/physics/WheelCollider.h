#pragma once
// A car wheel: suspension, tyre and spin, on a child object of a RigidBody. The wheel's
// object (plus center) marks the mount point: the top of the suspension travel. The wheel
// centre can travel suspensionDistance down from there along the body's down axis, and meets
// the ground through a sphere of its radius swept from one radius above the mount to full
// extension (so ramp lips and loop walls are met before a centre ray would reach them;
// surfaces whose normal is more than about 78 degrees off the body's up count as walls and
// are ignored).
//
// Every physics step, before the body is integrated, the world:
//  - measures compression x (0 = fully extended) and pushes the body at the wheel along its
//    up axis with sprungMass * g + spring * (x - targetPosition * suspensionDistance)
//    + damper * dx/dt, never pulling: with the weight term a car rests at its target;
//  - integrates the wheel's spin from motor torque, brake torque (never reversing the spin),
//    the road's reaction and wheelDampingRate, in implicit substeps;
//  - computes forward slip (tyre surface speed - ground speed along the heading) / max(|ground
//    speed along|, 1 m/s) and sideways slip (speed across, positive to the wheel's right) over
//    the same, turns their combined magnitude into forces with the friction curves times
//    stiffness times the normal load, keeps the sum inside the friction circle, and applies
//    it at the contact raised by forceAppPointDistance;
//  - below about 1.5 m/s holds the tyre like static friction (gravity along the road
//    included) sideways, and along the heading while the brake outweighs the motor, so a car
//    at rest on a slope or under brake neither creeps nor jitters.
// A sleeping body stays asleep until motor torque is applied, the brake is released, the
// steering moves or something hits it.
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace vantor {

class RigidBody;
struct WheelImpl;

// Tyre force factor as a function of slip: rises from (0,0) to (extremumSlip,
// extremumValue) with zero tangent there, falls to (asymptoteSlip, asymptoteValue) with zero
// tangent, flat beyond. The result is multiplied by stiffness.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    // Curve value (without stiffness) at |slip|.
    float Evaluate(float slip) const;
};

struct SuspensionSpring {
    float spring = 35000.0f;  // N per metre of compression
    float damper = 4500.0f;   // N per m/s of compression speed
    float targetPosition = 0.5f;  // 0 = rest at full extension, 1 = rest fully compressed
};

struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec3 forwardDir{0.0f, 0.0f, 1.0f};
    Vec3 sidewaysDir{1.0f, 0.0f, 0.0f};
    float force = 0.0f;  // suspension (normal) force in newtons
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    // The ground under the tyre. A handle, not a pointer: a car resting asleep keeps its last
    // hit from step to step, and the ground may be destroyed under it (a level rebuilt round
    // the parked cars).
    Ref<Collider> collider;
};

class WheelCollider : public Component {
public:
    WheelCollider();
    ~WheelCollider() override;

    float radius = 0.35f;
    float mass = 20.0f;
    float suspensionDistance = 0.3f;
    SuspensionSpring suspensionSpring;
    float wheelDampingRate = 0.25f;
    // Height above the contact point, along the suspension, at which tyre forces act (metres).
    float forceAppPointDistance = 0.0f;
    Vec3 center{0.0f};  // mount point offset in the wheel object's frame
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    float motorTorque = 0.0f;  // N m, positive drives forward
    float brakeTorque = 0.0f;  // N m, >= 0
    float steerAngle = 0.0f;   // degrees about the body's up axis, positive turns right

    // Spin in revolutions per minute (positive rolling forward): angular speed * 60 / 2 pi.
    float Rpm() const;
    // Spin in radians per second.
    float AngularVelocity() const;
    bool IsGrounded() const;
    // Last step's contact; false (and hit reset to defaults) when in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // Centre and rotation of the visual wheel: suspension travel, steer and spin included.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    // Share of the body's weight this wheel carries at rest (kg), from the mount geometry.
    float SprungMass() const;
    // Current compression of the suspension in metres (0 = fully extended).
    float Compression() const;
    RigidBody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    WheelImpl* Impl() const { return impl.get(); }

private:
    friend class PhysicsWorld;
    std::unique_ptr<WheelImpl> impl;
    // The body found by the last lookup, good while the scene's structure stamp holds (the
    // wheels ask for it several times a step).
    mutable RigidBody* body = nullptr;
    mutable uint64_t bodyStamp = 0;
};

}  // namespace vantor
