#include "game/vehicle/VelkAudio.h"

#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace vantor {

void VelkSoundSource::Play() {
    playing = true;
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
    elapsed += Time::DeltaTime() * (pitch > 0.0f ? pitch : 0.0f);
    float length = clip ? clip->length : 0.0f;
    if (elapsed >= length) {
        if (loop && length > 0.0f) elapsed -= length;
        else if (!loop) Stop();
    }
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
        s->playOnEnable = true;
        s->Play();
    }
    if (destroyAfterFinished) engine.Destroy(obj, s->clip ? s->clip->length : 0.0f);
    return s;
}

void NewHighPassFilter(VelkSoundSource* source, float freq, float level) {
    if (!source) return;
    source->highPass = true;
    source->highPassFrequency = freq;
    source->highPassResonance = level;
}

}  // namespace vantor
