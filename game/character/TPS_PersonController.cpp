/*
 * Moves a character on foot from the stick, once per frame. The ground probe comes first; then the
 * planar speed is eased from the capsule's own velocity, the body turns towards the stick as seen
 * from the camera, and the capsule moves along that heading. Blend, heading and turn rate carry
 * over between frames, and the animator gets its speed values last, once they are settled.
 */
#include "game/character/TPS_PersonController.h"

#include <cfenv>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/character/ParachuteController.h"
#include "game/character/TPSInput.h"

namespace vantor {
namespace {
const int kSpeed = Animator::StringToHash("Speed");
const int kGrounded = Animator::StringToHash("Grounded");
const int kMotionSpeed = Animator::StringToHash("MotionSpeed");
const int kFallLong = Animator::StringToHash("FallLong");
// Hashed with the others though nothing writes them yet.
[[maybe_unused]] const int kJump = Animator::StringToHash("Jump");
[[maybe_unused]] const int kFallShort = Animator::StringToHash("FallShort");
[[maybe_unused]] const int kParachute = Animator::StringToHash("Parachute");
}  // namespace

void TPS_PersonController::OnStart() {
    if (!controller) controller = GetComponent<CharacterCapsule>();
    if (!input) input = GetComponent<TPSInput>();
    GroundLayers = Layers::Mask({"Track", "Ground", "Water"});
}

void TPS_PersonController::OnFrame() {
    const float dt = GetEngine().GetTime().deltaTime;
    Transform& root = GetTransform();
    // Subtracting the negative offset lifts the centre: with the defaults it sits 0.14 above the
    // root, and the 0.28 sphere reaches 0.14 below it.
    const Vec3 center = root.Position() - Vec3(0.0f, GroundedOffset, 0.0f);
    PhysicsWorld* world = PhysicsWorld::Get();
    Grounded = world && world->CheckSphere(center, GroundedRadius, GroundLayers, TriggerInteraction::Ignore);
    Animator* a = animator.Get();
    if (a) {
        // A fall counts as long when the sphere touches nothing and no ground lies within 10 units
        // below its centre. A missing physics world gives the same result.
        if (Grounded) a->SetBool(kFallLong, false);
        else a->SetBool(kFallLong, !(world && world->Raycast(center, Vector3::down, 10.0f, GroundLayers, TriggerInteraction::Ignore)));
        a->SetBool(kGrounded, Grounded);
    }
    TPSInput* in = input.Get();
    const Vec2 move = in ? in->move : Vec2(0.0f);
    const float targetSpeed = move == Vec2(0.0f) ? 0.0f : 4.0f;
    CharacterCapsule* capsule = controller.Get();
    Vec3 v = capsule ? capsule->Velocity() : Vec3(0.0f);
    const float current = glm::length(Vec3(v.x, 0.0f, v.z));
    const float inputMagnitude = in && in->analogMovement ? glm::length(move) : 1.0f;
    // Easing starts from the measured speed, so a blocked character has to build up again. From 0
    // towards 4, with a dt of 0.02 and a rate of 10, the factor is 0.2 and the new speed 0.8.
    if (current < targetSpeed - 0.1f || current > targetSpeed + 0.1f) {
        speed = Math::Lerp(current, targetSpeed * inputMagnitude, dt * SpeedChangeRate);
        // Rounded to three decimals, halves to even (the default rounding mode).
        speed = std::nearbyint(speed * 1000.0f) / 1000.0f;
    } else {
        speed = targetSpeed;
    }
    animationBlend = Math::Lerp(animationBlend, targetSpeed, dt * SpeedChangeRate);
    if (move != Vec2(0.0f)) {
        Vec3 dir = Math::Normalize(Vec3(move.x, 0.0f, move.y));
        float camYaw = mainCameraTransform ? mainCameraTransform->GetTransform().EulerAngles().y : 0.0f;
        // The yaw is measured from forward towards right: a stick pushed right gives 90 degrees,
        // and a camera yaw of 30 makes it 120.
        targetRotation = std::atan2(dir.x, dir.z) * Math::Rad2Deg + camYaw;
        float yaw = Math::SmoothDampAngle(root.EulerAngles().y, targetRotation, rotationVelocity, RotationSmoothTime, dt);
        root.SetRotation(Math::Euler(0.0f, yaw, 0.0f));
    }
    // Movement follows the target heading, not the smoothed yaw. The heading outlives the input,
    // so after the stick is released the character slows down along its last direction.
    const Vec3 dir = Math::Normalize(Math::Euler(0.0f, targetRotation, 0.0f) * Vector3::forward);
    if (capsule && capsule->detectCollisions) capsule->Move(dir * (speed * dt));
    else if (SceneObject* follow = cameraFollowTarget.Get(); follow && hipsBone)
        follow->GetTransform().SetPosition(hipsBone->GetTransform().Position());
    if (a) {
        a->SetFloat(kSpeed, animationBlend);
        a->SetFloat(kMotionSpeed, inputMagnitude);
    }
}

// Skips the easing for the animation at once; the next OnFrame works out speed afresh from the
// capsule, while the blend eases on from this value.
void TPS_PersonController::SetSpeed(float value) {
    speed = value;
    animationBlend = value;
    if (Animator* a = animator.Get()) a->SetFloat(kSpeed, value);
}

void TPS_PersonController::OpenParachute() {
    if (ParachuteController* p = parachute.Get()) p->Open();
}

}  // namespace vantor
