#pragma once
// The game's command line, shared by every way of running it (the drive tool has its own).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace vantor {

struct AppOptions {
    bool headless = false;
    long frames = -1;  // -1: until quit
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> contentDir;  // else found next to the executable
    bool saveEveryFrame = false;  // test only (the crash-safety check)

    bool sandbox = false;   // the test ground, or with --level the keyboard on a track
    bool lineup = false;    // every car side by side
    int level = 0;          // 1-based track number; 0 = none asked for
    bool autopilot = false;
    bool autoplay = false;  // --autoplay: a bot plays the whole session of --level N
    bool lose = false;      // with --autoplay: the bot drives off the track at every attempt
    bool intro = false;
    bool trace = false;
    std::string car;        // empty: the mode's default car
    std::string screenshot;
    long screenshotFrame = -1;  // 1-based; -1 = the last frame
    long benchFrames = 0;
    bool startupTime = false;  // print when the first frame was drawn
    std::string quality = "default";  // render quality: low, default or high
    int windowWidth = 0, windowHeight = 0;  // --window WxH; 0: the default size

    bool uiGallery = false;  // --ui-gallery
    bool listScreens = false;  // with --ui-gallery: print the screen names
    std::string screen;      // with --ui-gallery: the screen to show
    std::string record;  // --record FILE: write the run's input to FILE
    std::string replay;  // --replay FILE: play the input of FILE
    bool characters = false;  // the eight characters dancing on the show platform
    bool onFoot = false;      // the on-foot test ground
    std::string character;    // with --on-foot: the character id (default the first)
    bool analyticsDump = false;  // print the recorded analytics events and exit
    bool debugPanel = false;     // open the debug panel at the start
    bool enterCar = false;    // with --on-foot: the character starts by the first car and gets in
    bool windowView = false;  // with --enter-car: once seated, look at the driver through the side window

    // The front end (plain `vantor`).
    float startupHold = 6.0f;     // --startup-hold S: the start-up loading screen's dark hold
    bool untilHome = false;       // --until-home: stop at the first interactive home frame
    std::string frontEndScreen;   // --front-end-screen NAME: open a screen (pictures, tests)
};

void PrintUsage(std::FILE* to);
// Fills options from argv. Returns -1 to go on, otherwise the exit status to end with
// (0 after --help, 2 for a bad command line, with the usage on stderr).
int ParseAppOptions(int argc, char** argv, AppOptions& options);
// Settles where content is read from (--content-dir, else next to the executable or in the
// install's data folder). Returns -1 to go on, else the exit status, with the reason on
// stderr: 2 for a --content-dir that holds no content, 1 when none is found.
int UseContentDir(const std::optional<std::filesystem::path>& dir, const char* program);

}  // namespace vantor
