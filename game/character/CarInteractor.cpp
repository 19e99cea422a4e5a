#include "game/character/CarInteractor.h"

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterCapsule.h"
#include "game/character/CarInteractable.h"
#include "game/character/TPSController.h"
#include "game/session/CharacterVolumeEnterCar.h"

namespace vantor {

void CarInteractor::OnStart() {
    if (!characterController) characterController = GetComponent<CharacterCapsule>();
    if (!tpsController) tpsController = GetComponent<TPSController>();
    if (Animator* a = animator.Get()) {
        Skeleton* s = a->skeleton ? a->skeleton.Get() : a->GetComponent<Skeleton>();
        if (Transform* hand = s ? s->Bone(HumanBone::LeftHand) : nullptr) openDoorHand = &hand->Owner();
    }
}

void CarInteractor::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("EnterCar")) return;
    auto* volume = other.Owner().GetComponent<CharacterVolumeEnterCar>();
    CarInteractable* car = volume ? volume->carInteractable.Get() : nullptr;
    if (!car) return;
    carInteractables.emplace_back(car);
    if (OnTriggerEnterCar) OnTriggerEnterCar(true);
}

void CarInteractor::OnTriggerLeave(Collider& other) {
    if (!other.Owner().CompareTag("EnterCar")) return;
    auto* volume = other.Owner().GetComponent<CharacterVolumeEnterCar>();
    CarInteractable* car = volume ? volume->carInteractable.Get() : nullptr;
    if (!car) return;
    for (auto it = carInteractables.begin(); it != carInteractables.end(); ++it)
        if (it->Get() == car) {
            carInteractables.erase(it);
            break;
        }
    if (OnTriggerEnterCar) OnTriggerEnterCar(false);
}

CarInteractable* CarInteractor::FirstInteractable() const {
    for (auto& r : carInteractables)
        if (CarInteractable* c = r.Get()) return c;
    return nullptr;
}

}  // namespace vantor
