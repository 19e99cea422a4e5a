/*
 * Takes the character through a car ride as a chain of callbacks. Trigger volumes fill
 * carInteractables; EnterCar picks a car and starts a walk, whose end starts the climb-in clip and
 * stores the pose relative to the car. From then on OnAfterFrame holds the character to the car
 * while isAttachedToCar is set. The clip's events move the door, and the last one leads to
 * FinishEnterCar, which sets seated. The ride ends through ExitCar, which throws the ragdoll, or
 * through LeaveCar, whose clip ends in HandleExitCarDone.
 */
#include "game/character/CarInteractor.h"

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/audio/AudioSource.h"
#include "game/cameras/TPSCamera.h"
#include "game/cameras/VelkCamera.h"
#include "game/character/AnimationEventReceiver.h"
#include "game/character/CarInteractable.h"
#include "game/character/IKConstraints.h"
#include "game/character/IKDriver.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"
#include "game/character/TPSStaticSkinnedRenderer.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/VectorExtension.h"
#include "game/session/CharacterVolumeEnterCar.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

namespace {
// The controller is looked up on the interactable's direct parent only; with no parent the result
// is null and the approach does not start.
Velk_CarController* CarOf(CarInteractable& car) {
    Transform* parent = car.GetTransform().Parent();
    return parent ? parent->Owner().GetComponent<Velk_CarController>() : nullptr;
}
}  // namespace

void CarInteractor::OnStart() {
    if (!characterController) characterController = GetComponent<CharacterCapsule>();
    if (!tpsController) tpsController = GetComponent<TPSController>();
    characterTransform = &Owner();
    if (Animator* a = animator.Get()) {
        Skeleton* s = a->skeleton ? a->skeleton.Get() : a->GetComponent<Skeleton>();
        if (Transform* hand = s ? s->Bone(HumanBone::LeftHand) : nullptr) openDoorHand = &hand->Owner();
        if (!animationEventReceiver) animationEventReceiver = a->GetComponent<AnimationEventReceiver>();
        if (!animationEventReceiver) animationEventReceiver = a->Owner().AddComponent<AnimationEventReceiver>();
    }
    // bound keeps a repeated start from assigning the callbacks again. Each callback holds a Ref
    // rather than a bare pointer, so an event that comes after this component is gone does
    // nothing.
    if (AnimationEventReceiver* r = animationEventReceiver.Get(); r && !bound) {
        Ref<CarInteractor> self(this);
        r->OnOpenDoor = [self](int v) {
            if (CarInteractor* c = self.Get()) c->HandleOpenDoor(v);
        };
        r->OnCloseDoor = [self] {
            if (CarInteractor* c = self.Get()) c->HandleCloseDoor();
        };
        r->OnEnterCarDone = [self] {
            if (CarInteractor* c = self.Get()) c->HandleEnterCarDone();
        };
        r->OnExitCarDone = [self] {
            if (CarInteractor* c = self.Get()) c->HandleExitCarDone();
        };
        bound = true;
    }
}

void CarInteractor::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("EnterCar")) return;
    auto* volume = other.Owner().GetComponent<CharacterVolumeEnterCar>();
    CarInteractable* car = volume ? volume->carInteractable.Get() : nullptr;
    if (!car) return;
    // Each volume entered adds its own entry and each one left removes a single entry, so a car
    // with two overlapping volumes stays listed until both are left.
    carInteractables.emplace_back(car);
    if (OnTriggerEnterCar) OnTriggerEnterCar(true);
}

void CarInteractor::OnTriggerLeave(Collider& other) {
    if (!other.Owner().CompareTag("EnterCar")) return;
    auto* volume = other.Owner().GetComponent<CharacterVolumeEnterCar>();
    CarInteractable* car = volume ? volume->carInteractable.Get() : nullptr;
    if (!car) return;
    for (auto it = carInteractables.begin(); it != carInteractables.end(); ++it)
        if (it->Get() == car) {
            carInteractables.erase(it);
            break;
        }
    if (OnTriggerEnterCar) OnTriggerEnterCar(false);
}

CarInteractable* CarInteractor::FirstInteractable() const {
    // Entries whose car no longer exists are passed over, not removed.
    for (auto& r : carInteractables)
        if (CarInteractable* c = r.Get()) return c;
    return nullptr;
}

