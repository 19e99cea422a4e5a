/*
 * Moves a character on foot, either from stick input or along a computed path. OnFrame handles the
 * stick: it probes the ground, eases speed and heading, and moves the capsule, or hands over to
 * the ragdoll when the probe finds nothing. MovePath turns points into legs and starts WalkPath, a
 * sequence that moves the root itself. The isFollowingPath flag keeps the two apart, so only one
 * of them moves the character at a time.
 */
#include "game/character/TPSController.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSInput.h"

namespace vantor {
namespace {
// Parameter ids, hashed once for the class.
const int kAnimIDSpeed = Animator::StringToHash("Speed");
const int kAnimIDMotionSpeed = Animator::StringToHash("MotionSpeed");
const int kAnimIDFall = Animator::StringToHash("Fall");

// Heading in degrees about the y axis: 0 along +z, 90 along +x.
float Yaw(const Vec3& dir) { return std::atan2(dir.x, dir.z) * Math::Rad2Deg; }
}  // namespace

void TPSController::GetComponents() {
    // Fills only empty references, so components assigned from outside are kept.
    if (!controller) controller = GetComponent<CharacterCapsule>();
    if (!input) input = GetComponent<TPSInput>();
}

void TPSController::OnStart() {
    GetComponents();
    GroundLayers = Layers::Mask({"Track", "Ground", "Water"});
}

void TPSController::OnFrame() {
    // During a path walk the ground probe is skipped too, so a walk cannot end in the ragdoll from
    // here.
    if (isFollowingPath) return;
    GetComponents();
    const float dt = GetEngine().GetTime().deltaTime;
    Transform& root = GetTransform();
    // The offset is negative, so it lifts the centre: 0.14 above the root with radius 0.28 makes
    // the sphere reach 0.14 below the feet.
    const Vec3 spherePosition = root.Position() - Vec3(0.0f, GroundedOffset, 0.0f);
    PhysicsWorld* world = PhysicsWorld::Get();
    Grounded = world && world->CheckSphere(spherePosition, GroundedRadius, GroundLayers, TriggerInteraction::Ignore);
    if (!Grounded) {
        ForceActiveRagdoll();
        return;
    }
    TPSInput* in = input.Get();
    const Vec2 move = in ? in->move : Vec2(0.0f);
    const bool sprint = in && in->sprint;
    const bool analog = in && in->analogMovement;

    float targetSpeed = sprint ? SprintSpeed : MoveSpeed;
    if (move == Vec2(0.0f)) targetSpeed = 0.0f;
    CharacterCapsule* capsule = controller.Get();
    Vec3 v = capsule ? capsule->Velocity() : Vec3(0.0f);
    const float currentHorizontalSpeed = glm::length(Vec3(v.x, 0.0f, v.z));
    const float inputMagnitude = analog ? glm::length(move) : 1.0f;
    const float speedOffset = 0.1f;
    // Outside a band of 0.1 around the target the speed eases: from rest towards 3 at dt 0.02 and
    // rate 10, the first step gives 0.6. Inside the band it snaps, which ends the easing.
    if (currentHorizontalSpeed < targetSpeed - speedOffset || currentHorizontalSpeed > targetSpeed + speedOffset)
        speed = Math::Lerp(currentHorizontalSpeed, targetSpeed * inputMagnitude, dt * SpeedChangeRate);
    else
        speed = targetSpeed;
    animationBlend = Math::Lerp(animationBlend, targetSpeed, dt * SpeedChangeRate);

    // Without input targetRotation keeps its last value, so the character slows down along its old
    // heading.
    if (move != Vec2(0.0f)) {
        Vec3 inputDirection = Math::Normalize(Vec3(move.x, 0.0f, move.y));
        float cameraYaw = 0.0f;
        if (SceneObject* cam = mainCameraTransform.Get()) cameraYaw = cam->GetTransform().EulerAngles().y;
        targetRotation = Yaw(inputDirection) + cameraYaw;
        float yaw = Math::SmoothDampAngle(root.EulerAngles().y, targetRotation, rotationVelocity, RotationSmoothTime, dt);
        root.SetRotation(Math::Euler(0.0f, yaw, 0.0f));
    }
    const Vec3 targetDirection = Math::Normalize(Math::Euler(0.0f, targetRotation, 0.0f) * Vector3::forward);
    if (capsule) capsule->Move(targetDirection * (speed * dt));
    else root.SetPosition(root.Position() + targetDirection * (speed * dt));

    if (Animator* a = animator.Get()) {
        a->SetFloat(kAnimIDSpeed, animationBlend);
        a->SetFloat(kAnimIDMotionSpeed, inputMagnitude);
    }
}

void TPSController::ForceActiveRagdoll() {
    GetComponents();
    CharacterCapsule* capsule = controller.Get();
    // Read before anything is switched, then given to the bodies after SetActive, because
    // activation clears their velocities.
    const Vec3 velocity = capsule ? capsule->Velocity() : Vec3(0.0f);
    if (RagdollController* r = ragdollController.Get()) r->SetActive(true);
    if (capsule) capsule->detectCollisions = false;
    // Stops this component's frame updates, so the walk code no longer moves the root against the
    // ragdoll.
    SetEnabled(false);
    if (RagdollController* r = ragdollController.Get())
        for (Muscle& m : r->muscles)
            if (RigidBody* rb = m.rigidbody.Get()) rb->SetVelocity(velocity);
    if (Animator* a = animator.Get()) a->SetBool(kAnimIDFall, true);
}

void TPSController::SetSpeed(float value) {
    speed = value;
    animationBlend = value;
}

// Adds lead-in points so that the last leg runs along targetDirection. From the origin to a single
// point (0,0,10) facing +x, the path is (0,0,0), (0,0,7.5), (-1.5,0,10), (0,0,10). The 2.5 point
// is left out when the previous point is already that close.
std::vector<Vec3> TPSController::BuildPathPoints(const Vec3& start, const std::vector<Vec3>& points, const Vec3& targetDirection) {
    std::vector<Vec3> out{start};
    if (points.empty()) return out;
    for (size_t i = 0; i + 1 < points.size(); ++i) out.push_back(points[i]);
    const Vec3 last = points.back();
    const Vec3 prev = points.size() >= 2 ? points[points.size() - 2] : start;
    if (glm::length(prev - last) > 2.5f) out.push_back(last + Math::Normalize(prev - last) * 2.5f);
    out.push_back(last - Math::Normalize(targetDirection) * 1.5f);
    out.push_back(last);
    return out;
}

void TPSController::MovePath(const std::vector<Vec3>& points, const Vec3& targetDirection, std::function<void()> OnReachedTarget) {
    if (points.empty()) return;
    std::vector<Vec3> pts = BuildPathPoints(GetTransform().Position(), points, targetDirection);
    path.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
        FollowPath f;
        f.position = pts[i];
        if (i + 1 < pts.size()) {
            f.forward = Math::Normalize(pts[i + 1] - pts[i]);
            f.distanceForward = glm::length(pts[i + 1] - pts[i]);
        } else if (!path.empty()) {
            // The end point has no leg of its own and takes the direction of the one before, which
            // is the requested facing. That is why WalkPath can ignore its direction argument.
            f.forward = path.back().forward;
            f.distanceForward = 0.0f;
        }
        path.push_back(f);
    }
    // A walk still running is stopped first, or two sequences would move the same root.
    if (walk) StopSequence(walk);
    isFollowingPath = true;
    walk = StartSequence(WalkPath(targetDirection, std::move(OnReachedTarget)));
}

