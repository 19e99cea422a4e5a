/*
 * Chooses a clip by wrapped index, puts it on the source and starts it at once or after a delay;
 * Pick refuses when clips or source are absent.
 */
#include "game/audio/SFXClipVariant.h"

#include "engine/math/Random.h"

namespace vantor {

bool SFXClipVariant::Pick(int index) {
    if (audioClips.empty() || !audioSource) return false;
    int n = static_cast<int>(audioClips.size());
    // The second modulo handles negatives: with 3 clips, -1 gives clip 2.
    currentClip = audioClips[((index % n) + n) % n];
    audioSource->clip = currentClip;
    return true;
}

void SFXClipVariant::Play() {
    if (audioClips.empty()) return;
    if (Pick(Random::Range(0, static_cast<int>(audioClips.size())))) audioSource->Play();
}

void SFXClipVariant::PlayDelayed(float duration) {
    if (audioClips.empty()) return;
    if (Pick(Random::Range(0, static_cast<int>(audioClips.size())))) audioSource->PlayDelayed(duration);
}

void SFXClipVariant::Play(int index) {
    if (Pick(index)) audioSource->Play();
}

}  // namespace vantor
