#pragma once
// Clips: keyframed bone rotations and positions, float curves that animate named fields of
// the object's components, and named events at times. The same format carries the car
// entry and exit clips: their door and seat events, and the curves of the IK weights.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/Skeleton.h"
#include "engine/curve/Curve.h"

namespace vantor {

struct RotationKey {
    float time = 0.0f;
    Quat value{1, 0, 0, 0};
};
struct PositionKey {
    float time = 0.0f;
    Vec3 value{0.0f};
};

// Keys of one bone. Rotations are the bone's local rotation; positions are offsets from
// the bone's bind position, so a clip fits every character's proportions.
struct BoneTrack {
    HumanBone bone = HumanBone::Hips;
    std::vector<RotationKey> rotations;
    std::vector<PositionKey> positions;
};

// A float curve bound to "Component.field" on the animated object.
struct FloatCurveBinding {
    std::string component;
    std::string field;
    Curve curve;
};

struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string function;
    int intParameter = 0;
    float floatParameter = 0.0f;
    std::string stringParameter;
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
    std::vector<BoneTrack> tracks;
    std::vector<FloatCurveBinding> curves;
    std::vector<AnimationEvent> events;  // sorted by time

    // Local rotation / bind offset of the track at time t (clamped into the clip).
    static Quat SampleRotation(const std::vector<RotationKey>& keys, float t);
    static Vec3 SamplePosition(const std::vector<PositionKey>& keys, float t);
    const BoneTrack* Track(HumanBone b) const;
    void SortEvents();
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// Reads a clip from content JSON:
//   {"name": "Wave", "length": 2, "loop": true,
//    "bones": {"RightUpperArm": {"rotations": [[t, ex, ey, ez], ...],   (Euler degrees)
//                                "positions": [[t, x, y, z], ...]}},
//    "curves": {"IKDriverAnimateProxy.weightDriveHips": [[t, v], ...]},
//    "events": [{"time": 0.5, "function": "AnimationEvent_OpenDoor", "int": 0}]}
// A bone that is not in the skeleton, an empty curve or key list, keys out of order or
// outside the clip, and an event without a function are refused: false, with the problem
// (naming the bone, curve or event) in error.
bool ReadAnimationClip(const nlohmann::json& data, AnimationClip& out, std::string& error);

}  // namespace vantor
