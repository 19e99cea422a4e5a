/*
 * Turns control points into an evenly spaced run of frames along a curve. Edits only raise a
 * version number; the next read that finds the tables out of date rebuilds them in two stages: a
 * dense table of positions with running distance, then samples read from it at equal distances.
 * Points and both tables are in local space, and the world variants go through the transform.
 * Const reads can rewrite the cached tables, so calls from several threads need a lock outside.
 */
#include "engine/spline/SplineComputer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace vantor {
namespace {
// Dense steps per span for the arc-length table; fine enough that linear reading between
// them is well under a centimetre off on track-sized curves.
constexpr int kStepsPerSpan = 32;

Vec3 SafeNormalize(const Vec3& v, const Vec3& fallback) {
    float len = glm::length(v);
    return len > 1e-6f ? v / len : fallback;
}
}  // namespace

void SplineComputer::Invalidate() { ++version; }

void SplineComputer::SetPoints(std::vector<SplinePoint> localPoints) {
    points = std::move(localPoints);
    Invalidate();
}

// Added points copy the last one, so they lie on top of it until moved; a negative count empties
// the spline.
void SplineComputer::SetPointCount(int count) {
    count = std::max(0, count);
    SplinePoint fill = points.empty() ? SplinePoint{} : points.back();
    points.resize(static_cast<size_t>(count), fill);
    Invalidate();
}

Vec3 SplineComputer::GetPointPosition(int index) const {
    if (index < 0 || index >= PointCount()) return Vec3(0.0f);
    return GetTransform().TransformPoint(points[static_cast<size_t>(index)].position);
}

void SplineComputer::SetPointPosition(int index, const Vec3& worldPosition) {
    if (index < 0 || index >= PointCount()) return;
    points[static_cast<size_t>(index)].position = GetTransform().InverseTransformPoint(worldPosition);
    Invalidate();
}

Vec3 SplineComputer::GetPointNormal(int index) const {
    if (index < 0 || index >= PointCount()) return Vec3(0, 1, 0);
    return GetTransform().TransformDirection(points[static_cast<size_t>(index)].normal);
}

void SplineComputer::SetPointNormal(int index, const Vec3& worldNormal) {
    if (index < 0 || index >= PointCount()) return;
    points[static_cast<size_t>(index)].normal =
        SafeNormalize(GetTransform().InverseTransformDirection(worldNormal), Vec3(0, 1, 0));
    Invalidate();
}

void SplineComputer::SetPointSize(int index, float size) {
    if (index < 0 || index >= PointCount()) return;
    points[static_cast<size_t>(index)].size = size;
    Invalidate();
}

// A closed spline wraps the index: with 4 points, -1 gives (-1 + 4) % 4 = 3. An open one clamps to
// its ends. Needs at least one point.
const SplinePoint& SplineComputer::PointAt(int index) const {
    const int n = PointCount();
    if (closed) index = ((index % n) + n) % n;
    else index = std::clamp(index, 0, n - 1);
    return points[static_cast<size_t>(index)];
}

