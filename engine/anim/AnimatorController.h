#pragma once
// The authored animation controller: parameters, states (one clip, or a 1D blend of clips
// by a float parameter), transitions with conditions, in layers. Shared by every animator
// that plays it; animators keep their own parameter values and playback state.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"

namespace vantor {

enum class AnimatorParameterType { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int id = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1
};

struct BlendChild {
    AnimationClipPtr clip;
    float threshold = 0.0f;
};

struct AnimatorState {
    std::string name;
    int id = 0;
    AnimationClipPtr clip;  // a single clip, or
    std::string blendParameter;  // a blend of children by this float (thresholds rising)
    int blendParameterId = 0;
    std::vector<BlendChild> blend;
    float speed = 1.0f;
    // Float parameter the speed is multiplied by (empty: none).
    std::string speedParameter;
    int speedParameterId = 0;
    bool IsBlend() const { return !blend.empty(); }
};

enum class ConditionMode { If, IfNot, Greater, Less };

struct TransitionCondition {
    std::string parameter;
    int parameterId = 0;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1: from any state
    int to = 0;
    std::vector<TransitionCondition> conditions;  // all must hold
    float duration = 0.2f;  // cross-fade seconds
    // Normalised time of the source state after which the transition may fire (< 0: any).
    float exitTime = -1.0f;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int FindState(int id) const;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    const AnimatorParameter* FindParameter(int id) const;
    int ParameterIndex(int id) const;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

// Finds a clip by name for the controller loader (null: no such clip).
using ClipLookup = std::function<AnimationClipPtr(std::string_view name)>;

// Reads a controller from content JSON:
//   {"name": "Humanoid",
//    "parameters": [{"name": "Speed", "type": "float", "default": 0}, ...],
//    "layers": [{"name": "Base", "default": "Move",
//                "states": [{"name": "Move", "blend": "Speed", "speedParameter": "MotionSpeed",
//                            "children": [{"clip": "Idle", "threshold": 0}, ...]},
//                           {"name": "T-Pose", "clip": "T-Pose"}],
//                "transitions": [{"from": "Any", "to": "Fall", "duration": 0.15,
//                                 "conditions": [{"parameter": "Fall", "mode": "if"}]}]}]}
// Unknown clips, states and parameters are refused with the name in error.
bool ReadAnimatorController(const nlohmann::json& data, const ClipLookup& clips, AnimatorController& out,
                            std::string& error);

}  // namespace vantor
