#pragma once
#include "engine/scene/Component.h"

namespace vantor {

class SpawnPosition;
class Collider;

// The start platform: its spawn marker, its intro fly-through and its ground collider.
class StartLanding : public Component {
public:
    Ref<SpawnPosition> spawnPositions;
    // The level's intro fly-through component (on the intro object).
    Ref<SceneObject> levelIntro;
    // The platform's collider: gives the ground height and the surface cars are aligned on.
    Ref<Collider> mainCollider;
    // Top of the platform in world y (what the session seats characters on when there is
    // no collider to ask).
    float groundHeight = 0.0f;
};

}  // namespace vantor
