/*
 * Runs the falling ragdoll in three separate steps that share state. MuscleCollsionCallback passes
 * each muscle's hit to CollisionEnter, which adds to totalCollisionDamage and, on the first hit
 * that counts, drops the muscle weight; FrameStep turns the sum into a sound and clears it.
 * PhysicsStep measures the height that drives the animation blend and the collision mode, and
 * LateStep moves the root after the hips. BindMuscles has to run once the muscles exist, or no hit
 * arrives.
 */
#include "game/character/BehaviourFallLite.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/audio/AudioMaster.h"
#include "game/character/RagdollController.h"

namespace vantor {

void BehaviourFallLite::OnCreate() {
    if (AudioSource* s = damageSFX.Get()) AudioUtility::SetAudioGroup(s, AudioGroup::Car);
}

void BehaviourFallLite::BindMuscles() {
    RagdollController* r = ragdollController.Get();
    if (!r) return;
    for (size_t i = 0; i < r->muscles.size(); ++i) {
        SceneObject* o = r->muscles[i].Object();
        // Muscles that already carry a relay are skipped, so a second call adds no duplicate that
        // would count each hit twice.
        if (!o || o->GetComponent<MuscleCollsionCallback>()) continue;
        auto* cb = o->AddComponent<MuscleCollsionCallback>();
        cb->handler = this;
        cb->handlerOwner = this;
        cb->ragdollController = r;
        cb->muscle = int(i);
    }
}

void BehaviourFallLite::PhysicsStep(float dt) {
    RagdollController* r = ragdollController.Get();
    Muscle* hips = r ? r->Hips() : nullptr;
    RigidBody* rb = hips ? hips->rigidbody.Get() : nullptr;
    if (!rb) return;
    Vec3 down = Vector3::down;
    if (r->targetRoot) down = -r->targetRoot->GetTransform().Up();
    // With no hit within 100 units the height stays infinite, which counts as high in both tests
    // below.
    float h = Math::Infinity;
    RaycastHit hit;
    if (PhysicsWorld* w = PhysicsWorld::Get())
        if (w->Raycast(rb->Position(), down, hit, 100.0f, raycastLayers, TriggerInteraction::Ignore)) h = hit.distance;
    lastHeight = h;
    if (Animator* a = r->targetAnimator.Get()) {
        // Hashed once, again only if the name is changed.
        if (blendParameter != hashedName) {
            hashedName = blendParameter;
            blendParameterId = Animator::StringToHash(blendParameter);
        }
        const int id = blendParameterId;
        float v = a->GetFloat(id);
        // The blend moves at a fixed rate: at blendSpeed 3 a full change from 0 to 1 takes a third
        // of a second.
        a->SetFloat(id, Math::MoveTowards(v, h > writheHeight ? 1.0f : 0.0f, blendSpeed * dt));
    }
    // The flag makes the loop over the muscles run only when the height crosses 20, not on each
    // step.
    if (h > 20.0f && !isDiscreteCollision) {
        isDiscreteCollision = true;
        for (Muscle& m : r->muscles)
            if (RigidBody* b = m.rigidbody.Get()) b->collisionDetection = CollisionDetection::Discrete;
    } else if (h <= 20.0f && isDiscreteCollision) {
        isDiscreteCollision = false;
        for (Muscle& m : r->muscles)
            if (RigidBody* b = m.rigidbody.Get()) b->collisionDetection = CollisionDetection::Continuous;
    }
    Vec3 v = rb->Velocity();
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) rb->SetVelocity(Math::ClampMagnitude(v, 24.0f));
}

void BehaviourFallLite::FrameStep(float dt) {
    if (totalCollisionDamage > damageLightSFXActiveThreshold && damageSFXResetTime < 0.0f) {
        int a = totalCollisionDamage > damageStrongSFXActiveThreshold ? 2 : 0;
        int index = a + Random::Range(0, 2);
        lastClip = index;
        if (AudioSource* s = damageSFX.Get(); s && size_t(index) < collsionClips.size()) {
            s->clip = collsionClips[size_t(index)];
            s->Play();
        }
        damageSFXResetTime = damageSFXResetDuration;
    }
    // Cleared on each call, even while the reset time blocks the sound, so hits from different
    // frames never add up to reach a threshold.
    totalCollisionDamage = 0.0f;
    damageSFXResetTime -= dt;
}

void BehaviourFallLite::LateStep(float /*dt*/) {
    RagdollController* r = ragdollController.Get();
    Muscle* hips = r ? r->Hips() : nullptr;
    RigidBody* rb = hips ? hips->rigidbody.Get() : nullptr;
    SceneObject* root = r ? r->targetRoot.Get() : nullptr;
    Transform* hipBone = hips ? hips->TargetTransform() : nullptr;
    if (!rb || !root || !hipBone) return;
    Vec3 p = rb->GetTransform().Position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    // The hip bone's world position is kept and written back, since moving a root above it would
    // carry it along.
    const Vec3 hipWorld = hipBone->Position();
    root->GetTransform().SetPosition(p - Vector3::up * hipLocalHeight);
    hipBone->SetPosition(hipWorld);
}

void BehaviourFallLite::CollisionEnter(Muscle& /*muscle*/, const Collision& collision) {
    if (collision.collider && collision.collider->Owner().CompareTag("Muscle")) return;
    if (collision.otherObject && collision.otherObject->CompareTag("Muscle")) return;
    RagdollController* r = ragdollController.Get();
    Vec3 v = collision.relativeVelocity;
    Vec3 n = collision.contacts.empty() ? Vector3::up : collision.contacts.front().normal;
    float d = glm::dot(v, n);
    // The squared dot product drops the sign and weakens grazing hits: v (0, -10, 0) on an upward
    // normal gives 10 * 1 = 10, while v (10, -0.5, 0) gives about 10 * 0.25 = 2.5.
    float damage = glm::length(v) * Math::Clamp01(d * d);
    if (std::isfinite(damage)) totalCollisionDamage += damage;
    if (r && r->muscleWeight > 0.0f) {
        r->muscleWeight = 0.0f;
        // Die runs once; ResetState has to set isAlive again before another impact can call it.
        if (isAlive) {
            isAlive = false;
            r->Die();
        }
    }
}

void MuscleCollsionCallback::OnCollisionBegin(const Collision& collision) {
    RagdollController* r = ragdollController.Get();
    if (!handler || !handlerOwner || !r || muscle < 0 || size_t(muscle) >= r->muscles.size()) return;
    handler->CollisionEnter(r->muscles[size_t(muscle)], collision);
}

}  // namespace vantor
