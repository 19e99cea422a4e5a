#pragma once
// A spline through control points, sampled at even distances. Control points are kept in
// the local space of the computer's object, so moving the object moves the whole curve;
// the world-space accessors convert through the object's pose.
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

enum class SplineType {
    CatmullRom,  // passes through every control point
    Linear,      // straight spans between the points
};

struct SplinePoint {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // the track's up at this point
    float size = 1.0f;              // scales the swept cross-section
};

// One evenly spaced sample. Rotation looks along the curve with its up as close to the
// interpolated control normal as the curve allows.
struct SplineSample {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    float size = 1.0f;
    double percent = 0.0;   // 0..1 of the curve's length
    float distance = 0.0f;  // metres from the start

    Vec3 Forward() const { return rotation * Vec3(0, 0, 1); }
    Vec3 Up() const { return rotation * Vec3(0, 1, 0); }
    Vec3 Right() const { return rotation * Vec3(1, 0, 0); }
};

class SplineComputer : public Component {
public:
    SplineType type = SplineType::CatmullRom;
    // A closed spline joins its last point back to the first.
    bool closed = false;
    // Target distance between samples in metres (the actual spacing divides the length evenly).
    float sampleSpacing = 1.0f;

    void SetPoints(std::vector<SplinePoint> localPoints);
    const std::vector<SplinePoint>& Points() const { return points; }
    int PointCount() const { return static_cast<int>(points.size()); }
    // Grows or shrinks the list; new points copy the last one (or sit at the origin).
    void SetPointCount(int count);

    // World-space access to single points (authoring tools write through these).
    Vec3 GetPointPosition(int index) const;
    void SetPointPosition(int index, const Vec3& worldPosition);
    Vec3 GetPointNormal(int index) const;
    void SetPointNormal(int index, const Vec3& worldNormal);
    void SetPointSize(int index, float size);

    // Samples in the computer's local space; rebuilt on demand after an edit.
    const std::vector<SplineSample>& Samples() const;
    int SampleCount() const { return static_cast<int>(Samples().size()); }
    // The same samples in world space.
    std::vector<SplineSample> WorldSamples() const;
    // Local-space sample at a fraction of the length (0..1, clamped), between the table's
    // entries.
    SplineSample Evaluate(double percent) const;
    // Local-space length.
    float Length() const;
    // Bumped on every edit so that dependants know to rebuild.
    uint64_t Version() const { return version; }
    // Forces the sample table to be recomputed now.
    void Rebuild() const;

private:
    struct Dense {
        Vec3 position;
        Vec3 tangent;
        Vec3 normal;
        float size;
        float distance;
    };
    void Invalidate();
    void EnsureBuilt() const;
    Vec3 CurvePosition(int span, float t) const;
    Vec3 CurveTangent(int span, float t) const;
    const SplinePoint& PointAt(int index) const;
    SplineSample SampleAtDistance(float d, Vec3& upHint) const;

    std::vector<SplinePoint> points;
    uint64_t version = 1;
    mutable uint64_t builtVersion = 0;
    mutable std::vector<Dense> dense;
    mutable std::vector<SplineSample> samples;
};

}  // namespace vantor
