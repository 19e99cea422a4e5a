/*
 * Takes over a car's rotation in flight so that it arrives in the landing area's orientation.
 * SpinningTrigger passes the body to StartWithTarget, which gives up unless PredictDropPosition
 * finds a landing; otherwise it saves the car's settings, applies the launch's gravity scale and
 * starts StartDelay. One physics step later StartDelay captures the start pose and sets updating,
 * and from then on OnPhysicsStep drives the body until End restores what was saved.
 */
#include "game/trackdevices/SpinningLauncher.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Time.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/QuaternionExtension.h"
#include "game/trackdevices/RotateTrigger.h"
#include "game/trackmesh/ParticleDistanceEmiiter.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

bool SpinningDropPlane::CheckDropPoint(const Vec3& worldPoint) const {
    const Vec3 local = GetTransform().InverseTransformPoint(worldPoint);
    // Edges count as inside: a width of 20 accepts local x from -10 to 10. The local y is ignored,
    // so the caller has to check the side of the plane itself.
    return std::abs(local.x) <= width * 0.5f && std::abs(local.z) <= height * 0.5f;
}

void SpinningTrigger::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Vehicle")) return;
    SpinningController* c = spinningController.Get();
    RigidBody* body = other.AttachedRigidbody();
    if (c && body) c->StartWithTarget(*body);
}

float SpinningController::PredictDropPosition(RigidBody& body, float maxTime, Quat& outTargetRotation) {
    outTargetRotation = Math::Identity();
    SpinningDropPlane* plane = dropPlane.Get();
    if (!plane) return -1.0f;
    const Transform& pt = plane->GetTransform();
    const Vec3 origin = pt.Position(), normal = pt.Up();
    const float dt = Time::FixedDeltaTime();
    const float damping = Math::Clamp01(1.0f - dt * body.drag);
    // EffectiveGravity already scales a car's extra gravity by gravityScale, hence the factor 1
    // for cars; multiplying again would scale that part twice.
    const Vec3 g = EffectiveGravity(body, gravityScale) * (body.GetComponent<Velk_CarController>() ? 1.0f : gravityScale);
    Collider* against = plane->againstCollider.Get();
    Vec3 p = body.Position(), v = body.Velocity();
    float t = 0.0f;
    // Two stages: the path must first pass below the plane within the rectangle, and after that
    // its segments are cast against the landing collider.
    bool under = false;
    while (t <= maxTime) {
        t += dt;
        const Vec3 step = v * dt;
        const Vec3 next = p + step;
        v = v * damping + g * dt;
        if (under) {
            const float len = Math::Magnitude(step);
            RaycastHit hit;
            if (against && len > 1e-6f && against->Raycast(Ray{p, step / len}, len, hit)) {
                outTargetRotation = Math::LookRotation(pt.Forward(), hit.normal);
                predictedDropPoint = hit.point;
                return t;
            }
        } else if (Math::Dot(next - origin, normal) < 0.0f && plane->CheckDropPoint(next)) {
            // Without a collider the plane itself is the landing area, and its own rotation
            // becomes the target.
            if (!against) {
                outTargetRotation = pt.Rotation();
                predictedDropPoint = next;
                return t;
            }
            under = true;
        }
        p = next;
    }
    return -1.0f;
}

void SpinningController::StartWithTarget(RigidBody& target) {
    SpinningDropPlane* plane = dropPlane.Get();
    if (!plane || !plane->Owner().ActiveInHierarchy()) return;
    Quat rotation;
    const float t = PredictDropPosition(target, maxPredictTime, rotation);
    // No landing found: the return comes before the collider, the car and the saved values are
    // touched, so a failed launch has nothing to undo.
    if (t < 0.0f) return;
    dropTime = t;
    targetRotation = rotation;
    // Stays off for the flight; End switches it on again.
    if (Collider* c = mainCollider.Get()) c->SetEnabled(false);
    springEffectPlayed = false;
    Velk_CarController* car = target.GetComponent<Velk_CarController>();
    // A launch that takes over its own launch (the car caught by the trigger again) keeps
    // what the car had before the first one: remembering the launch's own gravity here
    // would leave the car with it for good.
    const bool relaunch = (updating || delay != 0) && targetRigidbody.Get() == &target;
    targetRigidbody = &target;
    carController = car;
    if (car) {
        car->isSpinning = true;
        if (!relaunch) previousGravityScale = car->gravityScale;
        car->gravityScale = gravityScale;
    }
    if (!relaunch) previousDrag = target.drag;
    // A start still pending from an earlier launch is cancelled, so two StartDelay sequences
    // cannot run side by side. Clearing updating pauses the drive until the new start pose has
    // been captured.
    if (delay) StopSequence(delay);
    updating = false;
    delay = StartSequence(StartDelay());
}

