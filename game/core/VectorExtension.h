#pragma once
#include "engine/math/Math.h"

namespace vantor {

// Component setters and the axes of a rotation, used to place cameras and characters on
// the horizontal plane.
struct VectorExtension {
    static Vec3 SetX(Vec3 p, float x) { p.x = x; return p; }
    static Vec3 SetY(Vec3 p, float y) { p.y = y; return p; }
    static Vec3 SetZ(Vec3 p, float z) { p.z = z; return p; }
    // The rotation's forward (z) axis. The name keeps the game's historical spelling.
    static Vec3 Foward(const Quat& q) { return q * Vector3::forward; }
    static Vec3 Right(const Quat& q) { return q * Vector3::right; }
    static Vec3 Up(const Quat& q) { return q * Vector3::up; }
};

}  // namespace vantor
