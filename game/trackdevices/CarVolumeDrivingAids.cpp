/*
 * Overrides one boolean on a car while it is inside a volume: entering saves the car's flag in
 * storedValue and writes active, leaving writes the saved value back. Both switches find the car
 * through CarOfCollider and ignore other colliders. The volume has a single storage slot, so an
 * Enter has to be paired with its Leave before the next Enter.
 */
#include "game/trackdevices/CarVolumeDrivingAids.h"

#include "game/trackdevices/CarVolumeUtil.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

void CarVolumeTriggerGravityBlend::OnTriggerEnter(Collider& other) {
    if (Velk_CarController* car = CarOfCollider(other)) Enter(*car);
}
void CarVolumeTriggerGravityBlend::OnTriggerLeave(Collider& other) {
    if (Velk_CarController* car = CarOfCollider(other)) Leave(*car);
}
void CarVolumeTriggerGravityBlend::Enter(Velk_CarController& car) {
    // The save has to come before the write; in the other order storedValue would hold active and
    // Leave would change nothing.
    storedValue = car.gravityBlending;
    car.gravityBlending = active;
}
void CarVolumeTriggerGravityBlend::Leave(Velk_CarController& car) { car.gravityBlending = storedValue; }

void CarVolumeTriggerSteerHelper::OnTriggerEnter(Collider& other) {
    if (Velk_CarController* car = CarOfCollider(other)) Enter(*car);
}
void CarVolumeTriggerSteerHelper::OnTriggerLeave(Collider& other) {
    if (Velk_CarController* car = CarOfCollider(other)) Leave(*car);
}
void CarVolumeTriggerSteerHelper::Enter(Velk_CarController& car) {
    storedValue = car.steeringHelper;
    car.steeringHelper = active;
}
void CarVolumeTriggerSteerHelper::Leave(Velk_CarController& car) { car.steeringHelper = storedValue; }

}  // namespace vantor
