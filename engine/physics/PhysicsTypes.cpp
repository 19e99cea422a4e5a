/*
 * Hands out shared surface materials with ids counting up from 1, and evaluates a wheel friction
 * curve that climbs to a peak and then blends to a constant value.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/WheelCollider.h"

namespace vantor {

std::shared_ptr<PhysicsMaterial> PhysicsMaterial::Create(std::string name, float friction, float bounciness) {
    auto m = std::make_shared<PhysicsMaterial>(std::move(name));
    m->dynamicFriction = m->staticFriction = friction;
    m->bounciness = bounciness;
    return m;
}

int PhysicsMaterial::NextId() {
    static int next = 1;
    return next++;
}

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    if (extremumSlip <= 0.0f) return extremumValue;
    if (s <= extremumSlip) {
        // Rises with its steepest slope at zero slip and levels off at the extremum.
        float t = s / extremumSlip;
        return extremumValue * (2.0f * t - t * t);
    }
    if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
    float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    // Smoothstep, flat at both ends: with values 1 and 0.5, halfway between the slips (u = 0.5)
    // gives 0.75.
    return extremumValue + (asymptoteValue - extremumValue) * (u * u * (3.0f - 2.0f * u));
}

}  // namespace vantor
