#pragma once
// Every sound of the game, synthesised in code when first needed (no recorded audio ships
// with the game). Effects are mono for 3D sources; loops repeat without a seam; the music
// tracks are built one at a time, on first request.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace vantor {

class SoundBank {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int musicTrackCount = 3;

    // The process-wide bank (effects are made on the first call).
    static SoundBank& Instance();

    // A clip by name ("engine_on", "crash_2", "music_1", ...); null for an unknown name.
    std::shared_ptr<AudioClip> Get(std::string_view name);
    // The numbered variants of a family in order: "crash" gives crash_0, crash_1, ...
    std::vector<std::shared_ptr<AudioClip>> Variants(std::string_view family);
    // A music track by index (wraps around the track count).
    std::shared_ptr<AudioClip> MusicTrack(int index);
    // Every name Get answers, music included.
    std::vector<std::string> Names() const;
    // Names of the clips meant to loop.
    static bool IsLoop(std::string_view name);

    // Builds the effects now (start-up), or a fresh bank for measuring.
    void BuildEffects();
    static std::shared_ptr<AudioClip> BuildMusic(int index);

private:
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    bool effectsBuilt = false;
};

}  // namespace vantor
