#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/ui/Selectable.h"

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

// Sits on a button and plays the shared click when the button is clicked: it takes the
// click the pointer makes on the button's rect alongside the button (a button that cannot
// be pressed now swallows the click, and so no sound).
class ButtonClickSoundEffect : public UIBehaviour {
public:
    unsigned HandledEvents() const override { return EvClick; }
    void OnPointerClick(PointerEventData&) override { OnClick(); }
    void OnClick();
};

// The scene's interface sounds (the click and the popup whoosh from the sound bank) on a
// source of the interface's group, made once per scene: a scene that already has them
// keeps its own.
void EnsureInterfaceSounds(Engine& engine);

}  // namespace vantor
