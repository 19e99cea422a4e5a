#pragma once
#include "engine/scene/Component.h"

namespace vantor {

class CarInteractable;

// Small trigger at a parked car (tagged "EnterCar"): the character's car interactor
// collects the interactables of the volumes it stands in.
class CharacterVolumeEnterCar : public Component {
public:
    // Set by the session when it places the volume at a car.
    Ref<CarInteractable> carInteractable;
};

}  // namespace vantor
