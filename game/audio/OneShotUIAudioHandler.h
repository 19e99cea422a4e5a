#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace vantor {

// The shared interface sounds: the button click and the popup whoosh, played once over
// whatever the source is already playing.
class OneShotUIAudioHandler : public Component {
public:
    Ref<AudioSource> audioSource;
    std::shared_ptr<AudioClip> audioClipButtonClick;
    std::shared_ptr<AudioClip> audioClipPopupShop;

    // The handler created last (empty once it is destroyed).
    static Ref<OneShotUIAudioHandler> current;

    void OnCreate() override;
    void PlayButtonClick();
    void PlayPopupShow();
};

// Sits on a button and plays the shared click when the button is clicked. The UI toolkit
// calls OnClick from its pointer-click event once buttons exist.
class ButtonClickSoundEffect : public Component {
public:
    void OnClick();
};

}  // namespace vantor
