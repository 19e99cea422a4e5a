#pragma once
// A simulated body. Its shape is the compound of the enabled non-trigger colliders on its
// object and its children (down to the next RigidBody). It follows its object's Transform:
// moving the Transform from game code teleports the body (velocity kept); after each physics
// step the Transform receives the body's pose.
//
// Damping: every step, after forces and gravity, velocity *= clamp01(1 - dt * drag) and
// angular velocity *= clamp01(1 - dt * angularDrag); the flight predictions of the track
// devices step bodies with exactly this rule.
#include <memory>

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace vantor {

struct RigidBodyImpl;
class PhysicsWorld;

class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // Fields read every step; change them any time.
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Radians per second; the angular velocity is clamped to it every step.
    float maxAngularVelocity = 7.0f;
    uint32_t constraints = BodyFreeze::None;  // BodyFreeze flags, world axes
    CollisionDetection collisionDetection = CollisionDetection::Discrete;
    // The body sleeps after two seconds below this kinetic energy per unit mass (0.5 v^2,
    // so 0.005 is 0.1 m/s); a sleeping body costs nothing until woken.
    float sleepThreshold = 0.005f;
    // Shows the pose between the last two physics steps each frame, so that the body moves
    // smoothly when frames and physics steps do not line up. During a frame the transform
    // holds that shown pose; physics steps always start from the simulated one.
    bool interpolate = false;

    bool IsKinematic() const { return kinematic; }
    void SetKinematic(bool value);

    Vec3 Velocity() const;
    void SetVelocity(const Vec3& v);
    // Radians per second, world axes.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(const Vec3& w);

    // The body's position (its object's origin) and rotation as the simulation has them.
    Vec3 Position() const;
    Quat Rotation() const;
    // Teleports at once (no sweep), like moving the Transform.
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    // Moves the body to a target by the next step: kinematic bodies get the velocity that
    // reaches it (and push dynamic ones); dynamic bodies are placed there.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    // Centre of mass in the object's local frame. By default the volume-weighted centre of
    // the colliders; setting it keeps it fixed until ResetCenterOfMass.
    Vec3 CenterOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 WorldCenterOfMass() const;
    // Diagonal of the inertia tensor in the body frame (kg m^2).
    Vec3 InertiaTensor() const;

    // Velocity of a world point moving with the body.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    Vec3 GetRelativePointVelocity(const Vec3& localPoint) const;

    // Forces act through the centre of mass unless a position is given. Force and
    // Acceleration accumulate for the next step; Impulse and VelocityChange act at once.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);
    // Accumulated Force-mode force and torque of the coming step (world).
    Vec3 PendingForce() const;
    Vec3 PendingTorque() const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    RigidBodyImpl* Impl() const { return impl.get(); }

private:
    friend class PhysicsWorld;
    friend struct RigidBodyImpl;
    bool kinematic = false;
    std::unique_ptr<RigidBodyImpl> impl;
};

}  // namespace vantor
