#pragma once
// Input records: every event the input layer applied, frame by frame with the time step each
// frame ran with, so that a run can be played again exactly. The file is JSON lines:
//   {"format":1, ...the game's own fields...}                      header (first line)
//   {"f":12,"dt":0.016666668,"e":[{"key":"W","down":true}]}        a frame and its events
//   {"f":13,"dt":0.016666668,"n":40}                               frames 13..52, no events
//   {"end":{...the game's own fields...}}                           last line
// Events: {"key":NAME,"down":BOOL}, {"touch":ID,"phase":NAME,"x":X,"y":Y}, {"pause":BOOL},
// {"pad":ID,"connected":BOOL}, {"pad":ID,"button":NAME,"down":BOOL},
// {"pad":ID,"axis":NAME,"value":V}, {"mouse":BOOL,"x":X,"y":Y}.
// Readers refuse what they do not know, naming the line and the problem; a newer kind of
// event comes with a new name here, a change of meaning with a new format number.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"

namespace vantor {

constexpr int kInputRecordFormat = 1;

nlohmann::json InputEventToJson(const InputEvent& event);
// False with the reason when the object is no event this game knows.
bool InputEventFromJson(const nlohmann::json& value, InputEvent& event, std::string& why);

class InputRecorder {
public:
    // Creates (or replaces) the file and writes the header: the game's fields plus "format".
    static std::unique_ptr<InputRecorder> Open(const std::filesystem::path& path, nlohmann::json header,
                                               std::string* error);
    ~InputRecorder();
    // One frame as it was applied; frames are numbered from 1 in the order they come.
    void Frame(float dt, const std::vector<InputEvent>& events);
    // Writes the end line and closes the file. False when the file could not be written.
    bool Close(const nlohmann::json& end, std::string* error);
    long Frames() const { return frames_; }

private:
    InputRecorder() = default;
    void FlushRun();

    std::ofstream out_;
    std::filesystem::path path_;
    long frames_ = 0;
    // An open run of frames with no events and one time step, written when it ends.
    long runStart_ = 0, runLength_ = 0;
    uint32_t runDtBits_ = 0;
    bool closed_ = false;
};

class InputReplay {
public:
    // Reads and checks the whole file first, so that a damaged record is refused before the
    // run starts. The error reads "FILE: line N: problem".
    static std::unique_ptr<InputReplay> Load(const std::filesystem::path& path, std::string* error);

    const nlohmann::json& Header() const { return header_; }
    const nlohmann::json& End() const { return end_; }
    long FrameCount() const { return total_; }
    // Frames handed out so far.
    long Position() const { return position_; }
    bool Done() const { return position_ >= total_; }
    // The time step the next frame must run with (0 when done).
    float NextDt() const;
    // Replaces events with the next frame's; the live events are dropped. dt is the step the
    // frame runs with: a frame run with another step than recorded is counted.
    void TakeFrame(float dt, std::vector<InputEvent>& events);
    long StepMismatches() const { return stepMismatches_; }

private:
    struct Run {
        long first = 0, count = 1;
        float dt = 0.0f;
        std::vector<InputEvent> events;
    };
    InputReplay() = default;
    const Run* RunAt(long frame) const;

    nlohmann::json header_, end_;
    std::vector<Run> runs_;
    long total_ = 0;
    long position_ = 0;
    size_t runIndex_ = 0;
    long stepMismatches_ = 0;
};

}  // namespace vantor
