#include <gtest/gtest.h>

#include "engine/render/SkyDome.h"

#include <algorithm>

using namespace vantor;

TEST(SkyDome, GradientCloudsAndSunGlow) {
    SkySettings sky;
    sky.cloudCover = 0.0f;  // clear sky: the gradient alone
    const Vec3 sunDir = Math::Normalize(Vec3(0, -1, 1));
    Color zenith = SkyColor(sky, Vector3::up, sunDir, Color::Black());
    EXPECT_NEAR(zenith.b, sky.zenith.b, 1e-4f);
    EXPECT_NEAR(zenith.r, sky.zenith.r, 1e-4f);
    Color horizon = SkyColor(sky, Vector3::forward, sunDir, Color::Black());
    EXPECT_NEAR(horizon.g, sky.horizon.g, 1e-4f);
    Color below = SkyColor(sky, Vector3::down, sunDir, Color::Black());
    EXPECT_NEAR(below.r, sky.ground.r, 1e-4f);
    // Looking towards the sun is brighter than away from it.
    Vec3 towards = -sunDir;
    EXPECT_GT(SkyColor(sky, towards, sunDir, Color::White()).r, SkyColor(sky, towards, sunDir, Color::Black()).r);

    // Full cover turns the sky overhead white.
    sky.cloudCover = 1.0f;
    Color overcast = SkyColor(sky, Math::Normalize(Vec3(0.1f, 1, 0.2f)), sunDir, Color::Black());
    EXPECT_GT(overcast.r, 0.8f);

    MeshData dome = BuildSkyDome(sky, sunDir, Color::White(), 16, 6);
    EXPECT_EQ(dome.positions.size(), dome.colors.size());
    EXPECT_EQ(dome.TriangleCount(), size_t(16 * 2 * (6 + 3)));
    float lowest = 1.0f, highest = -1.0f;
    for (const Vec3& p : dome.positions) {
        ASSERT_NEAR(Math::Magnitude(p), 1.0f, 1e-4f);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    // Straight down to straight up: a view with the sky does not clear its colour, so the
    // dome must cover every direction.
    EXPECT_NEAR(lowest, -1.0f, 1e-4f);
    EXPECT_NEAR(highest, 1.0f, 1e-4f);
}
