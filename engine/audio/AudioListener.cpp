#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/time/Engine.h"

namespace vantor {

void AudioListener::OnEnable() {
    if (auto* s = GetEngine().GetSystem<AudioSystem>()) s->PushListener(this);
}

void AudioListener::OnDisable() {
    if (auto* s = GetEngine().GetSystem<AudioSystem>()) s->RemoveListener(this);
}

float AudioHighPassFilter::LowFrequencyGain() const {
    // A first-order high-pass at the cut-off, read at the 250 Hz reference of the device's
    // shelf filter.
    const float reference = 250.0f;
    float fc = std::max(cutoffFrequency, 1.0f);
    return std::clamp(reference / std::sqrt(reference * reference + fc * fc), 0.0f, 1.0f);
}

}  // namespace vantor
