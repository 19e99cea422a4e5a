#pragma once
// Rotation triggers: a body tagged "Player" that enters is pushed (sideways for a roll,
// forwards for a yaw), its time in the air is predicted, and then its orientation is driven
// step by step so that it turns a whole number of times about its own forward axis (roll)
// or up axis (yaw) and comes down aligned with the target direction.
#include <vector>

#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace vantor {

class RigidBody;

class RotateTrigger : public Component {
public:
    enum class Axis { Roll, Yaw };

    Curve rotateCurve = Curve::EaseInOut(0, 0, 1, 1);
    Ref<SceneObject> targetDirectionTransform;
    float bonusForceMagnitude = 100.0f;
    ForceMode forceMode = ForceMode::Acceleration;
    float totalAngleRotate = 360.0f;
    Vec3 force{0.0f};

    Ref<RigidBody> target;
    float previousAngularDrag = 0.05f;
    float moveTime = 0.0f, rotateTime = 0.0f, time = 0.0f;
    Vec3 startDirection{0.0f}, endDirection{0.0f};
    float previousAngle = 0.0f;
    bool predicted = false, targetControlled = false;
    std::vector<Vec3> points;
    // Spin angle actually applied in this launch (degrees, signed): what the tests read.
    float appliedAngle = 0.0f;
    // Heights below which the predicted flight counts as down, and the layers whose
    // surfaces it lands on.
    float groundHeight = 0.5f;
    uint32_t landingMask = 0;

    void OnCreate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnPhysicsStep() override;
    // Starts a launch of body (what the trigger does for a "Player" collider).
    void Launch(RigidBody& body);
    // Seconds until the body's free flight comes down, at most contactTime.
    void FuturePosition(RigidBody& body, float& outTime, float contactTime);
    Sequence ActiveControlDelay();

protected:
    explicit RotateTrigger(Axis a) : axis(a) {}
    Axis axis;

private:
    float authoredAngle = 360.0f;
    bool authoredKept = false;
};

class RotateTriggerRoll : public RotateTrigger {
public:
    RotateTriggerRoll() : RotateTrigger(Axis::Roll) {}
};

class RotateTriggerYaw : public RotateTrigger {
public:
    RotateTriggerYaw() : RotateTrigger(Axis::Yaw) {}
};

// Gravity a body really falls with: the world's, plus the car's own extra gravity when the
// body is a car (the flight predictions of every device use it), scaled by the car's own
// gravity scale or, when one is given, by carGravityScale.
Vec3 EffectiveGravity(RigidBody& body, float carGravityScale = -1.0f);

}  // namespace vantor