// A uniform Catmull-Rom segment that passes through point span at t = 0 and point span + 1 at t =
// 1, shaped by the neighbour on each side.
Vec3 SplineComputer::CurvePosition(int span, float t) const {
    const Vec3& p1 = PointAt(span).position;
    const Vec3& p2 = PointAt(span + 1).position;
    if (type == SplineType::Linear) return p1 + (p2 - p1) * t;
    // Open ends mirror the neighbour so the end tangent follows the first/last span.
    Vec3 p0 = (!closed && span == 0) ? p1 * 2.0f - p2 : PointAt(span - 1).position;
    Vec3 p3 = (!closed && span + 2 >= PointCount()) ? p2 * 2.0f - p1 : PointAt(span + 2).position;
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Derivative of CurvePosition by t, not of unit length; a change to one formula must be matched in
// the other.
Vec3 SplineComputer::CurveTangent(int span, float t) const {
    const Vec3& p1 = PointAt(span).position;
    const Vec3& p2 = PointAt(span + 1).position;
    if (type == SplineType::Linear) return p2 - p1;
    // At an open start with p1 = 0 and p2 = 4, p0 is -4 and the tangent at t = 0 is (4 + 4) / 2 =
    // 4, the same as p2 - p1.
    Vec3 p0 = (!closed && span == 0) ? p1 * 2.0f - p2 : PointAt(span - 1).position;
    Vec3 p3 = (!closed && span + 2 >= PointCount()) ? p2 * 2.0f - p1 : PointAt(span + 2).position;
    float t2 = t * t;
    return 0.5f * ((-p0 + p2) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t +
                   3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t2);
}

// Forces a new build without an edit, as long as version is not 0.
void SplineComputer::Rebuild() const {
    builtVersion = 0;
    EnsureBuilt();
}

void SplineComputer::EnsureBuilt() const {
    if (builtVersion == version) return;
    builtVersion = version;
    dense.clear();
    samples.clear();
    const int n = PointCount();
    if (n == 0) return;
    if (n == 1) {
        const SplinePoint& p = points[0];
        // One point has no direction, so the frame faces +Z and the length is 0.
        dense.push_back({p.position, Vec3(0, 0, 1), SafeNormalize(p.normal, Vec3(0, 1, 0)), p.size, 0.0f});
    } else {
        const int spans = closed ? n : n - 1;
        dense.reserve(static_cast<size_t>(spans * kStepsPerSpan + 1));
        float dist = 0.0f;
        for (int s = 0; s < spans; ++s) {
            const SplinePoint& a = PointAt(s);
            const SplinePoint& b = PointAt(s + 1);
            // Later spans skip k = 0, which is the previous span's last entry. Three spans give 3
            // * 32 + 1 = 97 entries.
            for (int k = (s == 0 ? 0 : 1); k <= kStepsPerSpan; ++k) {
                float t = static_cast<float>(k) / kStepsPerSpan;
                Vec3 pos = CurvePosition(s, t);
                // A sum of straight chords; it never falls, which the binary search in
                // SampleAtDistance relies on.
                if (!dense.empty()) dist += glm::distance(dense.back().position, pos);
                // Where the tangent vanishes, the previous direction carries on.
                Vec3 tan = SafeNormalize(CurveTangent(s, t), dense.empty() ? Vec3(0, 0, 1) : dense.back().tangent);
                Vec3 nrm = SafeNormalize(glm::mix(a.normal, b.normal, t), Vec3(0, 1, 0));
                dense.push_back({pos, tan, nrm, a.size + (b.size - a.size) * t, dist});
            }
        }
    }
    const float length = dense.back().distance;
    const float spacing = std::max(sampleSpacing, 0.01f);
    // The spacing is an upper limit: length 10 at spacing 3 gives ceil(3.33) + 1 = 5 samples, 2.5
    // apart, so that the last one falls on the end.
    const int count = length > 0.0f ? std::max(2, static_cast<int>(std::ceil(length / spacing)) + 1) : 1;
    samples.reserve(static_cast<size_t>(count));
    Vec3 upHint = dense.front().normal;
    // Must run from start to end, because upHint carries each sample's up to the next.
    for (int i = 0; i < count; ++i) {
        float d = count > 1 ? length * static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        samples.push_back(SampleAtDistance(d, upHint));
    }
}

// Needs a non-empty dense table. Blends the two entries around d: with entries at 1.0 and 1.5, d =
// 1.2 gives f = 0.4. upHint is read as a fallback and then overwritten with the up that was used.
SplineSample SplineComputer::SampleAtDistance(float d, Vec3& upHint) const {
    SplineSample out;
    const float length = dense.back().distance;
    d = std::clamp(d, 0.0f, length);
    auto it = std::lower_bound(dense.begin(), dense.end(), d,
                               [](const Dense& e, float v) { return e.distance < v; });
    size_t hi = static_cast<size_t>(std::distance(dense.begin(), it));
    if (hi >= dense.size()) hi = dense.size() - 1;
    size_t lo = hi > 0 ? hi - 1 : 0;
    float span = dense[hi].distance - dense[lo].distance;
    // Guards the division when both entries share a distance, as at d = 0, where lo equals hi.
    float f = span > 1e-9f ? (d - dense[lo].distance) / span : 0.0f;
    const Dense& a = dense[lo];
    const Dense& b = dense[hi];
    out.position = glm::mix(a.position, b.position, f);
    Vec3 fwd = SafeNormalize(glm::mix(a.tangent, b.tangent, f), a.tangent);
    Vec3 nrm = SafeNormalize(glm::mix(a.normal, b.normal, f), a.normal);
    // Keep the up perpendicular to the curve; when the authored normal runs along the curve
    // the previous sample's up carries on so the frame does not flip.
    Vec3 up = nrm - fwd * glm::dot(nrm, fwd);
    if (glm::length(up) < 1e-3f) up = upHint - fwd * glm::dot(upHint, fwd);
    up = SafeNormalize(up, Vec3(0, 1, 0));
    upHint = up;
    out.rotation = Math::LookRotation(fwd, up);
    out.size = a.size + (b.size - a.size) * f;
    out.distance = d;
    out.percent = length > 0.0f ? d / length : 0.0;
    return out;
}

const std::vector<SplineSample>& SplineComputer::Samples() const {
    EnsureBuilt();
    return samples;
}

std::vector<SplineSample> SplineComputer::WorldSamples() const {
    const auto& local = Samples();
    std::vector<SplineSample> out(local);
    const Transform& t = GetTransform();
    Quat r = t.Rotation();
    // Size, distance and percent keep their local values.
    for (auto& s : out) {
        s.position = t.TransformPoint(s.position);
        s.rotation = Math::Normalize(r * s.rotation);
    }
    return out;
}

SplineSample SplineComputer::Evaluate(double percent) const {
    EnsureBuilt();
    if (dense.empty()) return {};
    Vec3 hint = dense.front().normal;
    // Reading the hint from the nearest table sample keeps Evaluate's frame in step with
    // the sampled one.
    if (!samples.empty()) {
        // Samples are evenly spaced, so percent maps straight to an index, rounded down: 0.49 with
        // 5 samples gives 1.96, so index 1.
        size_t idx = static_cast<size_t>(std::clamp(percent, 0.0, 1.0) * static_cast<double>(samples.size() - 1));
        hint = samples[idx].Up();
    }
    return SampleAtDistance(static_cast<float>(std::clamp(percent, 0.0, 1.0)) * dense.back().distance, hint);
}

// Measured in local space, so the transform's scale is not included; fewer than two points give 0.
float SplineComputer::Length() const {
    EnsureBuilt();
    return dense.empty() ? 0.0f : dense.back().distance;
}

}  // namespace vantor
