#pragma once
// Scene 1 as the home scene opens it: the level session on the level chosen on the map (or
// by the first session), with the loading overlay behind replays, level changes and the way
// home, and the first-run tutorial.
#include <functional>
#include <memory>
#include <string>

namespace vantor {

class Engine;
class TrackDataManager;
class Vantor;
class SessionBot;
class UITutorialController;

struct FrontEndTrackOptions {
    bool sound = false;
    // A bot plays the session through the player's controls (tests and demos).
    bool autoplay = false;
    // Run once the session exists (the app gives it its music player).
    std::function<void(Vantor&)> onSession;
};

struct FrontEndTrack {
    Vantor* session = nullptr;
    SessionBot* bot = nullptr;
    UITutorialController* tutorial = nullptr;
    int levelIndex = 0;
};

// Builds the track scene for LevelSelection::selectedLevelIndex (level 0 when none was
// picked). False with a message when the level cannot be played; the caller then goes home.
bool BuildFrontEndTrack(Engine& engine, std::shared_ptr<const TrackDataManager> tracks, const FrontEndTrackOptions& options,
                        FrontEndTrack& out, std::string& error);

// Back to the home scene behind the loading overlay.
void GoHomeBehindLoading();

}  // namespace vantor
