/*
 * Plays a main clip and any number of overlapping one-shots, each through its own OpenAL source
 * held in a Voice. Play, or a delay that runs out in Update, leads to StartMain, which gets a
 * voice and a buffer, applies the settings and starts it. Update then measures velocity, refreshes
 * gain, pitch and position on the voices, and deletes finished one-shots. Voice ids belong to the
 * device whose serial is in voiceDevice and are deleted only if it is still open. Without a device
 * the playback flags still change, but nothing sounds.
 */
#include "engine/audio/AudioSource.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {
// Our world is left-handed with z forward; OpenAL's is right-handed with -z forward.
void AlVec(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}
constexpr float speedOfSound = 343.3f;
constexpr float maxDopplerSpeed = 200.0f;

ALint State(unsigned id) {
    // Id 0 means no voice was made and counts as stopped.
    if (!id) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    return state;
}
}  // namespace

AudioSource::~AudioSource() { ReleaseVoices(); }

AudioSystem* AudioSource::System() const { return GetEngine().GetSystem<AudioSystem>(); }

void AudioSource::OnEnable() {
    if (AudioSystem* s = System()) s->Register(this);
    if (playOnEnable) Play();
}

// The voices are only stopped here and can be reused on the next enable; OnDestroy and the
// destructor delete them.
void AudioSource::OnDisable() {
    Stop();
    if (registeredWith) registeredWith->Unregister(this);
}

void AudioSource::OnDestroy() {
    if (registeredWith) registeredWith->Unregister(this);
    ReleaseVoices();
}

// May run twice, from OnDestroy and then the destructor: ids are zeroed and the list emptied, so
// the second run finds nothing.
void AudioSource::ReleaseVoices() {
    AudioDevice* device = AudioDevice::BySerial(voiceDevice);
    auto release = [&](Voice& v) {
        if (v.id && device) {
            device->MakeCurrent();
            ALuint id = v.id;
            alSourceStop(id);
            alDeleteSources(1, &id);
        }
        v.id = 0;
        // The clip goes after its source, because OpenAL refuses to delete a buffer that a source
        // still uses.
        v.clip.reset();
    };
    release(main);
    for (auto& v : oneShots) release(v);
    oneShots.clear();
}

bool AudioSource::DeviceReady() const {
    AudioSystem* s = System();
    if (!s || !s->HasDevice()) return false;
    // OpenAL calls act on the current context, so this has to come before any use of a voice.
    s->Device()->MakeCurrent();
    return true;
}

bool AudioSource::EnsureVoice() {
    if (!DeviceReady()) return false;
    if (main.id) return true;
    ALuint id = 0;
    alGetError();
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) return false;  // out of voices: this source stays quiet
    main.id = id;
    voiceDevice = System()->Device()->Serial();
    return true;
}

std::shared_ptr<AudioClip> AudioSource::PlayableClip(const std::shared_ptr<AudioClip>& c) const {
    if (!c) return nullptr;
    auto* filter = GetComponent<AudioHighPassFilter>();
    AudioSystem* s = System();
    // Without EFX the filter is baked into a copy of the clip, so a new cut-off is heard only at
    // the next start. With EFX, Apply sets it on the source instead.
    if (filter && filter->Enabled() && s && !s->HasEfx()) return c->HighPassed(filter->cutoffFrequency);
    return c;
}

float AudioSource::EffectiveGain() const { return volume * (outputGroup ? outputGroup->EffectiveGain() : 1.0f); }

void AudioSource::Apply(Voice& v, AudioSystem& system, float dopplerPitch) const {
    if (!v.id) return;
    ALuint id = v.id;
    alSourcef(id, AL_GAIN, std::max(0.0f, EffectiveGain() * v.volumeScale));
    alSourcef(id, AL_PITCH, std::clamp(pitch * dopplerPitch, 0.01f, 8.0f));
    if (Is2D()) {
        // A position of zero relative to the listener, with no rolloff, keeps the sound equally
        // loud everywhere.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    } else {
        float p[3];
        AlVec(GetTransform().Position(), p);
        alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(id, AL_POSITION, p);
        // Gain falls as reference over distance: with minDistance 2, a source 8 away plays at
        // 0.25. The floor avoids a zero reference, and the maximum is never allowed below it.
        float ref = std::max(minDistance, 0.01f);
        alSourcef(id, AL_REFERENCE_DISTANCE, ref);
        alSourcef(id, AL_MAX_DISTANCE, std::max(maxDistance, ref));
        alSourcef(id, AL_ROLLOFF_FACTOR, 1.0f);
    }
    if (system.HasEfx()) {
        auto* filter = GetComponent<AudioHighPassFilter>();
        // One filter object serves every source on the device: attaching it copies its settings,
        // so it can be refilled for the next source.
        ALuint f = system.Device()->HighPassFilter();
        if (filter && filter->Enabled() && f) {
            alFilterf(f, AL_HIGHPASS_GAIN, 1.0f);
            // A 5000 Hz cut-off gives about 250 / 5006 = 0.05.
            alFilterf(f, AL_HIGHPASS_GAINLF, filter->LowFrequencyGain());
            alSourcei(id, AL_DIRECT_FILTER, static_cast<ALint>(f));
        } else {
            // Removes a filter attached earlier, once the component is disabled or gone.
            alSourcei(id, AL_DIRECT_FILTER, AL_FILTER_NULL);
        }
    }
}

