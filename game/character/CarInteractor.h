#pragma once
// The character's side of the cars: it notices the enter-car volumes it walks into, walks
// round the car to the driver's door, plays the climb-in (whose events open and close the
// door and hand the car over), rides in the seat as a baked copy, and bails out of a fast
// car as a ragdoll.
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/time/Sequence.h"

namespace vantor {

class AnimationEventReceiver;
class Animator;
class CarInteractable;
class CharacterCapsule;
class IKDriver;
class TPSController;
class TPSInput;
class TPSStaticSkinnedRenderer;
class Velk_CarController;

class CarInteractor : public Component {
public:
    Ref<Animator> animator;
    Ref<IKDriver> ikDriver;
    Ref<TPSStaticSkinnedRenderer> staticSkinnedRenderer;
    Ref<AnimationEventReceiver> animationEventReceiver;
    Ref<CarInteractable> currentCarInteractable;
    Ref<Velk_CarController> carController;
    Ref<CharacterCapsule> characterController;
    Ref<TPSController> tpsController;
    bool isEnteringVehicle = false;
    // true on entering an enter-car volume, false on leaving one.
    std::function<void(bool)> OnTriggerEnterCar;
    std::function<void(CarInteractor*, Velk_CarController*)> OnEnterCar, OnExitCar;
    Ref<SceneObject> openDoorHand;
    Vec3 relativePositionToCar{0.0f};
    Quat relativeRotationToCar{1, 0, 0, 0};
    Ref<SceneObject> characterTransform, carTransform;
    bool isAttachedToCar = false;
    std::vector<Ref<CarInteractable>> carInteractables;
    static inline float exitCarSpeedThreshold = 75.0f;
    // Share of the car's velocity the thrown body keeps. The character rides at the car's
    // velocity, so it leaves at that velocity, pushed out sideways.
    static inline float exitCarVelocityShare = 1.0f;
    static inline float exitCarSidePush = 5.0f;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnAfterFrame() override;
    // The interactable entered first that is still listed (null: none).
    CarInteractable* FirstInteractable() const;

    // The enter button: walk to the first listed car and get in.
    void EnterCar();
    // The bail-out button: only above exitCarSpeedThreshold.
    void ExitCar();
    // Getting out of a car that has stopped (below leaveCarSpeedThreshold): the door swings
    // open, the exit clip lifts the character out onto the door point, the door shuts and
    // the exit-done event hands the character back to its controls.
    void LeaveCar();
    static inline float leaveCarSpeedThreshold = 5.0f;
    // The session's respawn with a car: back in the seat as baked at the entry.
    void RestoreEnterCarState();

    // The corners a walk from p passes to reach the door of car (world points at p's height),
    // the door point last. Exposed for the tests of the route.
    static std::vector<Vec3> ApproachPoints(const CarInteractable& car, const Velk_CarController& controller, const Vec3& p);

    // State for the controls and tests.
    bool IsSeated() const { return isAttachedToCar && seated; }
    bool IsThrown() const { return thrown; }
    // Animation events seen, in order ("OpenDoor0", "OpenDoor1", "CloseDoor", "EnterCarDone").
    std::vector<std::string> eventLog;

private:
    void StartApproach();
    void StartEnterAnimation();
    void HandleOpenDoor(int value);
    void HandleCloseDoor();
    void HandleEnterCarDone();
    void HandleExitCarDone();
    void FinishEnterCar();
    bool enterDonePending = false;
    void SetIKTargets(CarInteractable& car);
    Sequence ThrowAfterFrame(Ref<Velk_CarController> car);
    bool bound = false;
    bool seated = false;
    bool thrown = false;
};

}  // namespace vantor
