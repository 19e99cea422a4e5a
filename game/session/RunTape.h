#pragma once
// `--record FILE` and `--replay FILE` for a drive of a track: the header that names the run,
// the seed, the filter that writes or feeds the input layer's events, and the end of the run
// (written when recording, compared when replaying).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/InputRecord.h"

namespace vantor {

struct LevelData;

// What a taped run is asked for on the command line.
struct RunTapeOptions {
    int level = 0;        // 1-based track number; 0: the record's
    std::string car;      // empty: the record's (or the default car)
    std::string record;   // write the run's input here
    std::string replay;   // play the input of this record
    std::string version;  // the game's version, written into a record and checked on replay
};

class RunTape {
public:
    // Reads --replay before the track is chosen: a run with no --level or --car takes the
    // record's. False with a message for a refused record (bad file, another version, another
    // level or car than asked for).
    bool Prepare(RunTapeOptions& options, std::string& error);
    // The track is known: checks it against the record, seeds the shared random generator,
    // opens --record and hooks both into the input layer. False with a message.
    bool Start(const RunTapeOptions& options, const LevelData& data, const std::string& carId, std::string& error);
    ~RunTape();

    bool Recording() const { return recorder != nullptr; }
    bool Replaying() const { return replay != nullptr; }
    // Every recorded frame has been played.
    bool ReplayDone() const { return replay && replay->Done(); }
    // The time step of the next frame of the replay.
    float NextDt() const { return replay ? replay->NextDt() : 0.0f; }
    // Esc pressed at the real keyboard while a replay plays (its own keys come from the file).
    bool LiveQuit() const { return liveQuit; }

    // The run is over; end is what the run came to. Writes the record's end line, or compares
    // with the recorded one and prints the verdict. Returns the exit status it asks for.
    int Finish(const nlohmann::json& end, bool stoppedEarly);

private:
    std::unique_ptr<InputRecorder> recorder;
    std::unique_ptr<InputReplay> replay;
    std::string replayPath;
    bool liveQuit = false;
};

}  // namespace vantor
