/*
 * Keeps a playback clock for each car sound and, when there is an audio system, copies the
 * settings to a real engine source. Play and Stop change only flags and the clock; OnFrame
 * advances that clock, and after the frame Mirror starts or stops the real voice to match.
 * NewAudioSource builds such a source under a common holder, while NewHighPassFilter just records
 * settings for Mirror to apply.
 */
#include "game/vehicle/VelkAudio.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"

namespace vantor {

void VelkSoundSource::Play() {
    playing = true;
    // Stays set until the next Mirror, which then calls Play on the engine source even if that is
    // already playing.
    started = true;
    elapsed = 0.0f;
}

void VelkSoundSource::Stop() {
    playing = false;
    elapsed = 0.0f;
}

void VelkSoundSource::OnEnable() {
    if (playOnEnable) Play();
}

void VelkSoundSource::OnFrame() {
    if (!playing) return;
    // Pitch scales the clock: at pitch 2 a clip of 1 s is over after 0.5 s, and a zero or negative
    // pitch holds it still.
    elapsed += Time::DeltaTime() * (pitch > 0.0f ? pitch : 0.0f);
    float length = clip ? clip->length : 0.0f;
    if (AudioSource* a = Audible(); a && a->clip) length = a->clip->Length();
    if (elapsed >= length) {
        // Subtracting keeps the overshoot: 1.02 s into a 1 s loop goes on from 0.02 s. A loop
        // without length takes neither branch and stays playing.
        if (loop && length > 0.0f) elapsed -= length;
        else if (!loop) Stop();
    }
}

AudioSource* VelkSoundSource::Audible() const { return audible.Get(); }

namespace {
AudioGroup GroupNamed(const std::string& name) {
    if (name == "Music") return AudioGroup::Music;
    if (name == "Car") return AudioGroup::Car;
    if (name == "Environment") return AudioGroup::Environment;
    if (name == "UI") return AudioGroup::UI;
    if (name == "Master") return AudioGroup::Master;
    return AudioGroup::Effect;
}
}  // namespace

// After the frame, when the car has set this frame's values: the engine source follows.
void VelkSoundSource::OnAfterFrame() { Mirror(); }

void VelkSoundSource::Mirror() {
    if (!audibleChecked) {
        // This block runs once, so mixerGroup has to be set before the first Mirror; a later
        // change does not move the voice to another group.
        audibleChecked = true;
        if (GetEngine().GetSystem<AudioSystem>()) audible = Owner().AddComponent<AudioSource>();
        if (audible) AudioUtility::SetAudioGroup(audible.Get(), GroupNamed(mixerGroup));
    }
    AudioSource* a = audible.Get();
    if (!a) return;
    if (clip != audibleClip) {
        audibleClip = clip;
        a->clip = clip ? SoundBank::Instance().Get(clip->name) : nullptr;
    }
    // The filter is added once and takes its values at that moment, so both have to be set by the
    // time Mirror first sees highPass.
    if (highPass && !filterAdded) {
        filterAdded = true;
        auto* f = Owner().AddComponent<AudioHighPassFilter>();
        f->cutoffFrequency = highPassFrequency;
        f->highpassResonanceQ = highPassResonance;
    }
    a->volume = volume;
    a->pitch = pitch > 0.01f ? pitch : 0.01f;
    a->loop = loop;
    a->minDistance = minDistance;
    a->maxDistance = maxDistance;
    a->dopplerLevel = dopplerLevel;
    if (!playing) {
        if (a->IsPlaying()) a->Stop();
    } else if (started) {
        a->Play();
    }
    // Cleared on the stopped path too, so a Play undone by Stop before this point leaves no start
    // pending.
    started = false;
}

VelkSoundSource* NewAudioSource(SceneObject& go, const std::string& audioName, float minDistance,
                                float maxDistance, float volume, AudioClipRef audioClip, bool loop,
                                bool playNow, bool destroyAfterFinished) {
    Engine& engine = go.GetEngine();
    Transform* holder = go.GetTransform().Find("All Audio Sources");
    if (!holder) {
        SceneObject* h = engine.CreateObject("All Audio Sources", &go.GetTransform());
        h->GetTransform().SetLocalPositionAndRotation(Vector3::zero, Math::Identity());
        holder = &h->GetTransform();
    }
    SceneObject* obj = engine.CreateObject(audioName, holder);
    obj->GetTransform().SetPositionAndRotation(go.GetTransform().Position(), go.GetTransform().Rotation());
    auto* s = obj->AddComponent<VelkSoundSource>();
    s->minDistance = minDistance;
    s->maxDistance = maxDistance;
    s->volume = volume;
    s->clip = std::move(audioClip);
    s->loop = loop;
    s->dopplerLevel = 0.5f;
    s->spatial = !(minDistance == 0.0f && maxDistance == 0.0f);
    if (playNow) {
        // With the flag set, each later enabling also starts the sound from the beginning.
        s->playOnEnable = true;
        s->Play();
    }
    if (destroyAfterFinished) {
        float length = s->clip ? s->clip->length : 0.0f;
        // Heard sounds live as long as their real clip.
        if (s->clip && engine.GetSystem<AudioSystem>())
            if (auto pcm = SoundBank::Instance().Get(s->clip->name)) length = pcm->Length();
        engine.Destroy(obj, length);
    }
    return s;
}

void NewHighPassFilter(VelkSoundSource* source, float freq, float level) {
    if (!source) return;
    source->highPass = true;
    source->highPassFrequency = freq;
    source->highPassResonance = level;
}

}  // namespace vantor
