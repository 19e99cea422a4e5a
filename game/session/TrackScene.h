#pragma once
// The track scene: the vehicle settings, the characters, both cameras and the main camera,
// the track screens and the level session on top. What `vantor --level N` starts.
#include <memory>
#include <string>

namespace vantor {

class Engine;
class TrackDataManager;
class Vantor;
class SessionBot;

struct TrackSceneOptions {
    int levelIndex = 0;  // 0-based
    bool autoplay = false;
    bool playToLose = false;
    bool sound = false;
};

struct TrackScene {
    Vantor* session = nullptr;
    SessionBot* bot = nullptr;
};

// The engine needs its PhysicsWorld (and Renderer, if any). False with a message.
bool BuildTrackScene(Engine& engine, std::shared_ptr<const TrackDataManager> tracks, const TrackSceneOptions& options,
                     TrackScene& out, std::string& error);

}  // namespace vantor
