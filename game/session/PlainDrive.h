#pragma once
// A plain drive of one track, without the level session: one car on the start platform, driven
// by the keyboard (or the HUD's controls in a window), by the autopilot on the level's line, or
// by the keys of a record. It keeps the drive's rules: back to the start after a wreck (the
// "wasted" interstitial first) or a finish, the finish celebration where someone watches, the
// level analytics, --trace's lines, and the end of a recorded or replayed run. The app opens
// the window and runs the frames; this is the scene it starts.
#include <memory>
#include <optional>
#include <string>

#include "game/session/RunTape.h"

namespace vantor {

class Engine;
class LevelRun;
class PlayScreens;
class VelkCamera;
struct LevelData;
class TrackDataManager;

struct PlainDriveOptions {
    int level = 0;        // 1-based track number (0 with a replay: the record's)
    std::string car;      // empty: car_1 (or the record's)
    bool autopilot = false;
    bool trace = false;
    bool intro = false;        // look at the first intro shot instead of driving
    bool sandbox = false;      // --sandbox with a track: the keyboard drives it
    bool headless = false;
    bool picture = false;      // a screenshot run (no HUD; the first intro shot unless a driver drives)
    bool timing = false;       // a benchmark run (no HUD)
    bool debugPanel = false;   // the debug panel open from the start
    std::string record, replay, version;
};

class PlainDrive {
public:
    PlainDrive();
    ~PlainDrive();
    PlainDrive(const PlainDrive&) = delete;
    PlainDrive& operator=(const PlainDrive&) = delete;

    // Reads the record (a replay names its track and car), finds the track and arms the
    // record or replay. On failure: the message and the exit status (1 for a bad level file,
    // 2 for the command).
    bool Prepare(const PlainDriveOptions& options, std::string& error, int& status);
    const LevelData& Data() const { return *data; }
    const PlainDriveOptions& Options() const { return o; }

    // Builds the drive into the engine (its PhysicsWorld in place), shown in a window or not.
    bool Build(Engine& engine, bool window, std::string& error);

    // After each frame (0-based): the drive's rules; may ask the engine to quit.
    void AfterFrame(long frame);
    // The run is over (frames run, the headless loop's wall seconds or < 0, whether the last
    // save reached the disk, the status so far): prints what it came to and returns the exit
    // status.
    int Finish(long frames, double headlessWall, bool saved, int status = 0);

    // The replay's own clock and end.
    bool Replaying() const { return tape.Replaying(); }
    bool ReplayDone() const { return tape.ReplayDone(); }
    float NextDt() const { return tape.NextDt(); }

    LevelRun* Run() const { return run.get(); }
    VelkCamera* Chase() const { return chase; }

private:
    void Restart();
    void TraceLine();

    PlainDriveOptions o;
    bool window = false;
    RunTape tape;
    std::shared_ptr<TrackDataManager> tracks;
    const LevelData* data = nullptr;
    Engine* engine = nullptr;
    std::unique_ptr<LevelRun> run;
    std::unique_ptr<PlayScreens> play;
    VelkCamera* chase = nullptr;
    bool keysDrive = false, deciding = false, oneDrive = false;
    double endedAt = -1.0;
    bool waitingForAd = false;
    double nextTrace = 0.0;
};

}  // namespace vantor
