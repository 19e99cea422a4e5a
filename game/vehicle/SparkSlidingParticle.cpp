/*
 * Two separate components: one turns the movement of a contact point into bursts of sparks, the
 * other puts a body to sleep on each of its first physics steps.
 */
#include "game/vehicle/SparkSlidingParticle.h"

#include <cmath>

#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"

namespace vantor {

void SparkSlidingParticle::OnEnable() {
    if (enabledOnce) return;
    enabledOnce = true;
    previousPosition = GetTransform().Position();
    if (!ps) ps = GetComponent<ParticleSystem>();
}

void SparkSlidingParticle::SetPosition(const Vec3& pos) {
    GetTransform().SetPosition(pos);
    // Without this the next EmitDistance would draw sparks from the old contact across to the new
    // one.
    previousPosition = pos;
}

void SparkSlidingParticle::EmitDistance(const Vec3& pos) {
    GetTransform().SetPosition(pos);
    Vec3 d = pos - previousPosition;
    if (Math::SqrMagnitude(d) > 0.01f) {
        float length = Math::Magnitude(d);
        GetTransform().SetRotation(Math::LookRotation(-d, Vector3::up));
        // At 40 per metre a move of 0.26 m gives floor(10.4) = 10 sparks; the fraction is not
        // carried over.
        int n = static_cast<int>(std::floor(length * rateOverDistance));
        if (ParticleSystem* p = ps.Get()) {
            p->emitterLength = length;
            p->Emit(n);
        }
        emittedCount += n;
        emittedDistance += length;
        // Only a drawn line moves the start: a slow scrape adds up until it is worth a line.
        previousPosition = pos;
    }
}

void ForceRigidbodySleep::OnEnable() {
    if (enabledOnce) return;
    enabledOnce = true;
    targetRigidbody = GetComponent<RigidBody>();
    sleepFrameCounter = sleepFrame;
}

void ForceRigidbodySleep::OnPhysicsStep() {
    // Counts from sleepFrame down through 0, so 20 gives 21 steps of sleep, and then rests at -1.
    if (sleepFrameCounter < 0) return;
    if (RigidBody* b = targetRigidbody.Get()) b->Sleep();
    --sleepFrameCounter;
}

}  // namespace vantor
