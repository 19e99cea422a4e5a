#include "game/audio/OneShotUIAudioHandler.h"

namespace vantor {

Ref<OneShotUIAudioHandler> OneShotUIAudioHandler::current;

void OneShotUIAudioHandler::OnCreate() { current = this; }

void OneShotUIAudioHandler::PlayButtonClick() {
    if (audioSource) audioSource->PlayOneShot(audioClipButtonClick);
}

void OneShotUIAudioHandler::PlayPopupShow() {
    if (audioSource) audioSource->PlayOneShot(audioClipPopupShop);
}

void ButtonClickSoundEffect::OnClick() {
    if (OneShotUIAudioHandler* handler = OneShotUIAudioHandler::current.Get()) handler->PlayButtonClick();
}

}  // namespace vantor
