#pragma once
#include "engine/math/Math.h"

namespace vantor {

struct GameUtility {
    // Reports the vector's length; the vector itself is taken by value and left alone.
    static void NormalizeWithLength(Vec3 v, float& length);
};

}  // namespace vantor
