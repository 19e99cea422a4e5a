#pragma once
// Plays an animator controller on a skeleton: states by name, cross-fades, parameters by
// hashed id, 1D blends, float curves written into component fields, and events calling
// named handlers on the components of the animator's object.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/scene/Component.h"
#include "engine/time/Engine.h"

namespace vantor {

// A component whose fields clips may animate ("Component.field" curves).
class AnimatedFields {
public:
    virtual ~AnimatedFields() = default;
    // The name clips use for this component.
    virtual std::string_view AnimatedComponentName() const = 0;
    // The field's storage, or null when there is no such field.
    virtual float* AnimatedField(std::string_view field) = 0;
};

// A component that receives animation events by function name.
class AnimationEventHandler {
public:
    virtual ~AnimationEventHandler() = default;
    // True when this handler knows the function.
    virtual bool HandleAnimationEvent(const AnimationEvent& event) = 0;
};

struct AnimatorStateInfo {
    int nameHash = 0;
    std::string name;
    float normalizedTime = 0.0f;  // whole loops counted: 2.5 is half way through the third
    float length = 0.0f;          // seconds of one loop at speed 1
    bool IsName(std::string_view n) const;
};

class Animator : public Component {
public:
    AnimatorControllerPtr controller;
    float speed = 1.0f;
    // The skeleton posed (null: the one on this object). Float curves and events work
    // without a skeleton.
    Ref<Skeleton> skeleton;

    // Parameter and state ids are hashes of their names; hash them once and keep the id.
    static int StringToHash(std::string_view name);

    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool HasParameter(int id) const;

    // Starts the state at once at normalizedTime (0..1 of a loop). An unknown state or
    // layer changes nothing and is logged once per name.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
    // Fades from the current pose into the state over duration seconds.
    void CrossFade(std::string_view state, float duration, int layer = 0, float normalizedTime = 0.0f);
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    int LayerCount() const;
    void SetLayerWeight(int layer, float weight);

    // Advances by dt (scaled by speed) and writes the pose, curves and events. The
    // animation system calls it every frame for enabled animators.
    void Advance(float dt);
    // Writes the current pose again without advancing.
    void Evaluate() { Advance(0.0f); }

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Playback {
        int state = -1;
        float time = 0.0f;  // seconds into the state, unwrapped
    };
    struct LayerState {
        Playback current, previous;
        float fade = 0.0f, fadeDuration = 0.0f;  // previous fades out while fade < duration
        float weight = 1.0f;
    };
    void EnsureInit() const;
    void StartState(int layer, int state, float normalizedTime, float fadeDuration);
    float StateLength(const AnimatorState& s) const;
    float StateSpeed(const AnimatorState& s) const;
    void CheckTransitions(int layer);
    void SamplePlayback(const AnimatorLayer& layer, const Playback& p, float weight, bool curves);
    void FireEvents(const AnimatorState& s, float fromTime, float toTime);
    void ApplyCurves(const AnimationClip& clip, float t, float weight);
    Skeleton* Skel() const;

    // Set up on first use from the controller (parameter defaults, default states).
    mutable const AnimatorController* initFor = nullptr;
    mutable std::vector<float> values;
    mutable std::vector<LayerState> layerStates;
    std::set<std::string, std::less<>> loggedUnknown;
    // Pose accumulation per bone.
    std::array<Quat, kHumanBoneCount> poseRot{};
    std::array<Vec3, kHumanBoneCount> posePos{};
    std::array<float, kHumanBoneCount> poseWeight{};
    // Layer scratch.
    std::array<Quat, kHumanBoneCount> layerRot{};
    std::array<Vec3, kHumanBoneCount> layerPos{};
    std::array<float, kHumanBoneCount> layerWeight{};
};

// Runs every enabled animator once per frame (added by the first animator enabled).
class AnimationSystem : public EngineSystem {
public:
    void OnAnimate(float dt) override;
    void Register(Animator* a);
    void Unregister(Animator* a);
    static AnimationSystem* Ensure(Engine& engine);

private:
    std::vector<Ref<Animator>> animators;
};

}  // namespace vantor
