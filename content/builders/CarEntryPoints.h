#pragma once
// What a built car needs for the character to get in: the driver's door on its hinge, the
// door sounds, the standing point beside the door and the points the limbs reach for (seat,
// steering wheel, door), all placed from the car's own interior points so they fit each body.
namespace vantor {

class CarInteractable;
class CarVisualKeeper;
class SceneObject;

// Adds the "Interaction" node as the fifth child of root (where the game looks for it) and
// the door panel under the car's "Door Hinge". Needs the keeper's interior points set.
CarInteractable* AttachCarEntryPoints(SceneObject& root, CarVisualKeeper& visuals);

}  // namespace vantor
