#pragma once
// A sound source on a scene object. 3D by default (heard from its transform, fading between
// its minimum and maximum distance, pitched by its doppler level); flat 2D when both
// distances are 0. Its output goes through a mixer group, whose gain multiplies its volume.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class AudioSystem;
class AudioHighPassFilter;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    // Starts playing whenever the component is enabled.
    bool playOnEnable = false;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float dopplerLevel = 1.0f;
    // Destroys the object once nothing plays on it any more (at once if there is no clip).
    bool removeWhenFinished = false;

    ~AudioSource() override;

    void SetOutputGroup(std::shared_ptr<AudioMixerGroup> group) { outputGroup = std::move(group); }
    const std::shared_ptr<AudioMixerGroup>& OutputGroup() const { return outputGroup; }

    void Play();
    // Starts after seconds of real time.
    void PlayDelayed(float seconds);
    void Stop();
    void Pause();
    void UnPause();
    // Plays clip once beside whatever is playing, at volume × volumeScale; it keeps
    // following the source and its group.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);

    // The main clip is playing (or waits for its delayed start); one-shots do not count.
    bool IsPlaying() const;
    bool IsPaused() const { return paused; }
    int PlayingOneShots() const;
    bool Is2D() const { return minDistance == 0.0f && maxDistance == 0.0f; }
    // volume × the gain of the output group path.
    float EffectiveGain() const;
    // Playback position of the main clip in seconds.
    float PlaybackTime() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct Voice {
        unsigned id = 0;
        float volumeScale = 1.0f;
        std::shared_ptr<AudioClip> clip;
    };
    AudioSystem* System() const;
    // Makes the device current; false when there is no device.
    bool DeviceReady() const;
    bool EnsureVoice();
    // The main voice exists and its device is current.
    bool VoiceReady() const { return main.id && DeviceReady(); }
    void StartMain();
    void Apply(Voice& v, AudioSystem& system, float dopplerPitch) const;
    void ReleaseVoices();
    // Per frame from the audio system.
    void Update(AudioSystem& system, float unscaledDt, const Vec3& listenerPos, const Vec3& listenerVel);
    std::shared_ptr<AudioClip> PlayableClip(const std::shared_ptr<AudioClip>& c) const;

    std::shared_ptr<AudioMixerGroup> outputGroup;
    Voice main;
    std::vector<Voice> oneShots;
    uint64_t voiceDevice = 0;
    float delayLeft = -1.0f;
    bool paused = false;
    bool everPlayed = false;
    bool hasLastPosition = false;
    Vec3 lastPosition{0.0f};
    Vec3 velocity{0.0f};
    AudioSystem* registeredWith = nullptr;
};

}  // namespace vantor
