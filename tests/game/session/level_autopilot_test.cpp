#include <gtest/gtest.h>

#include "engine/time/Engine.h"
#include "game/session/LevelAutopilot.h"

using namespace vantor;

namespace {
class AutopilotLine : public ::testing::Test {
protected:
    Engine engine;
    LevelAutopilot* pilot = engine.CreateObject("pilot")->AddComponent<LevelAutopilot>();
    void SetUp() override {
        // An L: 100 m north at 120, then 100 m east at 60.
        pilot->line = {{Vec3(0, 0, 0), 120}, {Vec3(0, 0, 100), 120}, {Vec3(100, 0, 100), 60}, {Vec3(200, 0, 100), 60}};
    }
};
}  // namespace

TEST_F(AutopilotLine, NearestSegmentMovesForwardOnly) {
    EXPECT_EQ(pilot->NearestSegment(Vec3(1, 0, 50)), 0);
    EXPECT_EQ(pilot->NearestSegment(Vec3(50, 0, 101)), 1);
    // The search looks at most one segment back, so a line passing near itself does not
    // send the car back.
    EXPECT_EQ(pilot->NearestSegment(Vec3(0, 0, 5)), 0);
    EXPECT_EQ(pilot->NearestSegment(Vec3(150, 0, 100)), 2);
    EXPECT_EQ(pilot->NearestSegment(Vec3(0, 0, 5)), 1);
}

TEST_F(AutopilotLine, PursuitPointFollowsTheLineRoundCorners) {
    Vec3 a = pilot->PointAhead(0, Vec3(2, 0, 90), 20.0f);
    EXPECT_NEAR(a.x, 10.0f, 1e-3f);  // 10 m to the corner, 10 m along the next leg
    EXPECT_NEAR(a.z, 100.0f, 1e-3f);
    // Past the end it carries on straight.
    Vec3 b = pilot->PointAhead(2, Vec3(195, 0, 100), 20.0f);
    EXPECT_NEAR(b.x, 215.0f, 1e-3f);
}

TEST_F(AutopilotLine, BrakesAheadOfASlowerStretch) {
    // Far from the corner: the stretch's own speed.
    EXPECT_FLOAT_EQ(pilot->TargetSpeed(0, Vec3(0, 0, 10)), 120.0f);
    // A point's speed holds from that point on: the slow stretch starts at point 2.
    EXPECT_FLOAT_EQ(pilot->TargetSpeed(0, Vec3(0, 0, 80)), 120.0f);
    // 20 m before it: 60 plus what can be braked over 20 m.
    EXPECT_NEAR(pilot->TargetSpeed(1, Vec3(80, 0, 100)), 60.0f + 20.0f * 0.9f, 1e-3f);
    EXPECT_FLOAT_EQ(pilot->TargetSpeed(2, Vec3(150, 0, 100)), 60.0f);
}

TEST_F(AutopilotLine, ProgressByDistance) {
    EXPECT_FLOAT_EQ(pilot->Progress(), 0.0f);
    pilot->NearestSegment(Vec3(50, 0, 101));
    EXPECT_NEAR(pilot->Progress(), 100.0f / 300.0f, 1e-5f);
}
