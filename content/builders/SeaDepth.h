#pragma once
// What the level adds for its water and its mirrors: the depth of what stands in the sea
// (pillars, platform legs, towers) for the sea's shore foam, through the depth capture
// camera (cars and characters that fall in register with it too) or, on low quality, a
// fixed depth list of the standing things only; and the reflection probe with the level's
// sky, which the car paint and the sea mirror.
#include <vector>

#include "game/session/LevelData.h"

namespace vantor {

class Engine;
class SceneObject;

// The renderers under root that reach into the water at seaLevel (the sea's own excluded).
std::vector<SceneObject*> ObjectsStandingInSea(SceneObject& root, float seaLevel);

// Both under root; the depth part only on a sea level. Call before root is activated.
void AddSeaDepthAndReflection(Engine& engine, SceneObject& root, const LevelData& data);

}  // namespace vantor
