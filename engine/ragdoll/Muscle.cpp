/*
 * Carries a pose both ways between an animated bone and its rigid body, through the fixed offsets
 * boneToBody and bodyOffset that Initiate captures. Read stores the bone's world pose; Update
 * turns it into a joint drive and velocity changes on the body, and Map later writes the simulated
 * pose back onto the bone. Update, MoveToTarget and Map do nothing until Initiate has succeeded.
 * Update also uses the parent's stored pose, so Read has to run on the whole set of muscles before
 * the first Update of a step.
 */
#include "engine/ragdoll/Muscle.h"

#include <cmath>

namespace vantor {
namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The joint's frame in its body: x along the axis, y along the secondary axis made square.
Quat JointFrame(const Vec3& axis, const Vec3& secondary) {
    Vec3 x = Math::Normalize(axis);
    if (x == Vec3(0.0f)) x = Vector3::right;
    Vec3 z = Math::Normalize(glm::cross(x, secondary));
    // A secondary axis parallel to x leaves no cross product, so another helper is taken: up, or
    // forward when x is itself close to vertical. With x = (0, 1, 0), up would fail in the same
    // way.
    if (z == Vec3(0.0f)) z = Math::Normalize(glm::cross(x, std::fabs(x.y) < 0.9f ? Vector3::up : Vector3::forward));
    Vec3 y = glm::cross(z, x);
    return Math::Normalize(glm::quat_cast(Mat3(x, y, z)));
}
bool Finite(const Quat& q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }
}  // namespace

// Needs the bodies already placed on their bones, since whatever offset exists now is kept as the
// rest offset. The parent only needs its body, not its own Initiate. Without a target or a body
// the muscle stays uninitiated.
void Muscle::Initiate(const std::vector<Muscle>& all) {
    Transform* t = TargetTransform();
    SceneObject* o = Object();
    if (!t || !o) return;
    defaultLocalPosition = t->LocalPosition();
    defaultLocalRotation = t->LocalRotation();
    const Quat boneRot = t->Rotation();
    const Quat bodyRot = o->GetTransform().Rotation();
    boneToBody = Math::Inverse(boneRot) * bodyRot;
    bodyOffset = Math::Inverse(boneRot) * (o->GetTransform().Position() - t->Position());
    if (parentIndex >= 0 && size_t(parentIndex) < all.size())
        if (SceneObject* p = all[size_t(parentIndex)].Object()) {
            restRelative = Math::Inverse(p->GetTransform().Rotation()) * bodyRot;
            if (JointComponent* j = joint.Get()) {
                j->autoConfigureConnectedAnchor = false;
                // The same world point as the joint's own anchor, seen from the parent, so the
                // joint starts with no positional error to pull on.
                restAnchor = p->GetTransform().InverseTransformPoint(o->GetTransform().TransformPoint(j->anchor));
                j->connectedAnchor = restAnchor;
                j->connectedRotation = restRelative;
                j->Rebuild();
            }
        }
    targetPosition = t->Position();
    targetRotation = boneRot;
    initiated = true;
}

void Muscle::Reset() {
    if (JointComponent* j = joint.Get()) {
        j->angularDrive = {};
        // Identity means the rest pose: it is the goal Update computes when child and parent stand
        // at restRelative.
        j->targetRotation = Quat(1, 0, 0, 0);
    }
}

void Muscle::MoveToTarget() {
    RigidBody* rb = rigidbody.Get();
    if (!rb || !initiated) return;
    Quat r = targetRotation * boneToBody;
    Vec3 p = BodyPositionFor(targetPosition, targetRotation);
    if (!Finite(p) || !Finite(r)) return;
    rb->GetTransform().SetPositionAndRotation(p, r);
    // Into the simulation at once: the body must not report contacts where it was.
    rb->SetPosition(p);
    rb->SetRotation(r);
}

void Muscle::ClearVelocities() {
    if (RigidBody* rb = rigidbody.Get()) {
        rb->SetVelocity(Vec3(0.0f));
        rb->SetAngularVelocity(Vec3(0.0f));
    }
}

// A pose with NaN or infinity is dropped whole, and the last good one stays the target.
void Muscle::Read() {
    if (Transform* t = TargetTransform()) {
        Vec3 p = t->Position();
        Quat q = t->Rotation();
        if (Finite(p) && Finite(q)) {
            targetPosition = p;
            targetRotation = q;
        }
    }
}

void Muscle::UpdateAnchor(const std::vector<Muscle>& all, bool supportTranslation) {
    JointComponent* j = joint.Get();
    if (!j || !supportTranslation || parentIndex < 0 || size_t(parentIndex) >= all.size()) return;
    Transform* t = TargetTransform();
    const Muscle& parent = all[size_t(parentIndex)];
    Transform* pt = parent.TargetTransform();
    if (!t || !pt) return;
    // The joint sits at the bone's origin; where the animation puts it in the parent body's
    // frame (the parent body on its own animated pose).
    const Vec3 parentBodyPos = pt->Position() + pt->Rotation() * parent.bodyOffset;
    const Quat parentBodyRot = pt->Rotation() * parent.boneToBody;
    Vec3 wanted = Math::Inverse(parentBodyRot) * (t->Position() - parentBodyPos);
    if (!Finite(wanted)) return;
    // Measured from the anchor in use, so slow drift adds up: at 0.004 a call, the third call
    // reaches 0.012 and rebuilds.
    if (glm::length(wanted - j->connectedAnchor) > 0.01f) {
        j->connectedAnchor = wanted;
        j->Rebuild();
    }
}

