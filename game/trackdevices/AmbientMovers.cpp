/*
 * Moves transforms and bodies by a small amount per update. Oscilation stores energy instead of
 * speed: SetTarget seeds E, and each Step derives the speed from E and writes E back. Rotate
 * overwrites the rotation from its own angles, TransformRotate adds to the current one, and
 * WindTurbine applies a turn prepared in OnCreate.
 */
#include "game/trackdevices/AmbientMovers.h"

#include <cmath>

#include "engine/math/Random.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"

namespace vantor {

void Oscilation::SetTarget(Transform* tg) {
    target = tg;
    if (!tg) return;
    const float anchor = GetTransform().Position().y;
    const float x = tg->Position().y - anchor;
    // With k 300 and an offset of 0.1 this is 1.5 + 0.01. The extra 0.01 leaves b at 0.02 in the
    // first Step, enough to start moving from rest.
    E = 0.5f * k * x * x + 0.01f;
    direction = Math::Sign(-x);
    prevPosY = anchor;
}

void Oscilation::OnFrame() { Step(Time::DeltaTime()); }

void Oscilation::Step(float dt) {
    if (!target) return;
    const Vec3 anchorPos = GetTransform().Position();
    const float anchor = anchorPos.y;
    isIdle = false;
    const float a = target->Position().y - anchor;
    float b = 2.0f * E - k * a * a;
    if (b < 0.0f) {
        // Past the turning point: swing back.
        direction = -direction;
        b = -b;
    } else if (b < 0.001f) {
        isIdle = true;
    }
    const float v = std::sqrt(b / m) * direction * Math::Clamp01(1.0f - dt * drag);
    target->SetPosition(target->Position() + Vec3(0, v * dt, 0));
    const float diff = anchor - prevPosY;
    if (isIdle && diff != 0.0f) direction = Math::Sign(diff);
    E = 0.5f * (k * (a - diff) * (a - diff) + m * v * v);
    prevPosY = anchor;
    // The snap copies the whole anchor position, so x and z move to the anchor too.
    if (E < 0.005f) target->SetPosition(anchorPos);
}

void Rotate::OnStart() { angle = Math::EulerAngles(GetTransform().Rotation()); }

namespace {
bool Drawn(const Component& c) { return c.GetEngine().GetSystem<Renderer>() != nullptr; }
}  // namespace

void Rotate::OnFrame() {
    if (onlyWhenDrawn && !Drawn(*this)) return;
    angle.y += Time::DeltaTime() * 100.0f;
    GetTransform().SetRotation(Math::Euler(angle));
}

void TransformRotate::OnFrame() {
    if (onlyWhenDrawn && !Drawn(*this)) return;
    GetTransform().Rotate(speed * Time::DeltaTime(), space);
}

void WindTurbine::OnCreate() {
    startAngle = Random::Range(0.0f, 360.0f);
    if (startAngle >= 360.0f) startAngle = 0.0f;
    const Vec3 axis = GetTransform().Forward();
    if (RigidBody* blade = bladeRigidbody.Get()) blade->SetRotation(Math::AngleAxis(startAngle, axis) * blade->Rotation());
    // Worked out once, so later changes to speed have no effect. At a fixed step of 0.02 s, 60
    // degrees per second gives 1.2 degrees.
    rotate = Math::AngleAxis(speed * Time::FixedDeltaTime(), axis);
}

void WindTurbine::OnPhysicsStep() {
    if (RigidBody* blade = bladeRigidbody.Get()) blade->SetRotation(rotate * blade->Rotation());
}

}  // namespace vantor
