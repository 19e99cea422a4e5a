#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace vantor {

// Plays one clip out of a set on its source: a random one, or a chosen one by index.
class SFXClipVariant : public Component {
public:
    std::vector<std::shared_ptr<AudioClip>> audioClips;
    Ref<AudioSource> audioSource;
    std::shared_ptr<AudioClip> currentClip;

    void Play();
    void PlayDelayed(float duration);
    // The clip at index modulo the clip count.
    void Play(int index);

private:
    bool Pick(int index);
};

}  // namespace vantor
