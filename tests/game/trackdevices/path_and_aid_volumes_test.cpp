/*
 * Tests volumes that act on a car passing through them: some hand it a path to follow, some switch
 * a driving aid while it is inside, and one makes it lose. Most tests put trigger boxes around a
 * simulated car and let physics deliver the contacts; the path table and one driving aid are also
 * exercised by direct calls. The win and lose flags and handlers are static, so tests that use
 * them have to undo their changes.
 */
#include <gtest/gtest.h>

#include "../vehicle/CarRig.h"
#include "engine/core/Log.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/session/FalloutPlane.h"
#include "game/trackdevices/CarVolumeDrivingAids.h"
#include "game/trackdevices/VelkCarFollowPath.h"

using namespace vantor;

namespace {

// Returns the object so that the caller can add the volume under test. The size is the full extent
// around pos: a z of 8 with length 2 covers 7 to 9.
SceneObject* TriggerAt(Engine& e, const char* name, const Vec3& pos, const Vec3& size) {
    SceneObject* o = e.CreateObject(name);
    o->GetTransform().SetPosition(pos);
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = true;
    return o;
}

SplineComputer* Line(Engine& e, const char* name, std::vector<Vec3> pts) {
    auto* s = e.CreateObject(name)->AddComponent<SplineComputer>();
    std::vector<SplinePoint> sp;
    for (auto& p : pts) sp.push_back({p});
    // Linear keeps the line straight between its points, so directions and distances can be worked
    // out by hand.
    s->type = SplineType::Linear;
    s->SetPoints(sp);
    return s;
}

}  // namespace

TEST(VelkCarFollowPath, TableFromSamples) {
    Engine engine;
    auto* spline = Line(engine, "short", {{0, 0, 0}, {0, 0, 0.5f}});
    spline->sampleSpacing = 10.0f;  // two samples only
    auto* path = engine.CreateObject("trigger")->AddComponent<VelkCarFollowPath>();
    path->splineComputer = spline;
    path->BuildPoints();
    ASSERT_EQ(path->points.size(), 2u);
    EXPECT_NEAR(path->points[0].distanceForward, 0.5f, 1e-5f);
    // Each entry looks ahead to the next one. The last has none, so it repeats the previous
    // direction and has distance 0.
    EXPECT_EQ(path->points[1].forward, path->points[0].forward);
    EXPECT_FLOAT_EQ(path->points[1].distanceForward, 0.0f);
    EXPECT_NEAR(glm::distance(path->points[0].forward, Vec3(0, 0, 1)), 0.0f, 1e-5f);

    // Fewer than two samples: the table stays empty.
    spline->SetPoints({{Vec3(1, 2, 3)}});
    // Rebuilding must also drop the two entries of the earlier build, or the car would get a path
    // that no longer exists.
    path->BuildPoints();
    EXPECT_TRUE(path->points.empty());
    path->splineComputer = nullptr;
    path->BuildPoints();
    EXPECT_TRUE(path->points.empty());
}

TEST(VelkCarFollowPath, CarEnteringTakesTheSharedTableFromTheNearestPoint) {
    test::CarRig rig;
    Engine& e = *rig.engine;
    // Begins far behind the trigger, whose near face is at z 7, so a car entering there is roughly
    // 27 along the line. That is why the starting index is expected well above 0.
    auto* lineA = Line(e, "lineA", {{0, 0.5f, -20}, {0, 0.5f, 60}});
    auto* lineB = Line(e, "lineB", {{0, 0.5f, 5}, {0, 0.5f, 200}});
    SceneObject* a = TriggerAt(e, "entryA", Vec3(0, 1, 8), Vec3(6, 4, 2));
    auto* pathA = a->AddComponent<VelkCarFollowPath>();
    pathA->splineComputer = lineA;
    pathA->steeringSensitivity = 0.7f;
    SceneObject* b = TriggerAt(e, "entryB", Vec3(0, 1, 30), Vec3(6, 4, 2));
    auto* pathB = b->AddComponent<VelkCarFollowPath>();
    pathB->splineComputer = lineB;

    // Gives the volumes time to start and build their tables before the car is sent off.
    rig.Seconds(0.5f);
    ASSERT_FALSE(pathA->points.empty());
    // Must exist before the car moves, since the message for lineA is logged during the drive.
    LogCapture log;
    rig.c->GasInput(1.0f);
    // Stops on the first frame of following, so pointIndex is still close to the value chosen on
    // entry.
    for (int i = 0; i < 600 && !rig.c->isFollowingPath; ++i) rig.engine->RunFrames(1);
    ASSERT_TRUE(rig.c->isFollowingPath) << "the car never reached the first trigger";
    EXPECT_TRUE(log.Contains("Follow path: lineA"));
    EXPECT_FLOAT_EQ(rig.c->followPathSteeringSensitivity, 0.7f);
    ASSERT_EQ(rig.c->points.size(), pathA->points.size());
    EXPECT_EQ(rig.c->points.front().position, pathA->points.front().position);
    // Following starts at the point nearest the car, not at the start of the line.
    EXPECT_GT(rig.c->pointIndex, 20);

    // isFollowingPath is already true from the first trigger, so the log message is what shows the
    // switch to the second line.
    for (int i = 0; i < 600 && !log.Contains("Follow path: lineB"); ++i) rig.engine->RunFrames(1);
    ASSERT_TRUE(log.Contains("Follow path: lineB"));
    EXPECT_EQ(rig.c->points.size(), pathB->points.size());
    EXPECT_EQ(rig.c->points.front().position, pathB->points.front().position);
    // The index now counts along lineB, which starts at z 5: entering near z 29 puts the car about
    // 24 along it.
    EXPECT_LT(rig.c->pointIndex, 40);
}