void AudioSource::StartMain() {
    everPlayed = true;
    paused = false;
    if (!clip || !EnsureVoice()) return;
    auto playable = PlayableClip(clip);
    unsigned buffer = playable ? playable->Buffer(*System()->Device()) : 0;
    if (!buffer) return;
    ALuint id = main.id;
    // OpenAL rejects a new buffer on a playing or paused source, so it is stopped first.
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Replaced only after the source has let go of the old buffer; from here the voice keeps the
    // new clip alive.
    main.clip = playable;
    Apply(main, *System(), 1.0f);
    alSourcePlay(id);
}

void AudioSource::Play() {
    // A negative value means no start is pending, so Play cancels an earlier PlayDelayed.
    delayLeft = -1.0f;
    StartMain();
}

void AudioSource::PlayDelayed(float seconds) {
    if (seconds <= 0.0f) {
        Play();
        return;
    }
    // Silences the main voice during the wait; one-shots play on.
    if (VoiceReady()) alSourceStop(main.id);
    everPlayed = true;
    paused = false;
    delayLeft = seconds;
}

void AudioSource::Stop() {
    delayLeft = -1.0f;
    paused = false;
    if (!VoiceReady()) return;
    alSourceStop(main.id);
    // The stopped one-shots stay in the list until an Update deletes them.
    for (auto& v : oneShots) alSourceStop(v.id);
}

void AudioSource::Pause() {
    if (paused) return;
    paused = true;
    if (!VoiceReady()) return;
    // Only playing voices are paused, so UnPause resumes those and does not restart finished ones.
    if (State(main.id) == AL_PLAYING) alSourcePause(main.id);
    for (auto& v : oneShots)
        if (State(v.id) == AL_PLAYING) alSourcePause(v.id);
}

void AudioSource::UnPause() {
    if (!paused) return;
    paused = false;
    if (!VoiceReady()) return;
    if (State(main.id) == AL_PAUSED) alSourcePlay(main.id);
    for (auto& v : oneShots)
        if (State(v.id) == AL_PAUSED) alSourcePlay(v.id);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    everPlayed = true;
    // The main voice is needed even for a one-shot: EnsureVoice records voiceDevice, which
    // ReleaseVoices uses to delete this one too.
    if (!oneShot || !EnsureVoice()) return;
    auto playable = PlayableClip(oneShot);
    unsigned buffer = playable ? playable->Buffer(*System()->Device()) : 0;
    if (!buffer) return;
    ALuint id = 0;
    alGetError();
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) return;
    Voice v;
    v.id = id;
    v.volumeScale = volumeScale;
    v.clip = playable;
    alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(id, AL_LOOPING, AL_FALSE);
    Apply(v, *System(), 1.0f);
    alSourcePlay(id);
    oneShots.push_back(std::move(v));
}

bool AudioSource::IsPlaying() const {
    // Waiting for a delayed start counts as playing.
    if (delayLeft >= 0.0f) return true;
    return VoiceReady() && State(main.id) == AL_PLAYING;
}

int AudioSource::PlayingOneShots() const {
    if (!DeviceReady()) return 0;
    int n = 0;
    for (auto& v : oneShots) {
        ALint st = State(v.id);
        if (st == AL_PLAYING || st == AL_PAUSED) ++n;
    }
    return n;
}

float AudioSource::PlaybackTime() const {
    if (!VoiceReady()) return 0.0f;
    ALfloat t = 0.0f;
    alGetSourcef(main.id, AL_SEC_OFFSET, &t);
    return t;
}

void AudioSource::Update(AudioSystem& system, float dt, const Vec3& listenerPos, const Vec3& listenerVel) {
    Vec3 pos = GetTransform().Position();
    // Zero on the first update, when there is no earlier position to compare with.
    velocity = (hasLastPosition && dt > 0.0f) ? (pos - lastPosition) / dt : Vec3(0.0f);
    // Faster than anything in the game moves: a teleport (respawn, reset), not a pass-by.
    if (glm::length(velocity) > maxDopplerSpeed) velocity = Vec3(0.0f);
    lastPosition = pos;
    hasLastPosition = true;

    // The countdown stands still while paused. StartMain runs before the Apply below, so a fresh
    // voice gets its Doppler pitch in the same update.
    if (delayLeft >= 0.0f && !paused) {
        delayLeft -= dt;
        if (delayLeft <= 0.0f) {
            delayLeft = -1.0f;
            StartMain();
        }
    }

    float doppler = 1.0f;
    if (!Is2D() && dopplerLevel > 0.0f) {
        Vec3 toListener = listenerPos - pos;
        float d = glm::length(toListener);
        // With the listener on top of the source there is no direction to project on, so the pitch
        // stays unshifted.
        if (d > 1e-4f) {
            Vec3 dir = toListener / d;
            // Capping both speeds at 95% of sound keeps numerator and denominator at 17 or more,
            // so the ratio stays positive and finite.
            float limit = speedOfSound * 0.95f;
            float vls = std::min(dopplerLevel * glm::dot(listenerVel, dir), limit);
            float vss = std::min(dopplerLevel * glm::dot(velocity, dir), limit);
            // At level 1, a source nearing a still listener at 34.33 gives 343.3 / 308.97, about
            // 1.11; moving away gives a ratio below 1.
            doppler = (speedOfSound - vls) / (speedOfSound - vss);
        }
    }
    Apply(main, system, doppler);
    if (main.id) alSourcei(main.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);  // may change while playing
    for (auto it = oneShots.begin(); it != oneShots.end();) {
        // Nothing is removed while paused; a one-shot that has ended then waits for UnPause.
        if (State(it->id) == AL_STOPPED && !paused) {
            ALuint id = it->id;
            alDeleteSources(1, &id);
            it = oneShots.erase(it);
        } else {
            Apply(*it, system, doppler);
            ++it;
        }
    }
}

}  // namespace vantor
