/*
 * Pushes a body into the air and then steers its rotation until the predicted touchdown. Launch
 * resets the state, applies the push and starts a short delay; once that sets targetControlled,
 * the first OnPhysicsStep predicts the flight time and fixes the total angle and both axis
 * directions, and that step and later ones turn the body along the curve. The body's angular drag
 * is zero meanwhile and is restored when the predicted time has passed.
 */
#include "game/trackdevices/RotateTrigger.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/time/Time.h"
#include "game/core/QuaternionExtension.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

Vec3 EffectiveGravity(RigidBody& body, float carGravityScale) {
    PhysicsWorld* world = PhysicsWorld::Get();
    Vec3 g = world ? world->Gravity() : Vec3(0, -9.81f, 0);
    // Switching useGravity off removes only the world's part; a car's extra gravity is still added
    // below.
    if (!body.useGravity) g = Vec3(0.0f);
    if (auto* car = body.GetComponent<Velk_CarController>()) {
        const float dt = Time::FixedDeltaTime();
        const float scale = carGravityScale < 0.0f ? car->gravityScale : carGravityScale;
        // gravityTimeStep is a velocity change for one step, so dividing by dt turns it into an
        // acceleration: -0.1 per step at 0.02 s and scale 1 adds -5.
        if (dt > 0.0f) g += car->gravityTimeStep * scale / dt;
    }
    return g;
}

void RotateTrigger::OnCreate() {
    const Transform& t = GetTransform();
    // Worked out once from the trigger's orientation at creation; turning the trigger afterwards
    // does not turn the push.
    force = (axis == Axis::Roll ? t.Right() : t.Forward()) * bonusForceMagnitude;
    // A mask set beforehand is kept. If neither layer name is known the mask stays 0, and
    // FuturePosition then relies on groundHeight alone.
    if (landingMask == 0) {
        for (const char* name : {"Track", "Ground"}) {
            const int l = Layers::FromName(name);
            if (l >= 0) landingMask |= 1u << l;
        }
    }
}

void RotateTrigger::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Player")) return;
    if (RigidBody* body = other.AttachedRigidbody()) Launch(*body);
}

void RotateTrigger::Launch(RigidBody& body) {
    // The same body coming in again while it is still being turned (a second collider, or
    // the trigger caught again on the way up) changes nothing: a second push would throw it
    // off its line and its angular drag would be remembered as the launch's zero.
    if (targetControlled && target.Get() == &body) return;
    // The first driven step rewrites totalAngleRotate to fit the body's pose, so the authored
    // angle is kept at the first launch and put back for later ones. Without this the angle would
    // grow from launch to launch.
    if (!authoredKept) {
        authoredAngle = totalAngleRotate;
        authoredKept = true;
    }
    // A later launch (a respawned car) is a launch of its own, with a fresh prediction.
    predicted = false;
    time = 0.0f;
    appliedAngle = 0.0f;
    totalAngleRotate = authoredAngle;
    target = &body;
    previousAngularDrag = body.angularDrag;
    body.AddForce(force, forceMode);
    body.angularDrag = 0.0f;
    StartSequence(ActiveControlDelay());
}

Sequence RotateTrigger::ActiveControlDelay() {
    // The prediction runs on the velocity the body has after these two physics steps, not on the
    // one it had at the moment of the push.
    co_await WaitPhysicsStep();
    co_await WaitPhysicsStep();
    targetControlled = true;
}

void RotateTrigger::FuturePosition(RigidBody& body, float& outTime, float contactTime) {
    // The result if nothing is met within contactTime.
    outTime = contactTime;
    const float dt = Time::FixedDeltaTime();
    const float damping = Math::Clamp01(1.0f - dt * body.drag);
    const Vec3 g = EffectiveGravity(body);
    Vec3 p = body.Position(), v = body.Velocity();
    points.clear();
    PhysicsWorld* world = PhysicsWorld::Get();
    const int steps = static_cast<int>(contactTime / dt);
    for (int i = 0; i < steps; ++i) {
        v *= damping;
        const Vec3 step = v * dt;
        // Tracks stand high over the sea: the flight is down where it meets a track surface
        // on the way down, not only near the sea's height.
        if (world && landingMask && step.y < 0.0f) {
            RaycastHit hit;
            const float len = Math::Magnitude(step);
            if (len > 1e-5f && world->Raycast(p, step / len, hit, len, landingMask, TriggerInteraction::Ignore) &&
                Math::Dot(hit.normal, step) < 0.0f) {
                // Counts the steps completed before the one that hits: a hit during step i = 40 at
                // 0.02 s gives 0.8 s.
                outTime = dt * static_cast<float>(i);
                return;
            }
        }
        p += step;
        v += g * dt;
        if (p.y < groundHeight) {
            outTime = dt * static_cast<float>(i);
            return;
        }
        points.push_back(p);
    }
}

void RotateTrigger::OnPhysicsStep() {
    if (!targetControlled) return;
    RigidBody* body = target.Get();
    if (!body) {
        targetControlled = false;
        return;
    }
    const Vec3 localAxis = axis == Axis::Roll ? Vector3::forward : Vector3::up;
    const float dt = Time::FixedDeltaTime();
    if (!predicted) {
        FuturePosition(*body, moveTime, 10.0f);
        // The turn finishes 0.1 s before touchdown, leaving the last steps to hold the final pose.
        // A flight of 0.1 s or less makes this zero or negative, and t below is then 1 from the
        // start.
        rotateTime = moveTime - 0.1f;
        body->SetAngularVelocity(Vec3(0.0f));
        const Quat q = body->Rotation();
        float z;
        if (axis == Axis::Roll) z = Math::EulerAngles(q).z;
        else z = Math::Angle(body->Velocity(), q * Vector3::forward);
        // Extends the angle in its own direction until angle plus z is a multiple of 360. With 360
        // and z = 30, r is 30 and the total becomes 690, as 690 + 30 = 720; with -360 and z = 30,
        // r is -330 and the total becomes -390, as -390 + 30 = -360.
        const float r = std::fmod(totalAngleRotate + z, 360.0f);
        if (totalAngleRotate > 0.0f) totalAngleRotate += 360.0f - r;
        else totalAngleRotate -= r + 360.0f;
        previousAngle = 0.0f;
        startDirection = q * localAxis;
        SceneObject* dir = targetDirectionTransform.Get();
        const Quat tq = dir ? dir->GetTransform().Rotation() : GetTransform().Rotation();
        endDirection = tq * localAxis;
        predicted = true;
    }
    time += dt;
    const float t = rotateTime > 0.0f ? Math::Clamp01(time / rotateTime) : 1.0f;
    const float angle = rotateCurve.Evaluate(t) * totalAngleRotate;
    const Vec3 d = QuaternionExtension::Slerp(startDirection, endDirection, t, true);
    Quat q = body->Rotation();
    const Vec3 ax = q * localAxis;
    // The rotation read from the body already contains the earlier turns, so only the increase
    // since the last step is added. The next line then swings the spin axis onto its planned
    // direction d.
    q = Math::AngleAxis(angle - previousAngle, ax) * q;
    q = Math::FromToRotation(ax, d) * q;
    body->MoveRotation(Math::Normalize(q));
    body->SetAngularVelocity(Vec3(0.0f));
    appliedAngle += angle - previousAngle;
    previousAngle = angle;
    if (time > moveTime) {
        targetControlled = false;
        body->angularDrag = previousAngularDrag;
    }
}

}  // namespace vantor
