/*
 * Blends quaternions component by component and directions along their arc. Both Slerp overloads
 * take the angle from a dot product, so they expect inputs of unit length.
 */
#include "game/core/QuaternionExtension.h"

#include <cmath>

namespace vantor {

namespace {
float Dot4(const Quat& p, const Quat& q) { return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w; }
}  // namespace

Quat QuaternionExtension::ScalarMultiply(const Quat& input, float scalar) {
    // The Quat constructor takes w first, then x, y and z.
    return Quat(input.w * scalar, input.x * scalar, input.y * scalar, input.z * scalar);
}

Quat QuaternionExtension::Add(const Quat& p, const Quat& q) {
    return Quat(p.w + q.w, p.x + q.x, p.y + q.y, p.z + q.z);
}

Quat QuaternionExtension::Lerp(Quat p, const Quat& q, float t, bool shortWay) {
    // A quaternion and its negative stand for the same rotation, so flipping p changes only which
    // way round the blend goes.
    if (shortWay && Dot4(p, q) < 0.0f) p = ScalarMultiply(p, -1.0f);
    return Add(ScalarMultiply(p, 1.0f - t), ScalarMultiply(q, t));
}

Quat QuaternionExtension::Slerp(Quat p, const Quat& q, float t, bool shortWay) {
    if (shortWay && Dot4(p, q) < 0.0f) p = ScalarMultiply(p, -1.0f);
    // Rounding can push the dot product of unit inputs just past 1, where acos would return NaN.
    float d = Math::Clamp(Dot4(p, q), -1.0f, 1.0f);
    float angle = std::acos(d);
    float s = std::sin(angle);
    // Equal (or opposite, without shortWay) rotations: the formula would divide by zero.
    if (std::fabs(s) < 1e-6f) return Lerp(p, q, t, false);
    return ScalarMultiply(Add(ScalarMultiply(p, std::sin((1.0f - t) * angle)), ScalarMultiply(q, std::sin(t * angle))),
                          1.0f / s);
}

Vec3 QuaternionExtension::Slerp(const Vec3& start, const Vec3& end, float percent, bool /*shortestWay*/) {
    float d = Math::Clamp(Math::Dot(start, end), -1.0f, 1.0f);
    float theta = std::acos(d) * percent;
    // What is left of end after removing its part along start gives the perpendicular axis. For
    // directions 90 degrees apart and percent 0.5, theta is 45 degrees and both weights are about
    // 0.707.
    Vec3 r = Math::Normalize(end - start * d);
    return start * std::cos(theta) + r * std::sin(theta);
}

}  // namespace vantor
