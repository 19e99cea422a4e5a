#pragma once
// A six-axis joint between the RigidBody on this object and connectedBody (or the world).
// Each linear and angular axis is locked, limited or free; a drive pulls the angular state
// towards targetRotation with a spring and damper. Enough for ragdoll limbs: lock the
// linear axes, limit the three angles, drive towards an animated pose.
//
// Axes: "axis" is the joint's primary (x) axis and "secondaryAxis" its y axis, both in this
// body's local frame; angular x limits are asymmetric (low/high), y and z symmetric.
#include <memory>

#include "engine/math/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"

namespace vantor {

struct JointImpl;

// For the linear axes Limited acts as Locked (the joint has no linear limit values).
enum class JointMotion { Locked, Limited, Free };

struct JointDrive {
    float spring = 0.0f;  // torque per radian of error
    float damper = 0.0f;  // torque per radian/s of error speed
};

class JointComponent : public Component {
public:
    JointComponent();
    ~JointComponent() override;

    // Null connects to a fixed point in the world.
    Ref<RigidBody> connectedBody;
    Vec3 anchor{0.0f};  // in this object's local frame
    Vec3 axis{1.0f, 0.0f, 0.0f};
    Vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
    // With autoConfigureConnectedAnchor the connected anchor is where the anchor sits in the
    // connected body's frame when the joint is created.
    bool autoConfigureConnectedAnchor = true;
    Vec3 connectedAnchor{0.0f};
    // With autoConfigureConnectedAnchor off, also the rest rotation of this body in the
    // connected body's frame: limits and the drive count from it however the bodies stand
    // when the joint is (re)built (a ragdoll is switched on in whatever pose it is in).
    Quat connectedRotation{1, 0, 0, 0};

    JointMotion xMotion = JointMotion::Locked, yMotion = JointMotion::Locked, zMotion = JointMotion::Locked;
    JointMotion angularXMotion = JointMotion::Limited, angularYMotion = JointMotion::Limited,
                angularZMotion = JointMotion::Limited;
    // Degrees.
    float lowAngularXLimit = -45.0f, highAngularXLimit = 45.0f;
    float angularYLimit = 30.0f, angularZLimit = 30.0f;
    // Drive of the three angular axes towards targetRotation: the wanted rotation of this
    // body's joint frame relative to the connected body's, identity being the pose the joint
    // was created in (x-y-z angle order).
    JointDrive angularDrive;
    Quat targetRotation{1, 0, 0, 0};
    bool enableCollision = false;  // collisions between the two joined bodies
    // Impulse above which the joint breaks (destroys itself); infinity = never.
    float breakForce = 3.402823e38f;

    // Rebuilds the constraint after connectedBody, axes or motions changed (limits and drive
    // values are read every step).
    void Rebuild();
    bool IsBroken() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    JointImpl* Impl() const { return impl.get(); }

private:
    friend class PhysicsWorld;
    std::unique_ptr<JointImpl> impl;
};

}  // namespace vantor
