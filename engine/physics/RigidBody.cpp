/*
 * Forwards the component's calls to a Bullet body held in its RigidBodyImpl. Enabling hands the
 * impl to the physics world; disabling, destroying or destructing takes it out again. Most reads
 * and writes fetch the body through Live, which first applies the component's current fields when
 * there is a world, so a changed mass or freeze flag counts in the very next call. While no Bullet
 * body exists, velocities are kept in pending fields and forces are dropped.
 */
#include "engine/physics/RigidBody.h"

#include "engine/physics/BulletInternal.h"
#include "engine/time/Engine.h"

namespace vantor {

RigidBody::RigidBody() : impl(std::make_unique<RigidBodyImpl>(this)) {}
RigidBody::~RigidBody() {
    // OnEnable gave the world a raw pointer to impl, so it must be taken out before the unique_ptr
    // frees it.
    if (impl && impl->world) impl->world->RemoveBody(impl.get());
}

void RigidBody::OnEnable() {
    if (WorldImpl* w = WorldOf(GetEngine())) w->AddBody(impl.get());
}
void RigidBody::OnDisable() {
    if (impl->world) impl->world->RemoveBody(impl.get());
}
void RigidBody::OnDestroy() {
    if (impl->world) impl->world->RemoveBody(impl.get());
}

// The body with the component's current fields applied (freeze flags, mass, kinematic).
static btRigidBody* Live(const RigidBody& b) {
    RigidBodyImpl* i = b.Impl();
    // Callers must handle null: it means no Bullet body exists yet, and each has its own fallback.
    if (!i->body) return nullptr;
    if (i->world) i->world->ApplyBodySettings(i);
    return i->body.get();
}

void RigidBody::SetKinematic(bool value) {
    kinematic = value;
    if (impl->world && impl->body) impl->world->ApplyBodySettings(impl.get());
}

Vec3 RigidBody::Velocity() const {
    btRigidBody* rb = Live(*this);
    return rb ? FromBt(rb->getLinearVelocity()) : impl->pendingVelocity;
}
void RigidBody::SetVelocity(const Vec3& v) {
    // Kept only while there is no body; Live then returns null and the rest is skipped.
    if (!impl->body) impl->pendingVelocity = v;
    if (btRigidBody* rb = Live(*this)) {
        if (kinematic) return;
        // The factor is zero on frozen axes: with (1, 0, 1), a velocity of (2, 3, 4) becomes (2,
        // 0, 4).
        rb->setLinearVelocity(ToBt(v) * rb->getLinearFactor());
        // Bullet does not simulate a sleeping body, so a nonzero velocity has to wake it. Setting
        // zero leaves it asleep.
        if (v != Vec3(0.0f)) rb->activate(true);
    }
}
Vec3 RigidBody::AngularVelocity() const {
    btRigidBody* rb = Live(*this);
    return rb ? FromBt(rb->getAngularVelocity()) : impl->pendingAngular;
}
void RigidBody::SetAngularVelocity(const Vec3& w) {
    if (!impl->body) impl->pendingAngular = w;
    if (btRigidBody* rb = Live(*this)) {
        if (kinematic) return;
        btVector3 v = ToBt(w) * rb->getAngularFactor();
        float maxW = std::max(0.0f, maxAngularVelocity);
        // Scales the length down and keeps the axis: with a limit of 7, (0, 0, 14) has 196 > 49
        // and is multiplied by 7/14. The strict comparison also keeps a zero vector from being
        // divided by its zero length.
        if (v.length2() > maxW * maxW) v *= maxW / v.length();
        rb->setAngularVelocity(v);
        if (w != Vec3(0.0f)) rb->activate(true);
    }
}

Vec3 RigidBody::Position() const {
    btRigidBody* rb = Live(*this);
    if (!rb || !impl->world || impl->world->PoseUnused(impl.get())) return GetTransform().Position();
    Vec3 p;
    Quat q;
    // Bullet places a body's transform at its centre of mass, so it is converted back to the
    // object's origin.
    impl->ObjectPoseFromCom(rb->getWorldTransform(), p, q);
    return p;
}
Quat RigidBody::Rotation() const {
    btRigidBody* rb = Live(*this);
    if (!rb || !impl->world || impl->world->PoseUnused(impl.get())) return GetTransform().Rotation();
    return Math::Normalize(FromBt(rb->getWorldTransform().getRotation()));
}
void RigidBody::SetPosition(const Vec3& p) {
    GetTransform().SetPosition(p);
    // The Transform must be written first, as SyncBody is given no pose of its own.
    if (impl->world) impl->world->SyncBody(impl.get());
}
void RigidBody::SetRotation(const Quat& q) {
    GetTransform().SetRotation(q);
    if (impl->world) impl->world->SyncBody(impl.get());
}
void RigidBody::MovePosition(const Vec3& p) {
    // Only records the target; nothing moves here, and a second call while one is pending replaces
    // it.
    impl->movePos = p;
    impl->movePosPending = true;
}
void RigidBody::MoveRotation(const Quat& q) {
    impl->moveRot = Math::Normalize(q);
    impl->moveRotPending = true;
}

Vec3 RigidBody::CenterOfMass() const {
    // Colliders or settings may have changed since the last sync, so a dirty body is brought up to
    // date before the stored value is read.
    if (impl->world && impl->dirty) impl->world->Sync();
    return impl->comLocal;
}
void RigidBody::SetCenterOfMass(const Vec3& local) {
    impl->customCom = true;
    impl->comLocal = local;
    impl->dirty = true;
    if (impl->world) impl->world->RebuildBody(impl.get());
}
void RigidBody::ResetCenterOfMass() {
    // comLocal keeps its old value here; without a world, only the flags change.
    impl->customCom = false;
    impl->dirty = true;
    if (impl->world) impl->world->RebuildBody(impl.get());
}
Vec3 RigidBody::WorldCenterOfMass() const {
    btRigidBody* rb = Live(*this);
    if (!rb || !impl->world) return GetTransform().TransformPoint(impl->comLocal);
    if (impl->dirty) impl->world->Sync();
    return FromBt(rb->getCenterOfMassPosition());
}
Vec3 RigidBody::InertiaTensor() const {
    if (impl->world && impl->dirty) impl->world->Sync();
    return impl->inertia;
}

Vec3 RigidBody::GetPointVelocity(const Vec3& p) const {
    btRigidBody* rb = Live(*this);
    if (!rb) return Vec3(0.0f);
    // Bullet expects the offset from the centre of mass in world axes and adds spin cross offset:
    // spin (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0) to the linear velocity.
    return FromBt(rb->getVelocityInLocalPoint(ToBt(p) - rb->getCenterOfMassPosition()));
}
Vec3 RigidBody::GetRelativePointVelocity(const Vec3& local) const {
    return GetPointVelocity(GetTransform().TransformPoint(local));
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) {
    btRigidBody* rb = Live(*this);
    if (!rb || kinematic || !impl->world) return;
    btVector3 v = ToBt(f);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(v); break;
        // Multiplying by mass cancels Bullet's division by it: an acceleration of 3 on mass 2 is
        // applied as a force of 6.
        case ForceMode::Acceleration: rb->applyCentralForce(v * std::max(1e-4f, mass)); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
        case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + v * rb->getLinearFactor()); break;
    }
    if (f != Vec3(0.0f)) rb->activate(true);
}
void RigidBody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(Rotation() * f, mode); }

