#pragma once
// The character on foot: a kinematic capsule walked relative to the on-foot camera, with
// computed path walks (up to a car door), that hands itself to the ragdoll the moment the
// ground under its feet is gone.
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Animator;
class CharacterCapsule;
class RagdollController;
class TPSInput;

struct FollowPath {
    Vec3 position{0.0f};
    Vec3 forward{0, 0, 1};
    float distanceForward = 0.0f;
};

class TPSController : public Component {
public:
    Ref<Animator> animator;
    float MoveSpeed = 3.0f;
    float SprintSpeed = 5.335f;
    float RotationSmoothTime = 0.12f;
    float SpeedChangeRate = 10.0f;
    bool Grounded = true;
    float GroundedOffset = -0.14f;
    float GroundedRadius = 0.28f;
    uint32_t GroundLayers = 0;
    Ref<CharacterCapsule> controller;
    Ref<TPSInput> input;
    Ref<SceneObject> mainCameraTransform;
    bool isFollowingPath = false;
    Ref<RagdollController> ragdollController;

    void ForceActiveRagdoll();
    // Walks through the points (at least one) and ends on the last facing targetDirection;
    // OnReachedTarget (may be empty) is called once at the end.
    void MovePath(const std::vector<Vec3>& points, const Vec3& targetDirection, std::function<void()> OnReachedTarget);
    void SetSpeed(float value);

    float Speed() const { return speed; }
    float AnimationBlend() const { return animationBlend; }
    float TargetRotation() const { return targetRotation; }
    // The path of the running (or last) walk.
    const std::vector<FollowPath>& Path() const { return path; }
    // How far the root was from the last point when the walk's approach ended (before the
    // final snap onto it).
    float LastEndGap() const { return lastEndGap; }
    // The path a walk to points would take (the lead-in points added), from start.
    static std::vector<Vec3> BuildPathPoints(const Vec3& start, const std::vector<Vec3>& points, const Vec3& targetDirection);

    void OnStart() override;
    void OnFrame() override;

private:
    Sequence WalkPath(Vec3 targetDirection, std::function<void()> reached);
    void GetComponents();

    float speed = 0.0f;
    float animationBlend = 0.0f;
    float targetRotation = 0.0f;
    float rotationVelocity = 0.0f;
    std::vector<FollowPath> path;
    SequenceId walk = 0;
    float lastEndGap = 0.0f;
};

}  // namespace vantor
