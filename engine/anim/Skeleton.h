#pragma once
// The humanoid skeleton every character shares: bone ids, names, the hierarchy and a bind
// pose. Bones are scene objects under the character's model root, so that IK, the ragdoll
// and the cameras work on ordinary transforms; clips only ever write local poses.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

enum class HumanBone : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

struct HumanBones {
    static const char* Name(HumanBone b);
    // Bone of that name, or nothing.
    static std::optional<HumanBone> FromName(std::string_view name);
    // Parent bone, or -1 for the hips.
    static int Parent(HumanBone b);
    // Direction the bone points in the bind pose (towards its child), in the model frame:
    // arms out sideways (T-pose), legs down, spine up, feet forward.
    static Vec3 BindDirection(HumanBone b);
};

// Bind pose: local positions of every bone (rotations are all identity in the bind pose, so
// a bone's world rotation in the bind pose is the model's own).
struct SkeletonPose {
    std::array<Vec3, kHumanBoneCount> localPosition{};
    std::array<Quat, kHumanBoneCount> localRotation{};
    SkeletonPose() { localRotation.fill(Quat(1, 0, 0, 0)); }
};

// Lengths that shape one character's skeleton (metres).
struct SkeletonProportions {
    float hipHeight = 0.9f;     // hips above the feet's soles
    float spineLength = 0.22f;  // hips to chest
    float chestLength = 0.25f;  // chest to neck
    float neckLength = 0.08f;
    float shoulderOffset = 0.08f;  // chest centre to shoulder joint sideways
    float upperArm = 0.27f, lowerArm = 0.25f;
    float hipWidth = 0.1f;  // half distance between the hip joints
    float upperLeg = 0.42f, lowerLeg = 0.40f;
    float footHeight = 0.08f;  // ankle above the sole
};

// Bind pose built from proportions; the soles stand on y = 0 of the model root.
SkeletonPose MakeBindPose(const SkeletonProportions& p);

// The character's bones: scene objects named after their bone, made under the model root.
class Skeleton : public Component {
public:
    // Creates the bone objects under this object in the bind pose.
    void Build(const SkeletonPose& bind);
    Transform* Bone(HumanBone b) const;
    Transform* Bone(int index) const;
    const SkeletonPose& BindPose() const { return bind; }
    bool IsBuilt() const { return built; }
    // Back to the bind pose (T-pose).
    void ResetToBindPose();
    // Every bone's world matrix times the inverse of its bind matrix (model space).
    const std::array<Mat4, kHumanBoneCount>& InverseBindMatrices() const { return inverseBind; }

private:
    SkeletonPose bind;
    std::array<Ref<SceneObject>, kHumanBoneCount> bones;
    std::array<Mat4, kHumanBoneCount> inverseBind{};
    bool built = false;
};

}  // namespace vantor
