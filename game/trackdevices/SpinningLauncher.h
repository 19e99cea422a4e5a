#pragma once
// The spinning launcher: a trigger hands the car to the controller, which predicts where
// the car's free flight meets the landing area and turns the car through front flips, flat
// spins or barrel rolls on the way, so that it arrives in the landing surface's orientation.
// While it drives the car, the car's isSpinning is set (relaxed handling, no respawn).
#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class ParticleDistanceEmiiter;

class RigidBody;
class Velk_CarController;

enum class SpinType { None = 0, Pitch = 1, Yaw = 2, Roll = 3 };
enum class SpinDirection { Clockwise = 0, CounterClockwise = 1 };

// The landing rectangle: width along the plane's local x, height along its local z; the
// plane's up axis is its normal.
class SpinningDropPlane : public Component {
public:
    Ref<Collider> againstCollider;
    float width = 20.0f, height = 20.0f;

    bool CheckDropPoint(const Vec3& worldPoint) const;
};

class SpinningController : public Component {
public:
    Ref<SpinningDropPlane> dropPlane;
    Ref<Collider> mainCollider;
    SpinType spinType = SpinType::None;
    SpinDirection spinDirection = SpinDirection::Clockwise;
    int rotateTurnCount = 1;
    float spinTimeBias = 0.0f;
    float yawSpinBonusPitch = -20.0f;
    Curve rotateCurve = Curve::EaseInOut(0, 0, 1, 1);
    float maxPredictTime = 5.0f;
    float gravityScale = 1.0f;
    bool applySpringOnGrounded = false;

    Ref<RigidBody> targetRigidbody;
    Ref<Velk_CarController> carController;
    float totalAngleRotate = 0.0f, dropTime = -1.0f, spinTime = 0.0f, time = 0.0f;
    Vec3 startEuler{0.0f}, targetEuler{0.0f}, previousEuler{0.0f};
    Vec3 startRight{0.0f}, startForward{0.0f}, startUp{0.0f};
    Vec3 targetRight{0.0f}, targetForward{0.0f}, targetUp{0.0f};
    Quat startRotation{1, 0, 0, 0}, targetRotation{1, 0, 0, 0};
    bool springEffectPlayed = false;
    float previousGravityScale = 1.0f, previousDrag = 0.0f;
    // Where the prediction met the landing area (for the tests and the autopilot).
    Vec3 predictedDropPoint{0.0f};
    // Sparks left along the flight, by the metre flown (follows the car while it drives it).
    Ref<ParticleDistanceEmiiter> flightTrail;

    // The per-step update runs only while a launch drives the car.
    bool Spinning() const { return updating; }
    void StartWithTarget(RigidBody& target);
    // Seconds of flight until the landing area, or -1 with the identity when there is none.
    float PredictDropPosition(RigidBody& body, float maxTime, Quat& outTargetRotation);
    Sequence StartDelay();
    void OnPhysicsStep() override;

private:
    void End();
    bool updating = false;
    bool trailLaid = false;  // the trail has its first point of this flight
    SequenceId delay = 0;
};

class SpinningTrigger : public Component {
public:
    Ref<SpinningController> spinningController;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vantor
