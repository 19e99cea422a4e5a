/*
 * Ties two rigid bodies, or one body and the world, together with a Bullet six-axis spring
 * constraint. The component holds the settings and registers its JointImpl with the world when
 * enabled; BuildJoints then walks the registered joints, builds a fresh constraint for each stale
 * one and refreshes limits and drive on the others. A joint is stale when flagged dirty, when it
 * has no constraint, or when its connected body or a body's generation differs from what was
 * recorded. A constraint that Bullet has disabled marks its joint broken, and BuildJoints passes
 * it over from then on.
 */
#include "engine/physics/JointComponent.h"

#include "engine/physics/BulletInternal.h"
#include "engine/time/Engine.h"

namespace vantor {

JointComponent::JointComponent() : impl(std::make_unique<JointImpl>()) { impl->owner = this; }
JointComponent::~JointComponent() {
    // The world's joint list holds raw pointers, so the entry has to go before the unique_ptr
    // frees the JointImpl.
    if (impl && impl->world) impl->world->RemoveJoint(impl.get());
}

void JointComponent::OnEnable() {
    if (WorldImpl* w = WorldOf(GetEngine())) w->AddJoint(impl.get());
}
void JointComponent::OnDisable() {
    if (impl->world) impl->world->RemoveJoint(impl.get());
}
void JointComponent::OnDestroy() {
    if (impl->world) impl->world->RemoveJoint(impl.get());
}

void JointComponent::Rebuild() {
    // Nothing is rebuilt here: the flags wait for the next BuildJoints, so several calls in a row
    // cost one rebuild.
    impl->dirty = true;
    if (impl->world) impl->world->jointsDirty = true;
}

bool JointComponent::IsBroken() const { return impl->broken; }

namespace {
void SetMotion(btGeneric6DofSpring2Constraint& c, int axis, JointMotion m, float lo, float hi) {
    switch (m) {
        case JointMotion::Locked: c.setLimit(axis, 0.0f, 0.0f); break;
        case JointMotion::Limited: c.setLimit(axis, lo, hi); break;
        // Bullet reads a lower limit above the upper one as no limit at all, while equal limits
        // lock the axis.
        case JointMotion::Free: c.setLimit(axis, 1.0f, -1.0f); break;
    }
}

// Copies the settings that may change between steps into the constraint, which must exist. Axes 0
// to 2 are linear, 3 to 5 angular and in radians.
void ApplyParams(JointImpl& j, float dt) {
    JointComponent& api = *j.owner;
    btGeneric6DofSpring2Constraint& c = *j.constraint;
    SetMotion(c, 0, api.xMotion == JointMotion::Limited ? JointMotion::Locked : api.xMotion, 0, 0);
    SetMotion(c, 1, api.yMotion == JointMotion::Limited ? JointMotion::Locked : api.yMotion, 0, 0);
    SetMotion(c, 2, api.zMotion == JointMotion::Limited ? JointMotion::Locked : api.zMotion, 0, 0);
    const float d2r = Math::Deg2Rad;
    // Sorted, because a low limit above the high one would reach Bullet as a free axis: 45 and -45
    // become -45 and 45.
    float lo = std::min(api.lowAngularXLimit, api.highAngularXLimit) * d2r;
    float hi = std::max(api.lowAngularXLimit, api.highAngularXLimit) * d2r;
    // The middle angle of an x-y-z decomposition must stay inside +-90 degrees.
    float y = Math::Clamp(std::fabs(api.angularYLimit), 0.0f, 89.0f) * d2r;
    float z = std::fabs(api.angularZLimit) * d2r;
    SetMotion(c, 3, api.angularXMotion, lo, hi);
    SetMotion(c, 4, api.angularYMotion, -y, y);
    SetMotion(c, 5, api.angularZMotion, -z, z);
    bool drive = api.angularDrive.spring > 0.0f || api.angularDrive.damper > 0.0f;
    btVector3 target(0, 0, 0);
    // Split in the same x-y-z order as the RO_XYZ constraint, so each angle can be the rest point
    // of its own axis spring.
    if (drive) btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(api.targetRotation)), target);
    for (int i = 0; i < 3; ++i) {
        c.enableSpring(3 + i, drive);
        if (drive) {
            c.setStiffness(3 + i, api.angularDrive.spring);
            c.setDamping(3 + i, api.angularDrive.damper);
            c.setEquilibriumPoint(3 + i, target[i]);
        }
    }
    // Bullet compares impulses, so the force is multiplied by the step: 600 at a step of 1/60
    // gives a threshold of 10. The default breakForce lies above 3.0e38 and becomes infinity.
    float threshold = api.breakForce >= 3.0e38f ? SIMD_INFINITY : api.breakForce * dt;
    c.setBreakingImpulseThreshold(threshold);
}

