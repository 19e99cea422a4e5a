#pragma once
// A mixer of named groups in a hierarchy ("Master", "Master/Effect", "Master/Effect/Car").
// Each group has an exposed attenuation parameter in decibels; a source routed to a group
// is heard at the product of the linear gains of the group and all its ancestors.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

class AudioMixer;

class AudioMixerGroup {
public:
    const std::string& Name() const { return name; }
    const std::string& Path() const { return path; }
    const std::string& ExposedParameter() const { return parameter; }
    AudioMixerGroup* Parent() const { return parent; }
    AudioMixer& Mixer() const { return *mixer; }
    float AttenuationDb() const { return db; }
    // This group's own gain (0 at or below the fader floor).
    float LinearGain() const;
    // The gain a source routed here gets from the mixer: the product along the path.
    float EffectiveGain() const;

private:
    friend class AudioMixer;
    AudioMixer* mixer = nullptr;
    AudioMixerGroup* parent = nullptr;
    std::string name, path, parameter;
    float db = 0.0f;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // The bottom of a fader: at or below it a group is silent.
    static constexpr float floorDb = -80.0f;
    static float DbToLinear(float db);

    explicit AudioMixer(std::string name) : name(std::move(name)) {}
    const std::string& Name() const { return name; }

    // Adds a group at path ("Parent/Child"); its parent path must exist already, except for
    // a root. Null when the parent is missing or the path is taken.
    AudioMixerGroup* AddGroup(std::string_view path, std::string_view exposedParameter = {});
    // Groups whose path is path or ends in "/" + path, in the order they were added.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view path) const;
    // A handle that keeps the mixer alive for as long as a source is routed to the group.
    std::shared_ptr<AudioMixerGroup> Share(AudioMixerGroup* group);

    // Exposed parameters, in decibels; false when no group exposes that name.
    bool SetFloat(std::string_view parameter, float db);
    bool GetFloat(std::string_view parameter, float& db) const;

private:
    std::string name;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups;
};

}  // namespace vantor