// Undoes what Map wrote last frame. A bone the animation does not write would otherwise feed its
// physical pose back through Read as the target. Call it after Initiate, which captures the
// defaults.
void Muscle::FixTargetTransform() {
    if (Transform* t = TargetTransform()) t->SetLocalPositionAndRotation(defaultLocalPosition, defaultLocalRotation);
}

void Muscle::Update(const std::vector<Muscle>& all, float pin, float muscle, float spring, float damper,
                    bool angularPinning, float dt) {
    RigidBody* rb = rigidbody.Get();
    if (!rb || !initiated || dt <= 0.0f) return;
    // A body the solver blew up is put back on the animation rather than let NaN spread.
    if (!Finite(rb->Position()) || !Finite(rb->Rotation()) || !Finite(rb->Velocity()) || !Finite(rb->AngularVelocity())) {
        MoveToTarget();
        ClearVelocities();
        return;
    }
    const Quat wantBody = targetRotation * boneToBody;
    if (JointComponent* j = joint.Get(); j && parentIndex >= 0 && size_t(parentIndex) < all.size()) {
        const Muscle& p = all[size_t(parentIndex)];
        // The parent's animated rotation, not its simulated one: the drive aims for the
        // animation's bend at this joint even when the parent body has been knocked away.
        const Quat parentBody = p.targetRotation * p.boneToBody;
        Quat rel = Math::Inverse(parentBody) * wantBody;
        // The drive's target is the joint frame's rotation; the joint frame is the body frame
        // turned onto the joint's axes.
        const Quat frame = JointFrame(j->axis, j->secondaryAxis);
        // The turn away from rest, re-expressed in the joint's axes. A child bent 30 degrees past
        // rest about the joint's axis gives 30 degrees about x.
        Quat goal = Math::Normalize(Math::Inverse(frame) * (Math::Inverse(restRelative) * rel) * frame);
        if (Finite(goal)) j->targetRotation = goal;
        float w = Math::Clamp01(muscle * muscleWeight);
        j->angularDrive.spring = spring * w;
        j->angularDrive.damper = damper * w;
    }
    float pw = Math::Clamp01(pin * pinWeight);
    if (pw > 0.0f) {
        Vec3 goal = BodyPositionFor(targetPosition, targetRotation);
        // The velocity that would reach the goal in one step; half the missing part is applied,
        // scaled by the pin weight. For a resting body 0.1 away with dt 0.02 and full pin, wantV
        // is 5 and the change 2.5.
        Vec3 wantV = (goal - rb->Position()) / dt;
        Vec3 dv = (wantV - rb->Velocity()) * pw * 0.5f;
        if (Finite(dv)) rb->AddForce(Math::ClampMagnitude(dv, 50.0f), ForceMode::VelocityChange);
    }
    if (angularPinning && pw > 0.0f) {
        Quat d = wantBody * Math::Inverse(rb->Rotation());
        // q and -q are the same rotation; a non-negative w picks the short way round, 10 degrees
        // rather than 350.
        if (d.w < 0.0f) d = -d;
        float deg;
        Vec3 axis;
        Math::ToAngleAxis(d, deg, axis);
        Vec3 wantW = axis * (deg * Math::Deg2Rad / dt);
        Vec3 dw = (wantW - rb->AngularVelocity()) * pw * 0.5f;
        if (Finite(dw)) rb->AddTorque(Math::ClampMagnitude(dw, 50.0f), ForceMode::VelocityChange);
    }
}

void Muscle::Map(float weight) {
    Transform* t = TargetTransform();
    RigidBody* rb = rigidbody.Get();
    float w = Math::Clamp01(weight * mappingWeight);
    if (!t || !rb || !initiated || w <= 0.0f) return;
    Quat bodyRot = rb->GetTransform().Rotation();
    Vec3 bodyPos = rb->GetTransform().Position();
    if (!Finite(bodyRot) || !Finite(bodyPos)) return;
    Quat boneRot = bodyRot * Math::Inverse(boneToBody);
    // Uses the unblended bone rotation, the one that matches the body; blending first would shift
    // the bone off it.
    Vec3 bonePos = bodyPos - boneRot * bodyOffset;
    if (w < 1.0f) {
        // Blends from the bone's current pose, so a second call in the same frame at partial
        // weight would move it further towards the body.
        boneRot = Math::Slerp(t->Rotation(), boneRot, w);
        bonePos = Math::Lerp(t->Position(), bonePos, w);
    }
    t->SetPositionAndRotation(bonePos, boneRot);
}

}  // namespace vantor
