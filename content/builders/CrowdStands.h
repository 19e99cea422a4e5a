#pragma once
// The spectator stands round the far half of the finish platform.
#include "engine/time/Engine.h"
#include "game/session/LevelData.h"

namespace vantor {

// Tiered stands with their crowd behind the finish ring, facing the run-in, as children of
// the platform (at its centre). Scenery only: no colliders.
SceneObject* BuildCrowdStands(Engine& engine, const LevelData& level, SceneObject& platform);

}  // namespace vantor
