/*
 * Ties a drive's input to a file so that the same run can be played again. Prepare loads a replay
 * and writes its track and car into the caller's options, which Start then relies on to check the
 * track name, seed the random generator and install one frame filter on the input layer. Finish
 * closes the recording or compares how the run ended. The filter holds raw pointers into this
 * object, so the tape must stay in place while it is hooked.
 */
#include "game/session/RunTape.h"

#include <cstdio>
#include <random>

#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "game/session/LevelData.h"

namespace vantor {

using json = nlohmann::json;

bool RunTape::Prepare(RunTapeOptions& o, std::string& error) {
    if (o.replay.empty()) return true;
    std::string why;
    replay = InputReplay::Load(o.replay, &why);
    if (!replay) {
        error = "the record cannot be replayed: " + why;
        return false;
    }
    replayPath = o.replay;
    const json& h = replay->Header();
    // Dropping the replay makes Replaying() false again, and it leaves h dangling, so each refusal
    // has to return at once. The message is already built by then.
    auto refuse = [&](const std::string& what) {
        error = o.replay + ": " + what;
        replay.reset();
        return false;
    };
    if (!h.contains("version") || !h["version"].is_string()) return refuse("the header names no game version");
    if (h["version"].get<std::string>() != o.version)
        return refuse("recorded with version " + h["version"].get<std::string>() + ", this is version " + o.version);
    // Checked as long long before the cast to int below, so a huge number is refused instead of
    // wrapping into a valid track.
    if (!h.contains("level") || !h["level"].is_number_integer() || h["level"].get<long long>() < 1 ||
        h["level"].get<long long>() > 999)
        return refuse("the header names no track (\"level\")");
    if (!h.contains("car") || !h["car"].is_string() || h["car"].get<std::string>().empty())
        return refuse("the header names no car");
    if (!h.contains("seed") || !h["seed"].is_number_unsigned()) return refuse("the header has no \"seed\"");
    const int level = int(h["level"].get<long long>());
    const std::string car = h["car"].get<std::string>();
    // Level 0 and an empty car mean "not asked for" and accept whatever the record names; asking
    // for track 3 with a record of track 5 is refused.
    if (o.level > 0 && o.level != level)
        return refuse("recorded on track " + std::to_string(level) + ", not on track " + std::to_string(o.level));
    if (!o.car.empty() && o.car != car) return refuse("recorded with " + car + ", not with " + o.car);
    o.level = level;
    o.car = car;
    return true;
}

bool RunTape::Start(const RunTapeOptions& o, const LevelData& data, const std::string& carId, std::string& error) {
    uint32_t seed = 0;
    if (replay) {
        const json& h = replay->Header();
        if (h.contains("levelName") && h["levelName"].is_string() && h["levelName"].get<std::string>() != data.name) {
            error = replayPath + ": recorded on \"" + h["levelName"].get<std::string>() + "\", track " +
                    std::to_string(o.level) + " is \"" + data.name + "\" now";
            return false;
        }
        seed = uint32_t(h["seed"].get<unsigned long long>());
    } else if (!o.record.empty()) {
        seed = std::random_device{}();
    } else {
        return true;
    }
    // A replay's seed wins when both options are given, so the new record's header carries the
    // seed the run really used.
    Random::Seed(seed);
    if (!o.record.empty()) {
        json header = {{"game", "vantor"}, {"version", o.version}, {"level", o.level}, {"levelName", data.name},
                       {"car", carId},     {"seed", seed}};
        recorder = InputRecorder::Open(o.record, header, &error);
        if (!recorder) return false;
    }
    InputReplay* rp = replay.get();
    InputRecorder* rec = recorder.get();
    bool* quit = &liveQuit;
    // The live Esc is looked for before TakeFrame gets the event list, while it still holds the
    // real keyboard's events. The recorder comes last, so recording during a replay stores what
    // the replay passed on.
    Input::SetFrameFilter([rp, rec, quit](float dt, std::vector<InputEvent>& events) {
        if (rp) {
            for (const InputEvent& e : events)
                if (e == InputEvent::KeyEvent(Key::Escape, true)) *quit = true;
            rp->TakeFrame(dt, events);
        }
        if (rec) rec->Frame(dt, events);
    });
    return true;
}

RunTape::~RunTape() {
    // The filter would otherwise outlive the recorder and replay it points to.
    if (recorder || replay) Input::SetFrameFilter(nullptr);
}

int RunTape::Finish(const json& end, bool stoppedEarly) {
    int rc = 0;
    if (recorder) {
        std::string why;
        if (!recorder->Close(end, &why)) {
            std::fprintf(stderr, "vantor: %s\n", why.c_str());
            rc = 1;
        } else {
            std::printf("Recorded %ld frames\n", recorder->Frames());
        }
    }
    if (replay) {
        if (replay->StepMismatches() > 0) {
            std::printf("The replay ran %ld frames with other time steps than recorded\n", replay->StepMismatches());
            rc = 1;
        }
        // Stopping early skips the comparison and adds no failure of its own, even if the last
        // frame was played. A run that ended by itself with frames left, say at 80 of 100, has
        // diverged and returns 1.
        if (stoppedEarly || !replay->Done()) {
            if (!replay->Done() && !stoppedEarly) {
                std::printf("The replay ended at frame %ld of %ld, unlike the recording: recorded end %s\n",
                            replay->Position(), replay->FrameCount(), replay->End().dump().c_str());
                rc = 1;
            } else {
                std::printf("The replay stopped at frame %ld of %ld\n", replay->Position(), replay->FrameCount());
            }
        } else if (replay->End().empty()) {
            // A written script of keys, not a recording: there is no end to compare with.
            std::printf("The record names no end to compare with\n");
        } else if (end == replay->End()) {
            std::printf("The replay matches the recording\n");
        } else {
            std::printf("The replay differs from the recording: recorded end %s\n", replay->End().dump().c_str());
            rc = 1;
        }
    }
    std::fflush(stdout);
    return rc;
}

}  // namespace vantor
