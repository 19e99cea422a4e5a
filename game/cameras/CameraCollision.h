#pragma once
#include <functional>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

namespace vantor {

// Keeps a camera pivot out of walls: while something is inside the pivot's trigger, the
// pivot is pulled in front of it along the line from the target; when the last obstacle
// leaves, the pivot returns to the offset remembered at the last SetLocalPositionAndRotation.
class CameraCollision : public Component {
public:
    float offset = 0.3f;
    int isOverlap = 0;
    Ref<Collider> overlapCollider;
    bool triggerExit = false;
    Vec3 localPosition{0.0f};
    float raycastLength = 0.0f;

    // Ray cast against the overlapping collider only. Returns the hit point. Replaceable so
    // the helper can be exercised without a physics world.
    using ColliderRaycast = std::function<bool(Collider* collider, const Vec3& origin, const Vec3& direction,
                                               float maxDistance, Vec3& hitPoint)>;
    ColliderRaycast raycast = DefaultRaycast();
    static ColliderRaycast DefaultRaycast();

    void ResetState();
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& r);
    void ExecuteOverlap(const Vec3& targetPosition);

    void OnTriggerEnter(Collider& other) override { ObstacleEntered(&other); }
    void OnTriggerLeave(Collider& other) override { ObstacleLeft(&other); }
    void ObstacleEntered(Collider* other);
    void ObstacleLeft(Collider* other);
};

}  // namespace vantor
