/*
 * Moves a simple car by writing its transform directly, using a forward speed, a heading and a
 * vertical speed. Each physics step reads the input, updates speed and steering while grounded,
 * moves the car, checks the wall, then fits height and tilt to sampled ground heights and places
 * the wheels. The grounded flag set at the end of one step decides whether the next one accepts
 * gas and steering. ReadCameraTarget derives the camera's values from the same state.
 */
#include "content/builders/SandboxStandInCar.h"

#include "engine/input/Input.h"
#include "engine/time/Time.h"

namespace vantor {

void SandboxStandInCar::OnStart() { ResetToStart(); }

void SandboxStandInCar::ResetToStart() {
    speed = verticalSpeed = steer = 0.0f;
    heading = 0.0f;
    grounded = true;
    groundNormal = Vector3::up;
    GetTransform().SetPositionAndRotation(layout.start, Math::Identity());
    PlaceWheels();
}

// The reported speed is the length of the whole velocity times 3.6, so 10 becomes 36. It includes
// vertical motion and is not negative in reverse.
CameraTargetState SandboxStandInCar::ReadCameraTarget() const {
    CameraTargetState s;
    const Transform& t = GetTransform();
    s.position = t.Position();
    s.localPosition = t.LocalPosition();
    s.velocity = Math::AngleAxis(heading, Vector3::up) * Vector3::forward * speed + Vec3(0, verticalSpeed, 0);
    s.right = t.Right();
    s.speed = Math::Magnitude(s.velocity) * 3.6f;
    s.groundedNormal = groundNormal;
    return s;
}

void SandboxStandInCar::OnPhysicsStep() {
    const float dt = Time::DeltaTime();
    if (dt <= 0.0f) return;
    if (!scripted && Input::GetKeyDown(Key::R)) {
        ResetToStart();
        return;
    }
    const float gas = scripted ? scriptedGas : Input::GetAxis("Vertical");
    const float steerIn = scripted ? scriptedSteer : Input::GetAxis("Horizontal");
    const bool handbrake = !scripted && Input::GetKey(Key::Space);

    // In the air this block is skipped, so speed, steering angle and heading hold their last
    // values.
    if (grounded) {
        // Forward pull fades linearly and reaches zero at maxSpeed, so half of maxSpeed leaves
        // half the acceleration. Input against the direction of travel uses the braking rate
        // instead. Reverse has no fade and is held by the clamp below.
        if (gas > 0.0f)
            speed += (speed < 0.0f ? braking : acceleration * (1.0f - speed / maxSpeed)) * gas * dt;
        else if (gas < 0.0f)
            speed += (speed > 0.0f ? braking : acceleration * 0.5f) * gas * dt;
        speed -= speed * 0.15f * dt;  // rolling and air drag
        if (handbrake) speed = Math::MoveTowards(speed, 0.0f, braking * 0.6f * dt);
        speed = Math::Clamp(speed, -maxSpeed * 0.3f, maxSpeed);
        // Proportional drag alone never brings the speed to exactly zero, so a slow coasting car
        // is stopped here.
        if (gas == 0.0f && !handbrake && std::abs(speed) < 0.2f) speed = 0.0f;
        // Steering lock shrinks with speed, as on the real car.
        float lock = Math::LerpUnclamped(maxSteerDegrees, maxSteerDegrees * 0.35f, Math::InverseLerp(0.0f, maxSpeed, std::abs(speed)));
        steer = Math::MoveTowards(steer, steerIn * lock, 120.0f * dt);
        const float wheelbase = std::max(0.5f, look.frontAxle - look.rearAxle);
        // Turn rate of a two-axle car: speed 10, steer 10 degrees and wheelbase 2.5 give about 40
        // degrees per second. A negative speed reverses the turn.
        float yawRate = speed * std::tan(steer * Math::Deg2Rad) / wheelbase * Math::Rad2Deg;
        if (handbrake) yawRate *= 1.6f;
        heading += yawRate * dt;
    }

    Vec3 fwd = Math::AngleAxis(heading, Vector3::up) * Vector3::forward;
    Vec3 p = GetTransform().Position() + fwd * speed * dt;
    verticalSpeed -= 9.81f * dt;
    p.y += verticalSpeed * dt;

    // The wall stops the car.
    Vec3 wmin = layout.wallCentre - layout.wallSize * 0.5f - Vec3(1.0f, 0, 1.0f), wmax = layout.wallCentre + layout.wallSize * 0.5f + Vec3(1.0f, 0, 1.0f);
    // The box is widened by 1 on x and z for the car's size. On contact the step's movement is
    // dropped and the car rebounds at a fifth of its speed, 10 becoming -2. Above the wall's top
    // it passes.
    if (p.x > wmin.x && p.x < wmax.x && p.z > wmin.z && p.z < wmax.z && p.y < wmax.y) {
        p = GetTransform().Position();
        speed = -speed * 0.2f;
    }

    // Ground from four points around the body: height, pitch and roll.
    const float hl = look.bodySize.z * 0.4f, hw = look.bodySize.x * 0.4f;
    Vec3 right = Math::Cross(Vector3::up, fwd);
    auto h = [&](const Vec3& q) { return SandboxGroundHeight(layout, q.x, q.z); };
    float hf = h(p + fwd * hl), hb = h(p - fwd * hl), hr = h(p + right * hw), hlft = h(p - right * hw);
    float ground = (hf + hb + hr + hlft) * 0.25f;
    Vec3 along = Math::Normalize(fwd * (2 * hl) + Vec3(0, hf - hb, 0));
    Vec3 across = Math::Normalize(right * (2 * hw) + Vec3(0, hr - hlft, 0));
    Vec3 n = Math::Normalize(Math::Cross(along, across));
    // Gravity is applied on every step, so on level ground the car sinks slightly and is put back
    // here. On the default ramp, 3.5 high over 20 long, a speed of 20 gives a vertical speed of
    // 3.5, which carries the car on once the ground drops away.
    if (p.y <= ground) {
        p.y = ground;
        // Following the slope turns part of the speed upwards (so ramps launch the car).
        verticalSpeed = speed * along.y / std::max(0.2f, Math::Magnitude(Vec3(along.x, 0, along.z)));
        grounded = true;
        groundNormal = n;
        GetTransform().SetPositionAndRotation(p, Math::LookRotation(along, n));
    } else {
        // A gap under 0.05 still counts as grounded, so small bumps do not cut off the controls.
        grounded = p.y - ground < 0.05f;
        GetTransform().SetPositionAndRotation(p, Math::LookRotation(fwd, Vector3::up) );
        groundNormal = Vector3::up;
    }
    wheelSpin += speed * dt / std::max(0.1f, look.wheelRadius) * Math::Rad2Deg;
    PlaceWheels();
}

void SandboxStandInCar::PlaceWheels() {
    const Vec3 mounts[4] = {{-look.halfTrack, look.wheelRadius, look.frontAxle},
                            {look.halfTrack, look.wheelRadius, look.frontAxle},
                            {-look.halfTrack, look.wheelRadius, look.rearAxle},
                            {look.halfTrack, look.wheelRadius, look.rearAxle}};
    for (int i = 0; i < 4; ++i) {
        if (!wheels[i]) continue;
        // The front pair comes first in mounts, so indices 0 and 1 steer. Spin is applied before
        // steering, which keeps each wheel turning about its own steered axle.
        Quat steerRot = i < 2 ? Math::AngleAxis(steer, Vector3::up) : Math::Identity();
        wheels[i]->GetTransform().SetLocalPositionAndRotation(mounts[i], steerRot * Math::AngleAxis(wheelSpin, Vector3::right));
    }
}

}  // namespace vantor
