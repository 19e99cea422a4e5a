#pragma once
// Every sound of the game, synthesised in code when first needed (no recorded audio ships
// with the game). Effects are mono for 3D sources; loops repeat without a seam; each clip is
// made once, on first request or by the background thread, whichever comes first.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace vantor {

class SoundBank {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int musicTrackCount = 3;

    SoundBank();
    ~SoundBank();  // stops and joins the background synthesis
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The process-wide bank. Clips are made when first asked for, or ahead of time by
    // StartBackgroundSynthesis.
    static SoundBank& Instance();

    // A clip by name ("engine_on", "crash_2", "music_1", ...); null for an unknown name.
    // A clip not made yet is made now (or, when the background thread is making it, waited
    // for): only that one.
    std::shared_ptr<AudioClip> Get(std::string_view name);
    // The numbered variants of a family in order: "crash" gives crash_0, crash_1, ...
    std::vector<std::shared_ptr<AudioClip>> Variants(std::string_view family);
    // A music track by index (wraps around the track count), made now if need be.
    std::shared_ptr<AudioClip> MusicTrack(int index);
    // The track if it is made already, else null at once (a caller that polls per frame).
    std::shared_ptr<AudioClip> TryMusicTrack(int index);
    // Every name Get answers, music included.
    std::vector<std::string> Names() const;
    // Names of the clips meant to loop.
    static bool IsLoop(std::string_view name);

    // Makes every effect now (on this thread, apart from those the background made).
    void BuildEffects();
    // Makes every effect, then music track musicIndex, on a thread of its own, so the
    // first frame of a level does not wait a quarter of a second for sounds it may not
    // play yet. Once per bank; later calls do nothing.
    void StartBackgroundSynthesis(int musicIndex);
    // The same before the save says which music track comes next: the effects are made,
    // then the thread waits for StartBackgroundSynthesis(musicIndex) to name the track (the
    // first named track is the one made).
    void StartBackgroundSynthesis();
    static std::shared_ptr<AudioClip> BuildMusic(int index);
    // On: the background synthesis runs only on a processor nothing else wants (a level
    // session's start, whose first frame needs both cores); off: back to its usual place,
    // below the frames but sharing with them, so it is sure to finish. Either before or
    // after the thread starts.
    void SetYieldFully(bool on);

private:
    struct Slot;
    Slot* Find(std::string_view name);
    std::shared_ptr<AudioClip> Make(Slot& slot);

    std::map<std::string, std::unique_ptr<Slot>, std::less<>> slots;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::mutex musicMutex;
    std::condition_variable musicChosen;
    int musicTrack = -1;  // the track the background makes after the effects, once named
    bool yieldFully = false;  // under musicMutex, as is workerId
    long workerId = 0;        // the thread's id for the scheduler, once it runs
    void ApplyPriority();     // with musicMutex held
};

}  // namespace vantor
