/*
 * Resolves a collider to its car: the owner's tag is checked first, then the attached rigid body
 * is asked for the controller, and a collider without a body gives null.
 */
#include "game/trackdevices/CarVolumeUtil.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

Velk_CarController* CarOfCollider(Collider& other) {
    if (!other.Owner().CompareTag("Vehicle")) return nullptr;
    RigidBody* body = other.AttachedRigidbody();
    return body ? body->GetComponent<Velk_CarController>() : nullptr;
}

}  // namespace vantor
