#pragma once
// The track scene of the front end's road until the full level session takes over: the
// chosen level built from the level list with the player's car (the one last shown in the
// garage, in its own paint and wheels), the play screens, the reward of a win paid into the
// save, the tutorial on the first level of the first run, and the way back home.
#include <functional>
#include <memory>
#include <string>

namespace vantor {

class Engine;
class TrackDataManager;
class LevelRun;
class PlayScreens;
class UITutorialController;
class SceneObject;

struct TrackHostOptions {
    std::function<void()> goHome;                 // back to the home scene (behind the loading screen)
    std::function<void(int levelIndex)> goLevel;  // another level of the list (next level)
    std::function<void()> startMusic;
    bool window = true;  // the play screens and the chase camera
    bool autopilot = false;  // the autopilot drives once the player is in the car (tests)
};

struct TrackHost {
    LevelRun* run = nullptr;
    PlayScreens* play = nullptr;
    UITutorialController* tutorial = nullptr;
    int levelIndex = 0;
    std::string carId;
};

// The car the player drives: the owned car last shown in the garage, else the first selected.
std::string PlayerCarId();

// Builds scene 1 for level levelIndex (0-based). False with a message when it cannot be played.
bool BuildTrackHostScene(Engine& engine, const TrackDataManager& tracks, int levelIndex, const TrackHostOptions& options,
                         TrackHost& out, std::string& error);

// The tutorial overlay pointing at the carousel's choose button, the enter-car button and the
// driving controls of the track screens.
UITutorialController* BuildTutorialOverlay(Engine& engine, SceneObject* chooseButton, SceneObject* enterCarButton,
                                           SceneObject* gasPedal);

}  // namespace vantor