// Steers towards an aim point that slides along the legs ahead of the character, which rounds off
// the corners. Once that point has passed the path's end and the character is near it, a second
// loop brakes onto the last position.
Sequence TPSController::WalkPath(Vec3 /*targetDirection*/, std::function<void()> reached) {
    size_t pointIndex = 0;
    const float minTargetDistance = 1.5f;
    float distance = 1.5f;
    float walkSpeed = 0.0f;
    float angularVelocity = 0.0f;
    const float topSpeed = 4.0f;
    bool reachedEnd = false, slowing = false;
    Transform& root = GetTransform();
    auto setAnim = [&](float s) {
        if (Animator* a = animator.Get()) {
            a->SetFloat(kAnimIDSpeed, s);
            a->SetFloat(kAnimIDMotionSpeed, 1.0f);
        }
    };
    Vec3 positionVelocity(0.0f);
    while (!slowing) {
        const float dt = GetEngine().GetTime().deltaTime;
        walkSpeed = std::min(topSpeed, walkSpeed + 6.0f * dt);
        Vec3 target = path[pointIndex].position + path[pointIndex].forward * distance;
        float gap = glm::length(target - root.Position());
        // 0 at a gap of 2.25 or more, 1 at 1.5 or less. Halfway, at 1.875, the aim point advances
        // at exactly walkSpeed, so the lead settles there.
        float closeness = Math::InverseLerp(minTargetDistance * 1.5f, minTargetDistance, gap);
        if (!reachedEnd) distance += Math::Lerp(0.0f, walkSpeed * 2.0f, closeness) * dt;
        if (distance > path[pointIndex].distanceForward) {
            if (pointIndex + 1 < path.size()) {
                // The overshoot is carried into the next leg, so the aim point does not jump at a
                // corner.
                distance -= path[pointIndex].distanceForward;
                ++pointIndex;
            } else {
                // From here the aim point stands still, a little beyond the end along the final
                // direction, and the character closes in on it.
                reachedEnd = true;
                Vec3 endTarget = path.back().position + path.back().forward * distance;
                if (glm::length(endTarget - root.Position()) < 1.25f) slowing = true;
            }
        }
        target = path[pointIndex].position + path[pointIndex].forward * distance;
        Vec3 to = target - root.Position();
        to.y = 0.0f;
        if (glm::length(to) > 1e-4f) {
            // Turns take longer at low speed: 0.3 s from rest, 0.1 s at top speed.
            float smooth = Math::Lerp(0.3f, 0.1f, walkSpeed / topSpeed);
            float yaw = Math::SmoothDampAngle(root.EulerAngles().y, Yaw(to), angularVelocity, smooth, dt);
            root.SetRotation(Math::Euler(0.0f, yaw, 0.0f));
        }
        root.SetPosition(root.Position() + root.Forward() * (walkSpeed * dt));
        if (!slowing) {
            setAnim(walkSpeed);
            co_await NextFrame();
            continue;
        }
        // Hands the walking velocity to the damping below, so braking starts without a jolt.
        positionVelocity = root.Forward() * walkSpeed;
    }
    const FollowPath last = path.back();
    while (walkSpeed > 0.1f) {
        const float dt = GetEngine().GetTime().deltaTime;
        // A frame with no elapsed time must be skipped, as the speed is found by dividing by dt.
        if (dt > 0.0f) {
            float yaw = Math::SmoothDampAngle(root.EulerAngles().y, Yaw(last.forward), angularVelocity, 0.2f, dt);
            root.SetRotation(Math::Euler(0.0f, yaw, 0.0f));
            Vec3 before = root.Position();
            Vec3 p = Math::SmoothDamp(before, last.position, positionVelocity, 0.125f, dt, topSpeed);
            root.SetPosition(p);
            walkSpeed = glm::length(p - before) / dt;
            setAnim(walkSpeed);
        }
        co_await NextFrame();
    }
    lastEndGap = glm::length(root.Position() - last.position);
    root.SetRotation(Math::LookRotation(last.forward, Vector3::up));
    root.SetPosition(last.position);
    // Both are cleared before the callback, so it can start another walk without MovePath stopping
    // the sequence that is still calling it.
    isFollowingPath = false;
    walk = 0;
    if (reached) reached();
}

}  // namespace vantor