void CarInteractor::SetIKTargets(CarInteractable& car) {
    IKDriver* driver = ikDriver.Get();
    CarIKPoints* p = car.carIkPoints.Get();
    if (!driver || !p) return;
    if (TransformConstraint* c = driver->hipConstraint.Get()) c->target = p->hip_Target;
    if (TwoBoneIKConstraint* c = driver->leftArmConstraint.Get()) {
        c->target = p->armLeft_Target;
        c->hint = p->armLeft_Hint;
    }
    if (TwoBoneIKConstraint* c = driver->rightArmConstraint.Get()) {
        c->target = p->armRight_Target;
        c->hint = p->armRight_Hint;
    }
    if (TransformConstraint* c = driver->spineCloseDoorConstraint.Get()) c->target = p->spine_CloseDoor_Target;
    if (TwoBoneIKConstraint* c = driver->leftArmCloseDoorConstraint.Get()) {
        c->target = p->armLeft_CloseDoor_Target;
        c->hint = p->armLeft_CloseDoor_Hint;
    }
    // Enabled last, when the targets are in place; without a driver or IK points the function has
    // already returned and changed nothing.
    driver->SetEnabled(true);
}

void CarInteractor::EnterCar() {
    CarInteractable* car = FirstInteractable();
    if (!car) return;
    currentCarInteractable = car;
    SetIKTargets(*car);
    // The flag keeps a second press from starting another walk over the running one.
    if (!isEnteringVehicle) StartApproach();
}

// Builds the route from the body mesh's bounds, read in the car's local space. Outer corners lie
// 0.75 outside the box and are walked through; inner points lie 0.1 inside it and only serve to
// tell which side p is on. Without a body mesh the route is just the door point.
std::vector<Vec3> CarInteractor::ApproachPoints(const CarInteractable& car, const Velk_CarController& controller, const Vec3& p) {
    std::vector<Vec3> points;
    const Transform& ct = controller.GetTransform();
    auto* visuals = controller.GetComponent<CarVisualKeeper>();
    MeshRenderer* body = visuals && !visuals->mainRenderers.empty() ? visuals->mainRenderers.front().Get() : nullptr;
    if (body && body->mesh) {
        const Bounds& b = body->mesh->GetBounds();
        const float xLeft = b.center.x - b.extents.x, xRight = b.center.x + b.extents.x;
        const float zRear = b.center.z - b.extents.z, zFront = b.center.z + b.extents.z;
        auto world = [&](float x, float z) { return VectorExtension::SetY(ct.TransformPoint(Vec3(x, 0.0f, z)), p.y); };
        const Vec3 rearLeft = world(xLeft - 0.75f, zRear - 0.75f), frontLeft = world(xLeft - 0.75f, zFront + 0.75f);
        const Vec3 frontRight = world(xRight + 0.75f, zFront + 0.75f), rearRight = world(xRight + 0.75f, zRear - 0.75f);
        const Vec3 innerRearLeft = world(xLeft + 0.1f, zRear + 0.1f), innerFrontLeft = world(xLeft + 0.1f, zFront - 0.1f);
        const Vec3 r = ct.Right(), f = ct.Forward();
        // Positive when p lies to the left of the car's left edge. For an unturned car at the
        // origin with xLeft -1, the inner line is at x -0.9; p at x -2 gives 1.1, so no corner is
        // needed.
        if (Math::Dot(r, (innerRearLeft + innerFrontLeft) * 0.5f - p) > 0.0f) {
            // Already on the door's side.
        } else if (Math::Dot(f, innerRearLeft - p) > 0.0f) {
            // Behind the rear line one corner is enough: with zRear -2 the inner line is at z
            // -1.9, and p at z -4 gives 2.1.
            points.push_back(rearLeft);
        } else if (Math::Dot(f, innerFrontLeft - p) < 0.0f) {
            // Ahead of the front line, the mirrored case.
            points.push_back(frontLeft);
        } else if (Math::Distance(p, frontRight) < Math::Distance(p, rearRight)) {
            // What remains is p alongside the car and not on its left, so the walk goes round the
            // nearer end and needs both corners of it, right one first.
            points.push_back(frontRight);
            points.push_back(frontLeft);
        } else {
            points.push_back(rearRight);
            points.push_back(rearLeft);
        }
    }
    if (const SceneObject* door = car.interactTransformation.Get()) points.push_back(door->GetTransform().Position());
    return points;
}

