#pragma once
// The finish volume: a car under control (or the thrown-out character's hips) entering it
// on a flight that comes down on the finish platform wins the attempt.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Collider;
class RigidBody;

class CarVolumeWin : public Component {
public:
    // The landing surface the flight must come down on; none: every entry counts.
    Ref<Collider> predictCollider;

    Vec3 contactPosition{0.0f};
    Ref<RigidBody> contactRigidbody;
    float contactTime = 0.0f;  // seconds until the predicted touchdown

    void OnTriggerEnter(Collider& other) override;
    // Steps the body's flight ahead (physics steps, drag and gravity as the world applies
    // them) and looks for where it meets the landing surface within maxTime seconds.
    bool PredictDropPosition(RigidBody& body, Vec3& outPosition, float& outTime, float maxTime) const;
    // What recognises the ragdoll's hips (set by the session; none: no character wins).
    static inline bool (*isHipsCollider)(Collider&) = nullptr;
};

}  // namespace vantor
