/*
 * Fills the chase camera's view of its target from either the drivable car or a
 * CameraTargetSource, trying the car first. For any other component it returns false and leaves
 * out untouched.
 */
#include "game/cameras/CameraTarget.h"

#include "engine/physics/RigidBody.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

bool ReadCameraTarget(const Component& target, CameraTargetState& out) {
    if (auto* car = dynamic_cast<const Velk_CarController*>(&target)) {
        const Transform& t = car->GetTransform();
        out.position = t.Position();
        out.localPosition = t.LocalPosition();
        out.right = t.Right();
        RigidBody* body = car->rigid.Get();
        // A car without a body reports zero velocity, while its speed still comes from the
        // controller.
        out.velocity = body ? body->Velocity() : Vec3(0.0f);
        out.speed = car->speed;
        out.groundedNormal = car->groundedNormal;
        return true;
    }
    if (auto* s = dynamic_cast<const CameraTargetSource*>(&target)) {
        out = s->ReadCameraTarget();
        return true;
    }
    return false;
}

}  // namespace vantor