void CarInteractor::StartApproach() {
    CarInteractable* car = currentCarInteractable.Get();
    if (!car) return;
    carController = CarOf(*car);
    Velk_CarController* controller = carController.Get();
    TPSController* tps = tpsController.Get();
    // Checked before anything is switched off, so an approach that cannot start leaves the
    // character under control.
    if (!controller || !tps || !car->interactTransformation) return;
    // Controller, input and capsule collisions go off together for the walk and the ride;
    // HandleExitCarDone turns all three on again.
    tps->SetEnabled(false);
    if (TPSInput* in = tps->input.Get()) in->SetEnabled(false);
    if (CharacterCapsule* capsule = characterController.Get()) capsule->detectCollisions = false;
    isEnteringVehicle = true;
    std::vector<Vec3> points = ApproachPoints(*car, *controller, GetTransform().Position());
    const Vec3 facing = car->interactTransformation->GetTransform().Forward();
    Ref<CarInteractor> self(this);
    Ref<CarInteractable> target(car);
    tps->MovePath(points, facing, [self, target] {
        CarInteractor* c = self.Get();
        if (!c) return;
        // Listeners hear of the entry after the walk but before the climb-in starts and the pose
        // is stored.
        if (c->OnEnterCar) c->OnEnterCar(c, c->carController.Get());
        c->StartEnterAnimation();
    });
}

void CarInteractor::StartEnterAnimation() {
    Velk_CarController* car = carController.Get();
    if (!car) return;
    if (CarInteractable* ci = currentCarInteractable.Get()) ci->OnEnterCarStart();
    if (Animator* a = animator.Get()) a->SetTrigger("EnterCar");
    carTransform = &car->Owner();
    const Transform& ct = car->GetTransform();
    const Transform& me = GetTransform();
    // The offset is turned into the car's frame so that it stays valid as the car drives and
    // turns. With an unturned car at (10, 0, 5) and the character at (8, 0, 5) it is (-2, 0, 0);
    // when the car reaches (20, 0, 5), OnAfterFrame puts the character at (18, 0, 5).
    relativePositionToCar = Math::Inverse(ct.Rotation()) * (me.Position() - ct.Position());
    relativeRotationToCar = Math::Inverse(ct.Rotation()) * me.Rotation();
    isAttachedToCar = true;
    // Attached but not yet seated: IsSeated stays false until FinishEnterCar, so LeaveCar is
    // refused during the climb-in.
    seated = false;
    thrown = false;
    eventLog.clear();
}

void CarInteractor::OnAfterFrame() {
    if (isAttachedToCar)
        if (SceneObject* car = carTransform.Get()) {
            const Transform& ct = car->GetTransform();
            GetTransform().SetPositionAndRotation(ct.Rotation() * relativePositionToCar + ct.Position(),
                                                  ct.Rotation() * relativeRotationToCar);
        }
    if (enterDonePending) {
        // The driver's own turn this frame may come after this one, so it is run here to finish
        // the limbs before FinishEnterCar disables it.
        if (IKDriver* d = ikDriver.Get(); d && d->Enabled()) d->OnAfterFrame();
        FinishEnterCar();
    }
}

void CarInteractor::HandleOpenDoor(int value) {
    eventLog.push_back("OpenDoor" + std::to_string(value));
    CarInteractable* car = currentCarInteractable.Get();
    if (!car) return;
    // Value 0 makes the door follow the hand, any other value stops it where it is.
    car->OpenDoor(openDoorHand.Get(), value == 0);
}

void CarInteractor::HandleCloseDoor() {
    eventLog.push_back("CloseDoor");
    if (CarInteractable* car = currentCarInteractable.Get()) car->CloseDoor();
}

void CarInteractor::HandleEnterCarDone() {
    eventLog.push_back("EnterCarDone");
    // The event comes while the clip poses the body; the hand-over waits for the end of the
    // frame so that the pose kept in the seat is the one the limb IK finished.
    enterDonePending = true;
}