Sequence SpinningController::StartDelay() {
    co_await WaitPhysicsStep();
    // Marks the wait as over; left set, it would make StartWithTarget see a pending launch long
    // after this one had ended.
    delay = 0;
    RigidBody* body = targetRigidbody.Get();
    if (!body) co_return;
    updating = true;
    // The sign gives the direction: two turns counterclockwise are -720 degrees.
    totalAngleRotate = static_cast<float>(rotateTurnCount) * 360.0f * (spinDirection == SpinDirection::Clockwise ? 1.0f : -1.0f);
    body->SetAngularVelocity(Vec3(0.0f));
    spinTime = dropTime + spinTimeBias;
    const Quat q = body->Rotation();
    previousEuler = Math::EulerAngles(q);
    startEuler = previousEuler;
    // Brings the start angles into -180 to 180, so 350 becomes -10, while previousEuler keeps the
    // 350.
    for (int i = 0; i < 3; ++i)
        if (startEuler[i] > 180.0f) startEuler[i] -= 360.0f;
    // The turns are added to all three components, but the update reads only the one that spinType
    // selects.
    targetEuler = startEuler + Vec3(totalAngleRotate);
    startRight = q * Vector3::right;
    startForward = q * Vector3::forward;
    startUp = q * Vector3::up;
    targetRight = targetRotation * Vector3::right;
    targetForward = targetRotation * Vector3::forward;
    targetUp = targetRotation * Vector3::up;
    startRotation = q;
    time = 0.0f;
}

void SpinningController::OnPhysicsStep() {
    if (!updating) return;
    RigidBody* body = targetRigidbody.Get();
    Velk_CarController* car = carController.Get();
    if (!body) {
        End();
        return;
    }
    time += Time::FixedDeltaTime();
    if (ParticleDistanceEmiiter* trail = flightTrail.Get()) {
        const Transform* parent = trail->GetTransform().Parent();
        const Vec3 at = body->GetTransform().Position();
        trail->SetPosition(parent ? parent->InverseTransformPoint(at) : at, trailLaid);
        trailLaid = true;
    }
    const float t = spinTime > 0.0f ? Math::Clamp01(time / spinTime) : 1.0f;
    const bool spinning = car && car->isSpinning;
    if (t < 1.0f && spinning) {
        // The pose is rebuilt from the start and target rotations on each step instead of adding
        // to the body's current one, so errors do not pile up.
        const Quat base = Math::Slerp(startRotation, targetRotation, t);
        const float c = rotateCurve.Evaluate(t);
        Quat rotation = base;
        auto turn = [&](const Vec3& from, const Vec3& to, int i) {
            const Vec3 axis = QuaternionExtension::Slerp(from, to, t, true);
            // Measured from the start pose, as previousEuler does not change during the flight.
            // From 10 degrees with one turn the angle runs from 0 to 360; from 350 it runs from
            // -360 to 0, which is also one full turn.
            const float angle = Math::Lerp(startEuler[i], targetEuler[i], c) - previousEuler[i];
            rotation = Math::AngleAxis(angle, axis) * base;
        };
        switch (spinType) {
            case SpinType::Pitch: turn(startRight, targetRight, 0); break;
            case SpinType::Roll: turn(startForward, targetForward, 2); break;
            case SpinType::Yaw: {
                turn(startUp, targetUp, 1);
                // A parabola that is 0 at both ends and 1 halfway, so the added pitch has gone by
                // the landing. With -20 degrees, t = 0.25 gives h = -0.5 and a pitch of -15; t =
                // 0.5 gives the full -20.
                const float h = 2.0f * t - 1.0f;
                rotation = Math::AngleAxis((1.0f - h * h) * yawSpinBonusPitch, rotation * Vector3::right) * rotation;
                break;
            }
            // Keeps the body's own orientation, though its angular velocity is still zeroed below.
            case SpinType::None: rotation = body->Rotation(); break;
        }
        body->MoveRotation(Math::Normalize(rotation));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    // Ground contact counts only in the second half, since the car may still touch the ground at
    // take-off. The launch also ends once isSpinning has been cleared elsewhere, and for a body
    // without a car controller on its first driven step.
    if (!spinning || (t > 0.5f && car && car->isGrounded)) End();
}

void SpinningController::End() {
    // springEffectPlayed is reset by StartWithTarget, so the shake plays at most once for a
    // launch.
    if (applySpringOnGrounded && !springEffectPlayed) {
        springEffectPlayed = true;
        if (VelkCamera* cam = CameraHandleManager::velkCamera.Get()) cam->PlayShakeSpring();
    }
    updating = false;
    trailLaid = false;
    if (Velk_CarController* car = carController.Get()) {
        car->isSpinning = false;
        car->gravityScale = previousGravityScale;
    }
    if (Collider* c = mainCollider.Get()) c->SetEnabled(true);
    if (RigidBody* body = targetRigidbody.Get()) body->drag = previousDrag;
}

}  // namespace vantor
