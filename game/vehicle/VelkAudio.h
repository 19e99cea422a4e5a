#pragma once
// Sound sources of the car.
//
// The car drives these components: they keep every setting of a source (distances, volume,
// pitch, clip, looping, play state, mixer group, high-pass filter) and time one-shots by
// the clip length, the same with or without a sound card, so the car's logic and its tests
// never depend on a device. When the engine has an audio system, each one also plays
// through an engine AudioSource on its object, fed from the sound bank by the clip's name;
// without one (headless runs, the drive tool, tests) they stay silent.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

struct VelkAudioClip {
    std::string name;
    float length = 1.0f;  // seconds
};
using AudioClipRef = std::shared_ptr<const VelkAudioClip>;

class AudioSource;

class VelkSoundSource : public Component {
public:
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float volume = 1.0f;
    float pitch = 1.0f;
    float dopplerLevel = 0.5f;
    bool spatial = true;  // fully 3D; flat 2D only when both distances are 0
    bool loop = false;
    bool playOnEnable = false;
    AudioClipRef clip;
    std::string mixerGroup;
    bool highPass = false;
    float highPassFrequency = 0.0f;
    float highPassResonance = 0.0f;

    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    // Seconds into the clip.
    float PlaybackTime() const { return elapsed; }

    void OnEnable() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    // The engine source that makes this one heard; null while silent.
    AudioSource* Audible() const;

private:
    void Mirror();
    bool playing = false;
    bool started = false;  // Play was called since the voice last followed
    float elapsed = 0.0f;
    bool audibleChecked = false;
    Ref<AudioSource> audible;
    AudioClipRef audibleClip;
    bool filterAdded = false;
};

// Creates a child source named audioName at the pose of go, filed under its child
// "All Audio Sources" (created on first need). One-shots that should be removed go when
// their clip ends (at once without a clip).
VelkSoundSource* NewAudioSource(SceneObject& go, const std::string& audioName, float minDistance,
                                float maxDistance, float volume, AudioClipRef audioClip, bool loop,
                                bool playNow, bool destroyAfterFinished);
void NewHighPassFilter(VelkSoundSource* source, float freq, float level);

}  // namespace vantor