void CarInteractor::FinishEnterCar() {
    // Cleared at once so that the hand-over runs a single time per event.
    enterDonePending = false;
    Velk_CarController* car = carController.Get();
    if (car) {
        // The car and its wheels are enabled, and the body is unfrozen and woken, before the
        // engine control is turned on.
        car->SetEnabled(true);
        for (auto& w : car->allWheelColliders)
            if (Velk_WheelCollider* wc = w.Get()) wc->SetEnabled(true);
        if (RigidBody* body = car->rigid.Get()) {
            body->constraints = BodyFreeze::None;
            body->WakeUp();
        }
        car->EnableEngineControl();
    }
    if (Animator* a = animator.Get()) a->SetEnabled(false);
    if (IKDriver* d = ikDriver.Get()) d->SetEnabled(false);
    // Comes after the animator and the IK are off, so neither changes the pose any more.
    if (TPSStaticSkinnedRenderer* s = staticSkinnedRenderer.Get()) s->SetActive(true, true);
    seated = true;
}

void CarInteractor::ExitCar() {
    Velk_CarController* car = carController.Get();
    // The speed is compared with its sign, so a reversing car never qualifies, and at exactly the
    // threshold the character stays in.
    if (!car || !isAttachedToCar || car->speed <= exitCarSpeedThreshold) return;
    car->DisableEngineControl();
    if (TPSStaticSkinnedRenderer* s = staticSkinnedRenderer.Get()) s->SetActive(false, false);
    isAttachedToCar = false;
    seated = false;
    thrown = true;
    if (Animator* a = animator.Get()) {
        a->SetEnabled(true);
        a->Play("Fall");
    }
    TPSController* tps = tpsController.Get();
    if (tps) tps->SetEnabled(true);
    const Transform& ct = car->GetTransform();
    Skeleton* skeleton = nullptr;
    if (Animator* a = animator.Get()) skeleton = a->skeleton ? a->skeleton.Get() : a->GetComponent<Skeleton>();
    // The root is brought to the body before the ragdoll starts: half a unit below the hips along
    // the car's own down. Hips at height 1.2 in an upright car put the root at 0.7.
    if (Transform* hips = skeleton ? skeleton->Bone(HumanBone::Hips) : nullptr)
        GetTransform().SetPosition(hips->Position() + (ct.Rotation() * Vector3::down) * 0.5f);
    if (tps) tps->ForceActiveRagdoll();
    const Vec3 carVelocity = car->rigid ? car->rigid->Velocity() : Vec3(0.0f);
    if (VelkCamera* chase = CameraHandleManager::velkCamera.Get()) chase->Owner().SetActive(false);
    if (TPSCamera* onFoot = CameraHandleManager::tpsCamera.Get()) {
        onFoot->Owner().SetActive(true);
        // The on-foot camera starts from the car's velocity; a car without a rigid body counts as
        // standing still.
        onFoot->Blend(carVelocity, 1.5f);
    }
    // The sequence gets a Ref and not the pointer, because the car may be gone when it resumes.
    StartSequence(ThrowAfterFrame(Ref<Velk_CarController>(car)));
}

Sequence CarInteractor::ThrowAfterFrame(Ref<Velk_CarController> carRef) {
    // ForceActiveRagdoll was called in the frame before; the push is applied one frame later, with
    // the car's velocity read afresh after the wait.
    co_await NextFrame();
    Velk_CarController* car = carRef.Get();
    RagdollController* ragdoll = tpsController ? tpsController->ragdollController.Get() : nullptr;
    if (!car || !ragdoll) co_return;
    const Vec3 v = car->rigid ? car->rigid->Velocity() : Vec3(0.0f);
    const Vec3 left = car->GetTransform().Rotation() * Vector3::left;
    // For an unturned car at velocity (0, 0, 22) and the default values this is (-5, 0, 22): full
    // car speed plus a push to the left, the door's side.
    ragdoll->ApplyVelocity(v * exitCarVelocityShare + left * exitCarSidePush);
    // The body leaves through the car's own shell; for a moment the two do not meet.
    PhysicsWorld* world = GetEngine().GetSystem<PhysicsWorld>();
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    if (!world || !visuals) co_return;
    // Copies, so that the pass after the wait covers the same pairs as the first even if the
    // source lists change. Each Ref is tested again there, since colliders can vanish meanwhile.
    std::vector<Ref<Collider>> carColliders = visuals->meshColliders, bodyColliders = ragdoll->colliders;
    auto ignore = [&](bool flag) {
        for (auto& a : carColliders)
            for (auto& b : bodyColliders)
                if (a && b) world->IgnoreCollision(a.Get(), b.Get(), flag);
    };
    ignore(true);
    co_await WaitSeconds(0.25f);
    // Has to follow the first pass, or the body and this car would go on passing through each
    // other.
    ignore(false);
}

