/*
 * Slides a pivot along the line from its target to just short of the overlapping collider, or back
 * to its stored local offset when the cast misses. SetLocalPositionAndRotation has to come first,
 * because ExecuteOverlap takes both that offset and its cast length from there.
 */
#include "game/cameras/CameraCollision.h"

#include <algorithm>

namespace vantor {

CameraCollision::ColliderRaycast CameraCollision::DefaultRaycast() {
    return [](Collider* collider, const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& hitPoint) {
        if (!collider) return false;
        RaycastHit hit;
        if (!collider->Raycast(Ray(origin, direction), maxDistance, hit)) return false;
        hitPoint = hit.point;
        return true;
    };
}

void CameraCollision::ResetState() {
    isOverlap = 0;
    triggerExit = false;
}

void CameraCollision::SetLocalPositionAndRotation(const Vec3& p, const Quat& r) {
    localPosition = p;
    raycastLength = Math::Magnitude(p);
    GetTransform().SetLocalPositionAndRotation(p, r);
}

void CameraCollision::ExecuteOverlap(const Vec3& targetPosition) {
    Transform& t = GetTransform();
    Vec3 d = Math::Normalize(t.Position() - targetPosition);
    Vec3 hit;
    // With offset 0.3, a hit 2 units from the target puts the pivot 1.7 units out.
    if (raycast && raycast(overlapCollider.Get(), targetPosition, d, raycastLength, hit))
        t.SetPosition(hit - d * offset);
    else
        t.SetLocalPosition(localPosition);
    triggerExit = false;
}

void CameraCollision::ObstacleEntered(Collider* other) {
    // The newest obstacle replaces the previous one as the cast's target, while the count covers
    // them all.
    overlapCollider = other;
    isOverlap += 1;
}

void CameraCollision::ObstacleLeft(Collider*) {
    // Never below zero: a reset while something was inside must not leave the count owing
    // one, or the next obstacle would go unnoticed.
    isOverlap = std::max(0, isOverlap - 1);
    if (isOverlap == 0) triggerExit = true;
}

}  // namespace vantor
