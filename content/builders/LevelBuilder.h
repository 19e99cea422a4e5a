#pragma once
// Turns a level file's data into the level object: track pieces swept from our sample
// meshes (renderers and mesh colliders on layer "Track"), the start and finish platforms,
// trigger volumes, pillars, the sea or the sky's fall-out planes, sun and intro shots.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "game/session/LevelData.h"

namespace vantor {

class Engine;
class SceneObject;
class SplineMesh;
class SplineComputer;
class TrackLevel;
class TrackCommonData;
class Renderer;

struct BuiltLevel {
    SceneObject* root = nullptr;
    TrackLevel* level = nullptr;
    TrackCommonData* common = nullptr;
    SceneObject* finishVolume = nullptr;  // trigger box; its grandparent holds the LandingPlatform
    std::vector<SceneObject*> checkpoints;
    std::vector<SceneObject*> cameraVolumes;  // camera hint boxes, in the file's order
    std::vector<SceneObject*> slowdownVolumes;  // slow-down zones, in the file's order
    std::vector<SplineMesh*> sweeps;
    std::vector<SplineComputer*> splines;
    // Car start: the first car slot of the spawn marker, on the platform's top.
    Vec3 carStartPosition{0.0f};
    Quat carStartRotation{1, 0, 0, 0};
    size_t vertexCount = 0, triangleCount = 0;
};

// Names layers "Track", "Ground" and "Water" when nobody has yet.
void EnsureTrackLayers();

BuiltLevel BuildLevel(Engine& engine, const LevelData& data);

// Sky, fog and ambient colours of the level on a renderer.
void ApplyLevelLook(Renderer& renderer, const LevelData& data);

// The points a loop or a spiral piece is built from (also what the builder lays).
std::vector<LevelPoint> LoopPoints(const LoopShape& loop);

}  // namespace vantor