void CarInteractor::LeaveCar() {
    Velk_CarController* car = carController.Get();
    // Here the size of the speed counts, so a car rolling back at -3 can be left while one at 6
    // cannot.
    if (!car || !IsSeated() || std::fabs(car->speed) > leaveCarSpeedThreshold) return;
    car->DisableEngineControl();
    // Takes away the last bit of roll, so the car does not creep on while the exit clip plays.
    if (RigidBody* body = car->rigid.Get()) body->SetVelocity(Vec3(0.0f));
    if (TPSStaticSkinnedRenderer* s = staticSkinnedRenderer.Get()) s->SetActive(false, false);
    // Only seated is cleared. isAttachedToCar stays set, so OnAfterFrame goes on holding the
    // character to the car until HandleExitCarDone.
    seated = false;
    // Needed again because FinishEnterCar disabled the driver; setting the targets also enables
    // it.
    if (CarInteractable* ci = currentCarInteractable.Get()) SetIKTargets(*ci);
    if (Animator* a = animator.Get()) {
        a->SetEnabled(true);
        a->Play("ExitCar");
    }
    // No hand leads the door out: it swings open on its own and shuts behind the character.
    CarInteractable* ci = currentCarInteractable.Get();
    SceneObject* pivot = ci ? ci->doorPivot.Get() : nullptr;
    if (pivot && pivot->GetTransform().ChildCount() > 0) {
        Transform& door = *pivot->GetTransform().GetChild(0);
        // The tween turns the door itself, with isOpenningDoor untouched; CloseDoor later brings
        // it back from 55 degrees to shut.
        Tweens::LocalRotate(door, Math::Euler(0.0f, 55.0f, 0.0f), 0.4f);
        if (ci->sfxOpenDoor) ci->sfxOpenDoor->Play();
    }
}

// Sets the seated state directly, with no walk or clip. It leaves carTransform and the relative
// pose alone, so it relies on those stored by an earlier entry.
void CarInteractor::RestoreEnterCarState() {
    isAttachedToCar = true;
    seated = true;
    thrown = false;
    if (TPSController* tps = tpsController.Get()) {
        tps->SetEnabled(false);
        if (TPSInput* in = tps->input.Get()) in->SetEnabled(false);
    }
    if (CharacterCapsule* capsule = characterController.Get()) capsule->detectCollisions = false;
    // The second argument is false here, unlike in FinishEnterCar, as the copy from the entry is
    // used again.
    if (TPSStaticSkinnedRenderer* s = staticSkinnedRenderer.Get()) s->SetActive(true, false);
    if (Animator* a = animator.Get()) a->SetEnabled(false);
}

// Gives back what StartApproach switched off and ends the attachment, so OnAfterFrame stops moving
// the character. Clearing isEnteringVehicle lets EnterCar start a new walk.
void CarInteractor::HandleExitCarDone() {
    eventLog.push_back("ExitCarDone");
    if (TPSController* tps = tpsController.Get()) {
        tps->SetEnabled(true);
        if (TPSInput* in = tps->input.Get()) in->SetEnabled(true);
    }
    if (IKDriver* d = ikDriver.Get()) d->SetEnabled(false);
    if (CharacterCapsule* capsule = characterController.Get()) capsule->detectCollisions = true;
    isEnteringVehicle = false;
    isAttachedToCar = false;
    seated = false;
    if (CarInteractable* ci = currentCarInteractable.Get()) {
        ci->OnExitCarEnd();
        ci->CloseDoor();
    }
    // Called last, so listeners find the controls restored and the character already detached.
    if (OnExitCar) OnExitCar(this, carController.Get());
}

}  // namespace vantor
