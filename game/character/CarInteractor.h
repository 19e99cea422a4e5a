#pragma once
// The character's side of the cars: it notices the enter-car volumes it walks into and
// tells the on-foot controls when a car can be entered. The entry and the bail-out
// sequences build on this.
#include <functional>
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

class Animator;
class CarInteractable;
class CharacterCapsule;
class IKDriver;
class TPSController;

class CarInteractor : public Component {
public:
    Ref<Animator> animator;
    Ref<IKDriver> ikDriver;
    Ref<CarInteractable> currentCarInteractable;
    Ref<CharacterCapsule> characterController;
    Ref<TPSController> tpsController;
    bool isEnteringVehicle = false;
    // true on entering an enter-car volume, false on leaving one.
    std::function<void(bool)> OnTriggerEnterCar;
    Ref<SceneObject> openDoorHand;
    std::vector<Ref<CarInteractable>> carInteractables;
    static inline float exitCarSpeedThreshold = 75.0f;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    // The interactable entered first that is still listed (null: none).
    CarInteractable* FirstInteractable() const;
};

}  // namespace vantor