void RigidBody::AddTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* rb = Live(*this);
    if (!rb || kinematic || !impl->world) return;
    btVector3 v = ToBt(t);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(v); break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration whatever the inertia.
            btMatrix3x3 R = rb->getWorldTransform().getBasis();
            // The inertia is stored per body axis, so the vector is turned into body axes (the
            // transpose undoes the rotation), multiplied axis by axis and turned back. With
            // inertia (1, 2, 4), a local (0, 3, 0) becomes a torque of (0, 6, 0).
            btVector3 local = R.transpose() * v;
            btVector3 I = ToBt(impl->inertia);
            rb->applyTorque(R * (local * I));
            break;
        }
        case ForceMode::Impulse: rb->applyTorqueImpulse(v); break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + v * rb->getAngularFactor());
            break;
    }
    if (t != Vec3(0.0f)) rb->activate(true);
}
void RigidBody::AddRelativeTorque(const Vec3& t, ForceMode mode) { AddTorque(Rotation() * t, mode); }

void RigidBody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    btRigidBody* rb = Live(*this);
    if (!rb || kinematic || !impl->world) return;
    btVector3 v = ToBt(f);
    // The lever arm, in world axes. A force of (0, 10, 0) at an arm of (2, 0, 0) also gives a
    // torque of (0, 0, 20).
    btVector3 rel = ToBt(p) - rb->getCenterOfMassPosition();
    float m = std::max(1e-4f, mass);
    switch (mode) {
        case ForceMode::Force: rb->applyForce(v, rel); break;
        case ForceMode::Acceleration: rb->applyForce(v * m, rel); break;
        case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
        // Scaling by mass makes the linear velocity change by v, while the resulting spin still
        // depends on mass and inertia.
        case ForceMode::VelocityChange: rb->applyImpulse(v * m, rel); break;
    }
    if (f != Vec3(0.0f)) rb->activate(true);
}

Vec3 RigidBody::PendingForce() const {
    btRigidBody* rb = Live(*this);
    // Holds only what the force modes have accumulated; impulses and velocity changes act on the
    // velocity at once and do not show up here.
    return rb ? FromBt(rb->getTotalForce()) : Vec3(0.0f);
}
Vec3 RigidBody::PendingTorque() const {
    btRigidBody* rb = Live(*this);
    return rb ? FromBt(rb->getTotalTorque()) : Vec3(0.0f);
}

void RigidBody::Sleep() {
    btRigidBody* rb = Live(*this);
    if (!rb || kinematic) return;
    // Motion is cleared before the state changes, so a later wake does not resume the old
    // velocity.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
    impl->sleepRequested = true;
}
void RigidBody::WakeUp() {
    if (btRigidBody* rb = Live(*this)) {
        impl->sleepRequested = false;
        if (!kinematic) rb->activate(true);
    }
}
bool RigidBody::IsSleeping() const {
    btRigidBody* rb = Live(*this);
    // A kinematic body never reports as sleeping, whatever state Bullet holds for it.
    return rb && !kinematic && rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace vantor
