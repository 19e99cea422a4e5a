#pragma once
// The game's mixer controller: six groups in a fixed hierarchy, one volume entry each, a
// 0..1 volume and an on/off switch mapped to the group's exposed attenuation in dB.
#include <array>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"

namespace vantor {

class AudioSource;

enum class AudioGroup { Master = 0, Music = 1, Effect = 2, Car = 3, Environment = 4, UI = 5 };

struct AudioVolume {
    std::string name;  // exposed parameter
    float volume = 1.0f;
    bool enabled = true;
    AudioMixerGroup* audioMixerGroup = nullptr;
    std::shared_ptr<AudioMixer> audioMixer;
};

class AudioMaster {
public:
    static constexpr int groupCount = 6;
    // The controller; built with its mixer on the first call.
    static AudioMaster& GetInstance();
    static bool isInstanceReady;

    // The mixer as authored: group paths and exposed parameter names.
    static std::shared_ptr<AudioMixer> BuildMixer();
    static const char* GroupPath(AudioGroup group);
    static const char* ParameterName(AudioGroup group);
    // lerp(-80, 0, v) in dB for a 0..1 volume.
    static float VolumeToDb(float volume);

    std::shared_ptr<AudioMixer> audioMixer;
    std::array<AudioVolume, groupCount> audioGroupVolumes;

    AudioMixerGroup* GetAudioMixerGroup(AudioGroup group) const;
    float GetVolume(AudioGroup group) const;
    bool IsEnabled(AudioGroup group) const;
    void SetVolume(AudioGroup group, float value);
    void SetEnabled(AudioGroup group, bool flag);
    // The group's current attenuation parameter (0 dB until first changed).
    float GetAttenuationDb(AudioGroup group) const;

    // Back to full volume with every group on (tests; a new run starts like this).
    static void ResetInstance();

private:
    void Initialise();
    void Apply(AudioGroup group);
};

struct AudioUtility {
    // Routes the source's output into the group.
    static void SetAudioGroup(AudioSource* sfx, AudioGroup group);
};

}  // namespace vantor
