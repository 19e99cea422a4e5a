/*
 * Steps a mass on a spring by changing velocity first and position second. Impulses from
 * AddVelocity add to the same velocity and take effect at the next step.
 */
#include "game/core/SpringSimulation.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace vantor {

void SpringSimulation::OnAfterFrame() {
    SceneObject* node = target.Get();
    if (!node) return;
    Transform& t = node->GetTransform();
    Vec3 position = t.LocalPosition();
    // With the defaults and an offset of 0.1, acceleration is -30 and velocity becomes -0.6; drag
    // scales it by 0.98 to -0.588, and the offset ends at 0.08824. The mass m must not be zero.
    Vec3 acceleration = -k * position / m;
    velocity += acceleration * stepTime;
    velocity *= Math::Clamp01(1.0f - drag * stepTime);
    t.SetLocalPosition(position + velocity * stepTime);
}

void SpringSimulation::AddVelocity(const Vec3& extraVelocity) {
    Vec3 local = GetTransform().InverseTransformVector(extraVelocity);
    velocity += local * mul;
    char text[128];
    std::snprintf(text, sizeof text, "SpringSimulation velocity (%.3f, %.3f, %.3f)", velocity.x, velocity.y,
                  velocity.z);
    Log::Info(text);
}

}  // namespace vantor
