#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "content/builders/TrackSampleMeshes.h"

using namespace vantor;
namespace TS = vantor::TrackSampleMeshes;

namespace {

// The road's cross-section swept by hand over `segments` 8 m segments, a point at arc length
// s and height y across placed by `place`, which also gives the surface's normal there.
MeshData Sweep(int segments, const std::function<void(float x, float y, float s, Vec3& p, Vec3& n)>& place) {
    const MeshData& sample = *TS::Surface();
    MeshData m;
    m.submeshes.resize(1);
    for (int seg = 0; seg < segments; ++seg)
        for (const Vec3& q : sample.positions) {
            Vec3 p, n;
            place(q.x, q.y, (static_cast<float>(seg) + q.z) * 8.0f, p, n);
            m.positions.push_back(p);
            m.normals.push_back(n);
        }
    return m;
}

}  // namespace

// How far a road drawn from fewer rows lies off its collider: nothing on a straight or along
// a flat bend (the dropped rows lie in the road's plane), the chord's sagitta over a loop.
TEST(TrackSamples, RowGapIsTheStrayOffTheSurface) {
    const float r = 10.0f;
    const MeshData straight = Sweep(3, [](float x, float y, float s, Vec3& p, Vec3& n) {
        p = Vec3(x * 5.0f, y, s);
        n = Vec3(0, 1, 0);
    });
    const MeshData bend = Sweep(3, [r](float x, float y, float s, Vec3& p, Vec3& n) {
        const float a = s / (r + 6.0f), rad = r + 6.0f + x * 5.0f;
        p = Vec3(rad * std::cos(a), y, rad * std::sin(a));
        n = Vec3(0, 1, 0);
    });
    const MeshData loop = Sweep(3, [r](float x, float y, float s, Vec3& p, Vec3& n) {
        const float a = s / r;
        p = Vec3(x * 5.0f, r - (r - y) * std::cos(a), (r - y) * std::sin(a));
        n = Vec3(0, std::cos(a), -std::sin(a));
    });
    struct Case {
        const char* name;
        const MeshData* mesh;
        int rows;
        float gap;
        bool anyDirection = false;
    };
    // Two rows a segment: chords of 4 m; four: 2 m. A chord spanning angle t on radius r
    // strays r (1 - cos(t / 2)) at its middle.
    const Case cases[] = {
        {"straight", &straight, 2, 0.0f},
        {"flat bend", &bend, 2, 0.0f},
        {"loop, two rows", &loop, 2, r * (1.0f - std::cos(2.0f / r))},
        {"loop, four rows", &loop, 4, r * (1.0f - std::cos(1.0f / r))},
        // Counted along the road as well, a flat bend strays by the sagitta of its outer edge
        // (radius r + 11 m, the chord spanning 4 m of the centre line's r + 6).
        {"flat bend, any direction", &bend, 2, (r + 11.0f) * (1.0f - std::cos(2.0f / (r + 6.0f))), true},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TS::RowGap(*c.mesh, *TS::Surface(), c.rows, c.anyDirection), c.gap, 2e-3f) << c.name;

    // A mesh not laid out segment by segment from the sample, or a row count the sample's
    // rows do not divide into, has no answer.
    MeshData odd = straight;
    odd.positions.pop_back();
    EXPECT_TRUE(std::isinf(TS::RowGap(odd, *TS::Surface(), 2)));
    EXPECT_TRUE(std::isinf(TS::RowGap(straight, *TS::Surface(), 3)));

    // The copies drawn near keep only the sample's own vertices, on the same faces.
    for (const TS::SamplePtr& sample : {TS::Surface(), TS::Wall()})
        for (int rows : {2, 4}) {
            const TS::SamplePtr near = TS::Near(sample, rows);
            ASSERT_NE(near, nullptr);
            EXPECT_LE(near->submeshes[0].size(), sample->submeshes[0].size() * static_cast<size_t>(rows) / 8);
            for (size_t i = 0; i < near->positions.size(); ++i) {
                bool found = false;
                for (size_t j = 0; j < sample->positions.size(); ++j)
                    found |= glm::length(near->positions[i] - sample->positions[j]) < 1e-6f &&
                             glm::dot(near->normals[i], sample->normals[j]) > 0.99f;
                EXPECT_TRUE(found) << i;
            }
        }
    EXPECT_EQ(TS::Near(TS::Bar(), 2), nullptr);
}
