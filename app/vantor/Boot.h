#pragma once
// Start-up and shut-down of the game around the frame loop: the data directory and the
// store, the audio system and the sound bank, the scenes, and the signals that end a run.
#include <string>

#include "app/vantor/Options.h"

namespace vantor {

class Engine;

class Boot {
public:
    // Opens the store, adds the engine systems, registers and loads scene 0. False with a
    // message when the data directory cannot be used.
    static bool Start(Engine& engine, const AppOptions& options, std::string* error);
    // SIGINT or SIGTERM arrived: the run ends like a quit.
    static bool StopRequested();
    // Test only (--test-save-every-frame): the crash-safety check kills the game at random
    // moments and needs a save in flight most of the time.
    static void AfterFrame(Engine& engine, const AppOptions& options);
    // Starts the next music variant on a looping 2D source (a track is loading).
    static void StartTrackMusic(Engine& engine);
    // The run is over: the quit notification (which saves), then the store is closed.
    static void Shutdown(Engine& engine);
};

}  // namespace vantor
