/*
 * Holds the interface's click and popup sounds in one component that others reach through the
 * static current. EnsureInterfaceSounds must have run for the engine before a click can be heard;
 * with no handler, ButtonClickSoundEffect does nothing.
 */
#include "game/audio/OneShotUIAudioHandler.h"

#include "engine/time/Engine.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"

namespace vantor {

Ref<OneShotUIAudioHandler> OneShotUIAudioHandler::current;

void OneShotUIAudioHandler::OnCreate() { current = this; }

void OneShotUIAudioHandler::PlayButtonClick() {
    if (audioSource) audioSource->PlayOneShot(audioClipButtonClick);
}

void OneShotUIAudioHandler::PlayPopupShow() {
    if (audioSource) audioSource->PlayOneShot(audioClipPopupShop);
}

void EnsureInterfaceSounds(Engine& engine) {
    // A handler left from another engine does not count, so a new engine gets its own object, and
    // OnCreate makes the newest handler current.
    if (OneShotUIAudioHandler* h = OneShotUIAudioHandler::current.Get(); h && &h->GetEngine() == &engine) return;
    SceneObject* o = engine.CreateObject("InterfaceSounds");
    auto* source = o->AddComponent<AudioSource>();
    source->minDistance = source->maxDistance = 0.0f;  // heard the same wherever the camera is
    AudioUtility::SetAudioGroup(source, AudioGroup::UI);
    auto* handler = o->AddComponent<OneShotUIAudioHandler>();
    handler->audioSource = source;
    handler->audioClipButtonClick = SoundBank::Instance().Get("button_click");
    handler->audioClipPopupShop = SoundBank::Instance().Get("popup_whoosh");
}

void ButtonClickSoundEffect::OnClick() {
    if (OneShotUIAudioHandler* handler = OneShotUIAudioHandler::current.Get()) handler->PlayButtonClick();
}

}  // namespace vantor
