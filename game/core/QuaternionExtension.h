#pragma once
#include "engine/math/Math.h"

namespace vantor {

// Quaternions as plain 4-vectors: nothing here normalises its result.
struct QuaternionExtension {
    static Quat ScalarMultiply(const Quat& input, float scalar);
    static Quat Add(const Quat& p, const Quat& q);
    // p(1 - t) + q t, t not clamped; with shortWay, p is negated first when dot(p, q) < 0.
    static Quat Lerp(Quat p, const Quat& q, float t, bool shortWay);
    // Spherical interpolation; with shortWay, p is negated first when dot(p, q) < 0.
    // Between (nearly) equal rotations it falls back to Lerp instead of dividing by zero.
    static Quat Slerp(Quat p, const Quat& q, float t, bool shortWay);
    // Spherical interpolation of unit directions; shortestWay has no effect (a direction has
    // only one arc to its target). Opposite directions give start scaled by cos of the angle.
    static Vec3 Slerp(const Vec3& start, const Vec3& end, float percent, bool shortestWay);
};

}  // namespace vantor
