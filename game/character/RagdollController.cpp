/*
 * Runs a character's physical ragdoll beside its animated skeleton. Initiate must have built the
 * muscles before Activate has anything to wake. From then on OnPhysicsStep drives the muscles,
 * OnFrame restores the target transforms, and OnAfterFrame reads the animated pose and maps the
 * muscles back onto it. An optional fall behaviour is called in each of these phases.
 */
#include "game/character/RagdollController.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ragdoll/RagdollBuilder.h"
#include "game/character/BehaviourFallLite.h"

namespace vantor {

void RagdollController::Initiate() {
    if (initiated) return;
    Animator* anim = targetAnimator.Get();
    Skeleton* skel = anim ? (anim->skeleton ? anim->skeleton.Get() : anim->GetComponent<Skeleton>()) : nullptr;
    // Leaves the flag unset, so the call can be repeated once the skeleton is built.
    if (!skel || !skel->IsBuilt()) return;
    Transform* root = targetRoot ? &targetRoot->GetTransform() : nullptr;
    const Quat rootRotation = root ? root->Rotation() : Quat(1, 0, 0, 0);
    // The root is turned to identity so that the muscles are built in an unrotated frame, then
    // gets its rotation back before they are reset.
    if (root) root->SetRotation(Quat(1, 0, 0, 0));
    // The muscles are shaped and jointed in the bind pose.
    skel->ResetToBindPose();
    muscles = BuildMuscles(Owner(), ragdollTemplate, *skel, muscleLayer);
    colliders.clear();
    for (Muscle& m : muscles) {
        m.rootScale = scale;
        if (SceneObject* o = m.Object())
            if (Collider* c = o->GetComponent<Collider>()) colliders.emplace_back(c);
    }
    if (root) root->SetRotation(rootRotation);
    for (Muscle& m : muscles) m.Reset();
    initiated = true;
    if (BehaviourFallLite* f = fallLite.Get()) f->BindMuscles();
}

void RagdollController::SetActive(bool flag) {
    Owner().SetActive(flag);
    if (flag) Activate();
}

void RagdollController::Activate() {
    muscleWeight = 1.0f;
    mappingWeight = 1.0f;
    pinWeight = 0.0f;
    if (BehaviourFallLite* f = fallLite.Get()) f->ResetState();
    // Matters only when Activate is called directly; SetActive has already switched the owner on.
    if (!Owner().ActiveSelf()) Owner().SetActive(true);
    IgnoreOwnCollisions();
    for (Muscle& m : muscles) {
        // The order counts: the current pose is read, the body is moved onto it, and only then are
        // its velocities cleared. Any launch speed must therefore be given after activation.
        m.Read();
        if (RigidBody* rb = m.rigidbody.Get()) rb->WakeUp();
        m.MoveToTarget();
        m.ClearVelocities();
    }
    for (Muscle& m : muscles) m.Read();
}

void RagdollController::IgnoreOwnCollisions() {
    // The world forgets ignored pairs of colliders that leave it, as these do whenever the
    // ragdoll is put away: the parts never meet each other, nor the character's own capsule
    // (switched off while the ragdoll is active, but its shape stays in the world).
    PhysicsWorld* w = PhysicsWorld::Get();
    if (!w) return;
    // Starting b after a visits each pair once: four colliders give six pairs.
    for (size_t a = 0; a < colliders.size(); ++a)
        for (size_t b = a + 1; b < colliders.size(); ++b)
            if (colliders[a] && colliders[b]) w->IgnoreCollision(colliders[a].Get(), colliders[b].Get(), true);
    if (targetRoot)
        for (Collider* own : targetRoot->GetComponents<Collider>())
            for (auto& c : colliders)
                if (c) w->IgnoreCollision(own, c.Get(), true);
}

void RagdollController::ApplyVelocity(const Vec3& velocity) {
    // Adds to what each body already has, so relative motion between the parts is kept.
    for (Muscle& m : muscles)
        if (RigidBody* rb = m.rigidbody.Get()) rb->SetVelocity(rb->Velocity() + velocity);
}

void RagdollController::Die() {
    if (OnDie) OnDie();
}

void RagdollController::OnPhysicsStep() {
    const float dt = GetEngine().GetTime().fixedDeltaTime;
    // Goes first, so a weight it changes takes effect in the same step.
    if (BehaviourFallLite* f = fallLite.Get()) f->PhysicsStep(dt);
    for (Muscle& m : muscles) m.Update(muscles, pinWeight, muscleWeight, muscleSpring, muscleDamper, angularPinning, dt);
}

void RagdollController::OnFrame() {
    if (fixTargetTransforms)
        for (Muscle& m : muscles) m.FixTargetTransform();
    if (BehaviourFallLite* f = fallLite.Get()) f->FrameStep(GetEngine().GetTime().deltaTime);
}

void RagdollController::OnAfterFrame() {
    // Reading has to come before Map, which writes to the skeleton; otherwise the muscles would
    // take their own result for the animated pose.
    for (Muscle& m : muscles) m.Read();
    if (updateJointAnchors)
        for (Muscle& m : muscles) m.UpdateAnchor(muscles, true);
    for (Muscle& m : muscles) m.Map(mappingWeight);
    if (BehaviourFallLite* f = fallLite.Get()) f->LateStep(GetEngine().GetTime().deltaTime);
}

}  // namespace vantor
