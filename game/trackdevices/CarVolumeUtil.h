#pragma once
// How track volumes recognise the car: the entering collider is tagged "Vehicle" and its
// rigid body carries the car controller.
namespace vantor {

class Collider;
class Velk_CarController;

// The car a collider belongs to, or null when it is not a car's body collider.
Velk_CarController* CarOfCollider(Collider& other);

}  // namespace vantor
