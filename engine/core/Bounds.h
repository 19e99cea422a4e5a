#pragma once
#include "engine/math/Math.h"

namespace vantor {

// Axis-aligned box as a centre and half sizes.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};
};

}  // namespace vantor
