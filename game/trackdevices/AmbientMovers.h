#pragma once
// Things that keep moving for their own sake: a vertical spring that lets a target bob into
// place under its anchor (the garage car's chassis), and three spinners for the tracks'
// dressing (signs, fans, wind turbines on pillars).
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace vantor {

class RigidBody;

// The component's own object is the anchor: the rest point of the target's height.
class Oscilation : public Component {
public:
    Transform* target = nullptr;
    float k = 300.0f;   // stiffness
    float m = 1.0f;     // mass
    float drag = 1.0f;  // damping per second
    float E = 0.0f;     // energy of the swing
    float direction = 1.0f;
    float prevPosY = 0.0f;
    bool isIdle = false;

    void SetTarget(Transform* tg);
    void OnFrame() override;
    // One update of dt seconds (the frame hook calls it with the frame time).
    void Step(float dt);
};

// Turns about the vertical axis at 100 degrees per second, from the angles it started with.
class Rotate : public Component {
public:
    Vec3 angle{0.0f};
    // Only something to look at (nothing collides with it or follows it): stays put while
    // nothing is drawn (a headless run).
    bool onlyWhenDrawn = false;

    void OnStart() override;
    void OnFrame() override;
};

// Turns by an authored angular speed, in the object's own axes or the world's.
class TransformRotate : public Component {
public:
    Vec3 speed{0.0f};  // Euler degrees per second
    Space space = Space::Self;
    bool onlyWhenDrawn = false;  // as Rotate's

    void OnFrame() override;
};

// Blades on a kinematic body turned a fixed step every physics step; each turbine starts
// at its own random blade angle so a row of them never turns in step.
class WindTurbine : public Component {
public:
    float speed = 60.0f;  // degrees per second
    Ref<RigidBody> bladeRigidbody;
    float startAngle = 0.0f;
    Quat rotate{1, 0, 0, 0};

    void OnCreate() override;
    void OnPhysicsStep() override;
};

}  // namespace vantor
