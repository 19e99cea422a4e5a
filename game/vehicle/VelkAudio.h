#pragma once
// Sound sources of the car.
//
// The audio module has not landed yet, so a car's sources are components that keep every
// setting the mixer will need (distances, volume, pitch, clip, looping, play state, group,
// high-pass filter) and advance one-shots by the clip length, but make no sound. When the
// audio module arrives, VelkSoundSource forwards these to a real source; the car code
// already drives them exactly as it will then.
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

private:
    bool playing = false;
    float elapsed = 0.0f;
};

// Creates a child source named audioName at the pose of go, filed under its child
// "All Audio Sources" (created on first need). One-shots that should be removed go when
// their clip ends (at once without a clip).
VelkSoundSource* NewAudioSource(SceneObject& go, const std::string& audioName, float minDistance,
                                float maxDistance, float volume, AudioClipRef audioClip, bool loop,
                                bool playNow, bool destroyAfterFinished);
void NewHighPassFilter(VelkSoundSource* source, float freq, float level);

}  // namespace vantor