TEST(CarVolumeDrivingAids, LeavingRestoresTheValueTheCarHadOnEntry) {
    test::CarRig rig;
    Engine& e = *rig.engine;
    // Both boxes cover z 17 to 23, so the car is in both together. One turns its aid on and the
    // other turns its aid off, each the opposite of what the car starts with.
    TriggerAt(e, "gravity", Vec3(0, 1, 20), Vec3(8, 4, 6))->AddComponent<CarVolumeTriggerGravityBlend>();
    auto* steer = TriggerAt(e, "steer", Vec3(0, 1, 20), Vec3(8, 4, 6))->AddComponent<CarVolumeTriggerSteerHelper>();
    steer->active = false;
    rig.c->gravityBlending = false;
    rig.c->steeringHelper = true;
    rig.Seconds(0.3f);
    rig.c->GasInput(0.6f);
    bool sawInside = false;
    for (int i = 0; i < 900; ++i) {
        rig.engine->RunFrames(1);
        if (rig.c->gravityBlending) {
            sawInside = true;
            EXPECT_FALSE(rig.c->steeringHelper);
        }
        // Well past the end of the boxes at z 23, so both have been left when the final values are
        // read.
        if (rig.body->Position().z > 40.0f) break;
    }
    // Without this, a car that never arrived would pass the two checks below, because the restored
    // values equal the starting ones.
    ASSERT_TRUE(sawInside);
    EXPECT_FALSE(rig.c->gravityBlending);
    EXPECT_TRUE(rig.c->steeringHelper);
}

TEST(CarVolumeDrivingAids, DirectEnterAndLeaveKeepTheCarsOwnValue) {
    test::CarRig rig;
    auto* gravity = rig.engine->CreateObject("g")->AddComponent<CarVolumeTriggerGravityBlend>();
    rig.c->gravityBlending = true;  // already on: stays on after leaving
    gravity->active = false;
    // The reverse of the drive above: here the value on entry is true, so a Leave that simply
    // switched the aid off would fail.
    gravity->Enter(*rig.c);
    EXPECT_FALSE(rig.c->gravityBlending);
    gravity->Leave(*rig.c);
    EXPECT_TRUE(rig.c->gravityBlending);
}

class FalloutGate : public ::testing::TestWithParam<int> {};

// 0: a fresh attempt loses; 1: after a win nothing; 2: after a loss nothing.
TEST_P(FalloutGate, CarInThePlaneLosesOnlyOnAFreshAttempt) {
    test::CarRig rig;
    Engine& e = *rig.engine;
    // The box reaches 10 each way around the origin, so the car is inside from the start and needs
    // no driving.
    TriggerAt(e, "fallout", Vec3(0, 0.5f, 0), Vec3(20, 4, 20))->AddComponent<FalloutPlane>();
    TrackLevelGlobalEvent::ClearFlags();
    TrackLevelGlobalEvent::win = GetParam() == 1;
    TrackLevelGlobalEvent::fail = GetParam() == 2;
    int losses = 0;
    auto id = TrackLevelGlobalEvent::OnLose.Add([&] {
        ++losses;
        // Raising the flag records the loss, as a car that stays in the plane must be counted only
        // once.
        TrackLevelGlobalEvent::fail = true;
    });
    rig.Seconds(0.5f);
    EXPECT_EQ(losses, GetParam() == 0 ? 1 : 0);
    TrackLevelGlobalEvent::OnLose.Remove(id);
    TrackLevelGlobalEvent::ClearFlags();
}
INSTANTIATE_TEST_SUITE_P(States, FalloutGate, ::testing::Values(0, 1, 2));

TEST(FalloutPlane, IgnoresOtherColliders) {
    test::CarRig rig;
    Engine& e = *rig.engine;
    TrackLevelGlobalEvent::ClearFlags();
    int losses = 0;
    // This handler leaves the fail flag alone, so an earlier wrong loss could not hide a later
    // one.
    auto id = TrackLevelGlobalEvent::OnLose.Add([&] { ++losses; });
    SceneObject* rock = e.CreateObject("rock");
    // Everything happens around x 50, away from the car. The bodies start above the plane's top at
    // y 1.5 and fall into it.
    rock->GetTransform().SetPosition(Vec3(50, 3, 0));
    rock->AddComponent<SphereCollider>();
    rock->AddComponent<RigidBody>();
    TriggerAt(e, "fallout", Vec3(50, 0.5f, 0), Vec3(10, 2, 10))->AddComponent<FalloutPlane>();
    SceneObject* muscle = e.CreateObject("hand");
    muscle->tag = "Muscle";
    muscle->GetTransform().SetPosition(Vec3(50, 2.5f, 3));
    muscle->AddComponent<SphereCollider>()->radius = 0.2f;
    muscle->AddComponent<RigidBody>();
    // A static hook that decides which muscle counts as the hips, here by object name. It is
    // cleared at the end so that it does not carry over into other tests.
    FalloutPlane::isHipsMuscle = [](Collider& c) { return c.Owner().name == "hips"; };
    rig.Seconds(1.0f);
    EXPECT_EQ(losses, 0);
    SceneObject* hips = e.CreateObject("hips");
    hips->tag = "Muscle";
    hips->GetTransform().SetPosition(Vec3(50, 3, -3));
    hips->AddComponent<SphereCollider>()->radius = 0.2f;
    hips->AddComponent<RigidBody>();
    // The hips carry the same tag and radius as the hand, so the hook's answer is what makes this
    // fall count as a loss.
    rig.Seconds(1.0f);
    EXPECT_EQ(losses, 1);
    FalloutPlane::isHipsMuscle = nullptr;
    TrackLevelGlobalEvent::OnLose.Remove(id);
}
