#pragma once
#include "engine/scene/Component.h"

namespace vantor {

// A car's side of getting in: the standing point at the driver's door. The door, its sounds
// and the car's IK points come with the car entry.
class CarInteractable : public Component {
public:
    // Where the walk to the door ends; its forward is the facing there.
    Ref<SceneObject> interactTransformation;
};

}  // namespace vantor
