/*
 * Keeps a box as centre and half-size, which makes the containment and overlap tests one absolute
 * difference per axis; growing it goes through the corners and back.
 */
#pragma once
#include "engine/math/Math.h"

namespace vantor {

// Axis-aligned box given by its centre and half-size.
struct Bounds {
    // The default is a point at the origin, and encapsulating into it keeps the origin inside.
    Vec3 center{0.0f}, extents{0.0f};

    Bounds() = default;
    Bounds(const Vec3& c, const Vec3& e) : center(c), extents(e) {}
    static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }

    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    Vec3 Size() const { return extents * 2.0f; }
    void Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(Min(), p), glm::max(Max(), p)); }
    void Encapsulate(const Bounds& b) { *this = FromMinMax(glm::min(Min(), b.Min()), glm::max(Max(), b.Max())); }
    bool Contains(const Vec3& p) const {
        Vec3 d = glm::abs(p - center);
        // Points on a face count as inside, and likewise touching boxes intersect.
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    bool Intersects(const Bounds& b) const {
        Vec3 d = glm::abs(b.center - center);
        Vec3 e = extents + b.extents;
        return d.x <= e.x && d.y <= e.y && d.z <= e.z;
    }
    // Box around this one after transforming it by m (translation, rotation, scale).
    Bounds Transformed(const Mat4& m) const {
        Vec3 c = Vec3(m * Vec4(center, 1.0f));
        Mat3 a(m);
        // Absolute matrix columns give the furthest reach on each axis: extents (2, 1, 1) turned
        // 90 degrees about z become (1, 2, 1).
        Vec3 e = glm::abs(a[0]) * extents.x + glm::abs(a[1]) * extents.y + glm::abs(a[2]) * extents.z;
        return {c, e};
    }
};

}  // namespace vantor
