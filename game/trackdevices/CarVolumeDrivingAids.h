#pragma once
#include "engine/scene/Component.h"

namespace vantor {

class Velk_CarController;

// Driving-aid switches: while the car is inside, a flag of the car takes the volume's
// value; leaving gives back what the car had when it entered.
class CarVolumeTriggerGravityBlend : public Component {
public:
    bool active = true;
    bool storedValue = false;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(Velk_CarController& car);
    void Leave(Velk_CarController& car);
};

class CarVolumeTriggerSteerHelper : public Component {
public:
    bool active = false;
    bool storedValue = false;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(Velk_CarController& car);
    void Leave(Velk_CarController& car);
};

}  // namespace vantor
