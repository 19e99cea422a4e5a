#pragma once
// A car's side of getting in: the standing point at the driver's door, the door on its
// hinge (it follows the character's hand while it opens), the door sounds and the points
// in the car the character's limbs reach for.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class AudioSource;

// Targets and hints of the limb IK in the car: seat, steering wheel, door.
class CarIKPoints : public Component {
public:
    Ref<SceneObject> hip_Target;
    Ref<SceneObject> armLeft_Target, armRight_Target;
    Ref<SceneObject> armLeft_Hint, armRight_Hint;
    Ref<SceneObject> armLeft_CloseDoor_Target, armLeft_CloseDoor_Hint;
    Ref<SceneObject> spine_CloseDoor_Target;
};

class CarInteractable : public Component {
public:
    // Where the walk to the door ends; its forward is the facing there.
    Ref<SceneObject> interactTransformation;
    // The hinge; its first child is the door, turned about the hinge's vertical axis. May be
    // absent: a car without an opening door.
    Ref<SceneObject> doorPivot;
    Ref<AudioSource> sfxOpenDoor, sfxCloseDoor;
    Ref<CarIKPoints> carIkPoints;
    Quat ik_ArmLeft_CloseDoor_Target_StartRotation{1, 0, 0, 0};
    bool isOpenningDoor = false;

    void OnStart() override;
    void OnFrame() override;
    // flag true: the door follows hand from now on (angle counted from shut); false: it
    // stays where it is.
    void OpenDoor(SceneObject* hand, bool flag);
    // Swings the door shut and turns the closing hand's target with it.
    void CloseDoor();
    void OnEnterCarStart() {}
    void OnExitCarEnd() {}

    // The door's current opening angle in degrees (0: shut).
    float DoorAngle() const { return doorAngle; }
    // Sounds started so far (tests follow the sequence by them).
    int openSounds = 0, closeSounds = 0;

private:
    Ref<SceneObject> followHand;
    float doorAngle = 0.0f;
    bool startRotationTaken = false;
    void TakeStartRotation();
};

}  // namespace vantor
