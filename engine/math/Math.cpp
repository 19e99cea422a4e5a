/*
 * Implements the colour, scalar, angle, vector and quaternion helpers declared in the header.
 * Apart from the velocity and result references that callers pass in, the functions keep no state.
 * The angle versions reduce to the plain ones by first taking the shortest difference with
 * DeltaAngle, and the rotation builders rest on Normalize and AngleAxis. Degenerate input such as
 * a zero vector mostly gets a fixed answer, often zero or the identity, in place of a division by
 * zero.
 */
#include "engine/math/Math.h"

#include <cstdio>
#include <cstring>

namespace vantor {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Checks the length, then reads two digits per channel. "#FF8000" gives bytes 255, 128, 0 and the
// default alpha 255, so about (1, 0.502, 0, 1). On failure out is left untouched.
bool Color::FromHex(const char* text, Color& out) {
    if (!text) return false;
    if (*text == '#') ++text;
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[i * 2 + k];
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = 10 + c - 'a';
            else if (c >= 'A' && c <= 'F') d = 10 + c - 'A';
            else return false;
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

namespace Math {

// Also works with a above b: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

// Lands exactly on target once it is within maxDelta, so repeated calls settle instead of
// jittering around it. A negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // Floor rather than truncation makes negative t wrap upwards: t = -1 with length 3 gives -1 +
    // 3 = 2. The clamp catches rounding just outside the range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Wraps over twice the length, then folds the second half back: t = 4 with length 3 gives 3 - |4 -
// 3| = 2.
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// From 350 to 10 the raw -340 wraps to 20; from 10 to 350 the raw 340 becomes -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// Once within reach it returns target as given; until then the result continues from current and
// may leave 0..360. From 350 towards 10 with maxDelta 15 it returns 365.
float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

// Tolerance is relative, a millionth of the larger value. The tiny floor matters when both are
// zero, because the strict comparison would fail against a tolerance of zero.
bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Eases with 3t² - 2t³, flat at both ends: t = 0.25 becomes 0.15625.
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    // Keeps omega finite when smoothTime is zero or negative. A dt of zero returns early, leaving
    // velocity alone and avoiding the division by dt further down.
    smoothTime = std::max(0.0001f, smoothTime);
    if (dt <= 0.0f) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by limiting the distance acted on; target is then moved to match. The true
    // target is kept aside for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = (output - originalTarget) / dt;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    Vec3 d = target - current;
    float sq = glm::dot(d, d);
    // The zero test comes first because the line below divides by the distance, and a negative
    // maxDistance would otherwise reach it.
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
    return current + d / std::sqrt(sq) * maxDistance;
}

// The scalar method applied to the whole vector, so the speed limit holds for its length and not
// per axis.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (dt <= 0.0f) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    Vec3 newTarget = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 output = newTarget + (change + temp) * decay;
    // A positive dot product means the output has passed the target as seen from current. It is
    // put on the target, which makes the velocity zero.
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = (output - originalTarget) / dt;
    }
    return output;
}

Vec3 Normalize(const Vec3& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vec3(0.0f);
}
float Magnitude(const Vec3& v) { return glm::length(v); }
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float sq = glm::dot(v, v);
    // The strict test also keeps a zero vector away from the division.
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}
Vec3 Project(const Vec3& v, const Vec3& onNormal) {
    float sq = glm::dot(onNormal, onNormal);
    if (sq < Epsilon) return Vec3(0.0f);
    return onNormal * glm::dot(v, onNormal) / sq;
}
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }
Vec3 Reflect(const Vec3& direction, const Vec3& normal) {
    return direction - 2.0f * glm::dot(normal, direction) * normal;
}
float Angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    float d = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Rad2Deg;
}
// The sign comes from which side of axis the cross product falls on; a product of zero counts as
// positive.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float angle = Angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0.0f ? -angle : angle;
}
Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 Scale(const Vec3& a, const Vec3& b) { return a * b; }

