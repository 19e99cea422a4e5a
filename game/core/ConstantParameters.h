#pragma once

namespace vantor {

// Physics constants shared by the car code.
struct ConstantParameters {
    // Linear drag of a car body in normal driving.
    static constexpr float defaultRigidDrag = 0.12f;
    // A full nitrous tank.
    static constexpr float maxNosTank = 100.0f;
};

}  // namespace vantor
