#include "game/trackdevices/CarBoosterPlantform.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace vantor {

void CarBoosterPlantform::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Vehicle")) return;
    if (AudioSource* s = audioSource.Get()) s->Play();
    if (TriggerBoosted) TriggerBoosted();
    if (RigidBody* body = other.AttachedRigidbody()) StartSequence(BoostSpeed(Ref<RigidBody>(body)));
}

// Each pass runs its own sequence: a car that takes the pad again while still being kicked
// gets both kicks.
Sequence CarBoosterPlantform::BoostSpeed(Ref<RigidBody> target) {
    for (int counter = forceCount; counter >= 0; --counter) {
        RigidBody* body = target.Get();
        if (!body) co_return;
        body->SetVelocity(body->Velocity() * velocityMul);
        co_await WaitPhysicsStep();
    }
}

}  // namespace vantor