// The axis may have any length. One too short to normalise gives no rotation.
Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = Normalize(axis);
    if (n == Vec3(0.0f)) return Identity();
    float half = degrees * Deg2Rad * 0.5f;
    float s = std::sin(half);
    return Quat(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quat Euler(float x, float y, float z) {
    // The rightmost factor acts first, so roll is applied, then pitch, then yaw. EulerAngles
    // relies on this order.
    return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}
Quat Euler(const Vec3& d) { return Euler(d.x, d.y, d.z); }

namespace {
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // fmod of a tiny negative value can round to 360.
    if (r >= 360.0f) r = 0.0f;
    return r;
}
}  // namespace

Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    Mat3 m = glm::mat3_cast(q);
    // Element (row i, column j) is m[j][i] in column-major storage.
    auto R = [&](int i, int j) { return m[j][i]; };
    // For the order used by Euler, this matrix element is minus the sine of pitch. Clamped because
    // rounding could take it out of asin's range.
    float sp = Clamp(-R(1, 2), -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    if (std::fabs(sp) < 0.99999f) {
        yaw = std::atan2(R(0, 2), R(2, 2));
        roll = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Looking straight up or down: roll folds into yaw.
        yaw = std::atan2(-R(2, 0), R(0, 0));
        roll = 0.0f;
    }
    // asin and atan2 give signed angles, so a pitch of -10 is reported as 350.
    return {Wrap360(pitch * Rad2Deg), Wrap360(yaw * Rad2Deg), Wrap360(roll * Rad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 z = Normalize(forward);
    if (z == Vec3(0.0f)) return Identity();
    Vec3 x = glm::cross(up, z);
    // A zero up vector lands here too. The substitute is chosen by how vertical z is, so it can't
    // be parallel to z itself.
    if (glm::dot(x, x) < 1e-12f) {
        // Up parallel to forward: pick any perpendicular right axis.
        x = glm::cross(std::fabs(z.y) < 0.9f ? Vector3::up : Vector3::right, z);
    }
    x = glm::normalize(x);
    // Already unit length, since z and x are perpendicular unit vectors.
    Vec3 y = glm::cross(z, x);
    Mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalize(from), b = Normalize(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) return Identity();
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    // Opposite directions have no single shortest turn and their cross product vanishes, so any
    // axis perpendicular to a will do; up is used when a lies along right.
    if (d <= -1.0f + 1e-6f) {
        Vec3 axis = glm::cross(Vector3::right, a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vector3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = glm::cross(a, b);
    // s is twice the cosine of half the angle, so s / 2 is w and c / s has the sine of the half
    // angle as its length. At 90 degrees d = 0, s is about 1.414 and w about 0.707.
    float s = std::sqrt((1.0f + d) * 2.0f);
    return glm::normalize(Quat(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

Quat SlerpUnclamped(const Quat& a, const Quat& bIn, float t) {
    Quat b = bIn;
    float cosTheta = glm::dot(a, b);
    // q and -q are the same rotation; flipping one takes the shorter arc.
    if (cosTheta < 0.0f) {
        b = -b;
        cosTheta = -cosTheta;
    }
    // For nearly equal rotations sin(theta) approaches zero, so a straight blend replaces the
    // division.
    if (cosTheta > 0.9995f) return glm::normalize(a + (b - a) * t);
    float theta = std::acos(Clamp(cosTheta, -1.0f, 1.0f));
    float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}
Quat Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
Quat Lerp(const Quat& a, const Quat& bIn, float t) {
    t = Clamp01(t);
    Quat b = glm::dot(a, bIn) < 0.0f ? -bIn : bIn;
    return glm::normalize(a * (1.0f - t) + b * t);
}
float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Snaps tiny differences to exactly 0, which RotateTowards tests for before dividing by the
    // angle.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3; the cap at 1 stops it from passing the
    // target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}
Quat Inverse(const Quat& q) { return glm::inverse(q); }
Quat Normalize(const Quat& q) {
    float l = glm::length(q);
    return l > 1e-12f ? q / l : Identity();
}
void ToAngleAxis(const Quat& qIn, float& degrees, Vec3& axis) {
    Quat q = Normalize(qIn);
    // A non-negative w keeps the angle within 0..180. Near zero rotation the axis is undefined,
    // and right is returned.
    if (q.w < 0) q = -q;
    float w = Clamp(q.w, -1.0f, 1.0f);
    degrees = 2.0f * std::acos(w) * Rad2Deg;
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    axis = s < 1e-6f ? Vector3::right : Vec3(q.x, q.y, q.z) / s;
}

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the rotation's columns equals multiplying by a scale matrix on the right, so scale
    // acts before rotation.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(t, 1.0f);
    return m;
}

}  // namespace Math
}  // namespace vantor
