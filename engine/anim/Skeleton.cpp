/*
 * Turns a set of body lengths into a humanoid bind pose and builds the matching tree of scene
 * objects. MakeBindPose yields offsets relative to each bone's parent; Skeleton::Build stores
 * them, creates one object per bone and records the inverse bind matrices on the way. The two
 * tables below are indexed by HumanBone value, so the enum, the tables and the arrays in Skeleton
 * must keep the same order. Bone lookups can give null, and ResetToBindPose skips such bones.
 */
#include "engine/anim/Skeleton.h"

#include "engine/time/Engine.h"

namespace vantor {
namespace {
constexpr const char* kNames[kHumanBoneCount] = {
    "Hips",          "Spine",        "Chest",        "Neck",          "Head",         "LeftShoulder", "LeftUpperArm",
    "LeftLowerArm",  "LeftHand",     "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",  "LeftUpperLeg",
    "LeftLowerLeg",  "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot"};
// A parent always has a lower index than its children, which lets Build create the tree in one
// forward pass. The left hand (8), for instance, climbs through 7, 6 and 5 to the chest (2).
constexpr int kParents[kHumanBoneCount] = {-1, 0, 1, 2, 3, 2, 5, 6, 7, 2, 9, 10, 11, 0, 13, 14, 0, 16, 17};
}  // namespace

const char* HumanBones::Name(HumanBone b) {
    int i = static_cast<int>(b);
    // Count and other out-of-range values give an empty string instead of reading past the table.
    return i >= 0 && i < kHumanBoneCount ? kNames[i] : "";
}

std::optional<HumanBone> HumanBones::FromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (name == kNames[i]) return static_cast<HumanBone>(i);
    return std::nullopt;
}

int HumanBones::Parent(HumanBone b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kHumanBoneCount ? kParents[i] : -1;
}

Vec3 HumanBones::BindDirection(HumanBone b) {
    switch (b) {
        case HumanBone::LeftShoulder:
        case HumanBone::LeftUpperArm:
        case HumanBone::LeftLowerArm:
        case HumanBone::LeftHand: return Vector3::left;
        case HumanBone::RightShoulder:
        case HumanBone::RightUpperArm:
        case HumanBone::RightLowerArm:
        case HumanBone::RightHand: return Vector3::right;
        case HumanBone::LeftUpperLeg:
        case HumanBone::LeftLowerLeg:
        case HumanBone::RightUpperLeg:
        case HumanBone::RightLowerLeg: return Vector3::down;
        case HumanBone::LeftFoot:
        case HumanBone::RightFoot: return Vector3::forward;
        default: return Vector3::up;
    }
}

// The feet end up at footHeight above the root whatever the lengths, because legDrop absorbs the
// difference. With the default lengths it is 0.9 - 0.42 - 0.40 - 0.08 = 0, so the thighs start
// level with the hips.
SkeletonPose MakeBindPose(const SkeletonProportions& p) {
    SkeletonPose s;
    // Shares of one length must add up to 1: spineLength is split 0.35 + 0.65 between spine and
    // chest, shoulderOffset 0.3 + 0.7 between shoulder and upper arm.
    auto set = [&](HumanBone b, Vec3 v) { s.localPosition[size_t(b)] = v; };
    set(HumanBone::Hips, {0, p.hipHeight, 0});
    set(HumanBone::Spine, {0, p.spineLength * 0.35f, 0});
    set(HumanBone::Chest, {0, p.spineLength * 0.65f, 0});
    set(HumanBone::Neck, {0, p.chestLength, 0});
    set(HumanBone::Head, {0, p.neckLength, 0});
    set(HumanBone::LeftShoulder, {-p.shoulderOffset * 0.3f, p.chestLength * 0.85f, 0});
    set(HumanBone::LeftUpperArm, {-p.shoulderOffset * 0.7f, 0, 0});
    set(HumanBone::LeftLowerArm, {-p.upperArm, 0, 0});
    set(HumanBone::LeftHand, {-p.lowerArm, 0, 0});
    set(HumanBone::RightShoulder, {p.shoulderOffset * 0.3f, p.chestLength * 0.85f, 0});
    set(HumanBone::RightUpperArm, {p.shoulderOffset * 0.7f, 0, 0});
    set(HumanBone::RightLowerArm, {p.upperArm, 0, 0});
    set(HumanBone::RightHand, {p.lowerArm, 0, 0});
    // The legs hang from the hip joints; the hips sit at the top of the thighs.
    const float legDrop = p.hipHeight - p.upperLeg - p.lowerLeg - p.footHeight;
    set(HumanBone::LeftUpperLeg, {-p.hipWidth, legDrop, 0});
    set(HumanBone::LeftLowerLeg, {0, -p.upperLeg, 0});
    set(HumanBone::LeftFoot, {0, -p.lowerLeg, 0});
    set(HumanBone::RightUpperLeg, {p.hipWidth, legDrop, 0});
    set(HumanBone::RightLowerLeg, {0, -p.upperLeg, 0});
    set(HumanBone::RightFoot, {0, -p.lowerLeg, 0});
    return s;
}

void Skeleton::Build(const SkeletonPose& pose) {
    bind = pose;
    Engine& e = GetEngine();
    std::array<Vec3, kHumanBoneCount> modelPos{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        int parent = kParents[i];
        // The hips hang from this component's own transform, the other bones from a parent made
        // earlier in the loop.
        Transform* pt = parent < 0 ? &GetTransform() : &bones[size_t(parent)]->GetTransform();
        SceneObject* o = e.CreateObject(kNames[i], pt);
        o->GetTransform().SetLocalPositionAndRotation(bind.localPosition[size_t(i)], bind.localRotation[size_t(i)]);
        o->SetLayer(Owner().Layer());
        bones[size_t(i)] = o;
        // Adding offsets without rotating them holds only while the bind rotations are identity.
        modelPos[size_t(i)] = (parent < 0 ? Vec3(0.0f) : modelPos[size_t(parent)]) + bind.localPosition[size_t(i)];
        // The inverse of a pure translation is its negative. With default lengths the spine sits
        // at 0.9 + 0.077 = 0.977, so its matrix moves points down by 0.977.
        inverseBind[size_t(i)] = Math::TRS(-modelPos[size_t(i)], Quat(1, 0, 0, 0), Vec3(1.0f));
    }
    built = true;
}

Transform* Skeleton::Bone(HumanBone b) const { return Bone(static_cast<int>(b)); }

Transform* Skeleton::Bone(int index) const {
    if (index < 0 || index >= kHumanBoneCount) return nullptr;
    SceneObject* o = bones[size_t(index)].Get();
    return o ? &o->GetTransform() : nullptr;
}

void Skeleton::ResetToBindPose() {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (Transform* t = Bone(i)) t->SetLocalPositionAndRotation(bind.localPosition[size_t(i)], bind.localRotation[size_t(i)]);
}

}  // namespace vantor
