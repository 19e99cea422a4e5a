#pragma once
#include "engine/math/Math.h"

namespace vantor {

// Axis-aligned box given by its centre and half sizes.
struct Bounds {
    Vec3 center, extents;
};

}  // namespace vantor
