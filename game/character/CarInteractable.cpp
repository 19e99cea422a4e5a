/*
 * Moves the car door in two phases. OpenDoor stores the hand and OnFrame then turns the door after
 * it until the flag is cleared; CloseDoor clears the flag and lets a tween take over. The closing
 * hand's target is always turned from one stored rest rotation, so repeated use does not add up.
 */
#include "game/character/CarInteractable.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"

namespace vantor {

namespace {
SceneObject* Door(SceneObject* pivot) {
    if (!pivot || pivot->GetTransform().ChildCount() == 0) return nullptr;
    return &pivot->GetTransform().GetChild(0)->Owner();
}
}  // namespace

void CarInteractable::TakeStartRotation() {
    if (startRotationTaken) return;
    CarIKPoints* ik = carIkPoints.Get();
    // Without a target the flag stays false, so a later OpenDoor or CloseDoor tries again.
    if (!ik || !ik->armLeft_CloseDoor_Target) return;
    ik_ArmLeft_CloseDoor_Target_StartRotation = ik->armLeft_CloseDoor_Target->GetTransform().LocalRotation();
    startRotationTaken = true;
}

void CarInteractable::OnStart() { TakeStartRotation(); }

void CarInteractable::OpenDoor(SceneObject* hand, bool flag) {
    isOpenningDoor = flag;
    if (!flag) return;
    TakeStartRotation();
    followHand = hand;
    doorAngle = 0.0f;
    ++openSounds;
    if (AudioSource* s = sfxOpenDoor.Get()) s->Play();
    // CloseDoor leaves this target turned, so each opening puts it back to rest.
    if (CarIKPoints* ik = carIkPoints.Get())
        if (SceneObject* t = ik->armLeft_CloseDoor_Target.Get()) t->GetTransform().SetLocalRotation(ik_ArmLeft_CloseDoor_Target_StartRotation);
}

void CarInteractable::OnFrame() {
    if (!isOpenningDoor) return;
    SceneObject* pivot = doorPivot.Get();
    SceneObject* hand = followHand.Get();
    SceneObject* door = Door(pivot);
    if (!pivot || !hand || !door) return;
    const Vec3 h = pivot->GetTransform().InverseTransformPoint(hand->GetTransform().Position());
    // Angle of the hand about the hinge in the pivot's space, zero along -z: h (0, 0, -1) gives 0
    // degrees, h (-1, 0, -1) gives 45.
    const float wanted = std::atan2(-h.x, -h.z) * Math::Rad2Deg;
    // At 60 frames a second the factor is 0.5, so half of the remaining angle is covered per
    // frame.
    doorAngle = Math::Lerp(doorAngle, wanted, GetEngine().GetTime().deltaTime * 30.0f);
    door->GetTransform().SetLocalEulerAngles(Vec3(0.0f, doorAngle, 0.0f));
}

void CarInteractable::CloseDoor() {
    // Cleared first, otherwise OnFrame would keep overwriting the rotation the tween sets.
    isOpenningDoor = false;
    if (SceneObject* door = Door(doorPivot.Get())) {
        Transform& t = door->GetTransform();
        Ref<CarInteractable> self(this);
        Tweens::LocalRotate(t, Math::Identity(), 0.42f).SetEase(Ease::OutQuad).OnComplete([self] {
            // The closing sound waits for the end of the swing, and the Ref is checked because the
            // component may be gone by then.
            if (CarInteractable* c = self.Get()) {
                c->doorAngle = 0.0f;
                ++c->closeSounds;
                if (AudioSource* s = c->sfxCloseDoor.Get()) s->Play();
            }
        });
    }
    CarIKPoints* ik = carIkPoints.Get();
    SceneObject* target = ik ? ik->armLeft_CloseDoor_Target.Get() : nullptr;
    if (!target) return;
    TakeStartRotation();
    Transform& t = target->GetTransform();
    // A turn about the node's right axis as it is now, in world space, put in front of the
    // rest rotation: the hand pulls the door towards the body.
    const Quat pull = Math::AngleAxis(90.0f, t.Right());
    Tweens::LocalRotate(t, pull * ik_ArmLeft_CloseDoor_Target_StartRotation, 0.3f);
}

}  // namespace vantor
