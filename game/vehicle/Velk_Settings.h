#pragma once
// The vehicle subsystem's shared settings asset. One instance serves every car; the
// defaults here are the settings type's own, and content may replace them
// (LoadVelkSettings in the car content builder).
#include <memory>
#include <string>
#include <vector>

#include "game/vehicle/VelkAudio.h"
#include "game/vehicle/VelkSkidmarks.h"

namespace vantor {

class Velk_Settings {
public:
    static Velk_Settings& Instance();
    // Back to the type's defaults with a fresh skid-mark builder (tests, content reload).
    static void ResetToDefaults();

    float maxAngularVelocity = 6.0f;
    bool useAutomaticGear = true;
    bool autoReset = true;

    // Template names of the spark effects; empty = none.
    std::string contactSparkVFX;
    std::string slidingSparkVFX;

    std::vector<AudioClipRef> gearShiftingClips;
    std::vector<AudioClipRef> crashClips;
    AudioClipRef reversingClip;
    AudioClipRef windClip;
    AudioClipRef brakeClip;
    AudioClipRef NOSClip;
    AudioClipRef NOSClipTwo;
    AudioClipRef NOSStartClip;
    AudioClipRef turboClip;
    std::vector<AudioClipRef> blowoutClip;

    float maxGearShiftingSoundVolume = 0.25f;
    float maxCrashSoundVolume = 1.0f;
    float maxWindSoundVolume = 0.1f;
    float maxBrakeSoundVolume = 0.1f;

    bool dontUseSkidmarks = false;
    bool dontUseAnyParticleEffects = false;
    bool useSharedAudioSources = false;

    std::shared_ptr<VelkSkidmarks> skidmarks = std::make_shared<VelkSkidmarks>();
};

}  // namespace vantor