// Joint frame: x along axis, y along the secondary axis made perpendicular.
btMatrix3x3 JointBasis(const Vec3& axis, const Vec3& secondary) {
    Vec3 x = Math::Normalize(axis);
    if (x == Vector3::zero) x = Vector3::right;
    Vec3 z = Math::Normalize(glm::cross(x, secondary));
    // A secondary axis parallel to x leaves no cross product, so up takes its place, or forward
    // when x itself is close to vertical.
    if (z == Vector3::zero) z = Math::Normalize(glm::cross(x, std::fabs(x.y) < 0.9f ? Vector3::up : Vector3::forward));
    Vec3 y = glm::cross(z, x);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}
}  // namespace

void WorldImpl::DestroyJoint(JointImpl* j) {
    if (j->constraint) {
        // Bullet has to let go of the constraint before it is freed. Clearing a and b afterwards
        // lets PoseUnused count the bodies as unjoined again.
        world->removeConstraint(j->constraint.get());
        j->constraint.reset();
    }
    j->a = j->b = nullptr;
}

void WorldImpl::BuildJoint(JointImpl* j) {
    DestroyJoint(j);
    j->dirty = false;
    JointComponent& api = *j->owner;
    RigidBody* self = api.GetComponent<RigidBody>();
    // Returning here leaves the joint without a constraint, which BuildJoints treats as stale, so
    // it tries again on its next run.
    if (!self || self->Impl()->world != this || !self->Impl()->inWorld) return;
    RigidBody* other = api.connectedBody.Get();
    if (other && (other->Impl()->world != this || !other->Impl()->inWorld)) return;
    j->connected.Reset(other);
    RigidBodyImpl* bi = self->Impl();
    RigidBodyImpl* ai = other ? other->Impl() : nullptr;
    // A body nothing held until now may not have followed its object.
    RefreshPose(bi);
    if (ai) RefreshPose(ai);
    btRigidBody* rbB = bi->body.get();
    const Transform& t = self->GetTransform();
    btTransform anchorWorld(ToBt(t.Rotation()) * btQuaternion::getIdentity(), ToBt(t.TransformPoint(api.anchor)));
    anchorWorld.setBasis(btMatrix3x3(ToBt(t.Rotation())) * JointBasis(api.axis, api.secondaryAxis));
    // Each frame is the same world anchor seen from one body, so an auto-configured joint starts
    // without error in the present pose.
    btTransform frameB = rbB->getWorldTransform().inverse() * anchorWorld;
    if (ai) {
        btRigidBody* rbA = ai->body.get();
        btTransform frameA = rbA->getWorldTransform().inverse() * anchorWorld;
        if (!api.autoConfigureConnectedAnchor) {
            const Transform& ot = other->GetTransform();
            Vec3 worldConnected = ot.TransformPoint(api.connectedAnchor);
            frameA.setOrigin(rbA->getWorldTransform().inverse() * ToBt(worldConnected));
            // The body frame is the object's frame (rotation-wise), so the rest rotation in
            // the connected object's frame is the rest rotation in its body frame.
            btMatrix3x3 restA = btMatrix3x3(rbA->getWorldTransform().getRotation().inverse() * ToBt(ot.Rotation())) *
                                btMatrix3x3(ToBt(api.connectedRotation)) * JointBasis(api.axis, api.secondaryAxis);
            frameA.setBasis(restA);
        }
        j->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*rbA, *rbB, frameA, frameB, RO_XYZ);
    } else {
        j->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*rbB, frameB, RO_XYZ);
    }
    j->a = ai;
    j->b = bi;
    j->genA = ai ? ai->generation : -1;
    j->genB = bi->generation;
    ApplyParams(*j, lastDt);
    world->addConstraint(j->constraint.get(), !api.enableCollision);
}

void WorldImpl::BuildJoints() {
    for (size_t i = 0; i < joints.size(); ++i) {
        JointImpl* j = joints[i];
        // Tested before dirty, so Rebuild alone does not bring a broken joint back.
        if (j->broken) continue;
        if (j->constraint && !j->constraint->isEnabled()) {
            // The impulse went over the break force: the joint is gone for good.
            j->broken = true;
            DestroyJoint(j);
            continue;
        }
        bool stale = j->dirty || !j->constraint;
        if (!stale) {
            RigidBody* want = j->owner->connectedBody.Get();
            if (want != j->connected.Get() || (j->b && j->b->generation != j->genB) ||
                (j->a && j->a->generation != j->genA))
                stale = true;
        }
        if (stale) BuildJoint(j);
        else ApplyParams(*j, lastDt);
    }
    jointsDirty = false;
}

}  // namespace vantor
