#pragma once
#include "engine/scene/Component.h"

namespace vantor {

// Where the game is heard from: the audio system follows the most recently enabled listener
// (the main camera carries one).
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

// Cuts the low end of the source on the same object; cutoffFrequency in Hz. The filter is
// first order: resonance is kept for the authored value and does not change the sound.
class AudioHighPassFilter : public Component {
public:
    float cutoffFrequency = 5000.0f;
    float highpassResonanceQ = 1.0f;
    // Gain the filter leaves at the device's low-frequency reference (250 Hz).
    float LowFrequencyGain() const;
};

}  // namespace vantor
