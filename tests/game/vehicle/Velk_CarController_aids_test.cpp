/*
 * Checks the controller's driving aids, its path following and its scrape contacts one step at a
 * time. Most tests let a CarRig settle until its wheels touch the ground, then overwrite the
 * controller's public fields and wheel hits and call a single method directly, so that no frame in
 * between changes the inputs. Expected values are worked out by hand from those fields. The path
 * lookups need only a bare controller, while one test drives a whole line through the engine's
 * frames.
 */
#include <gtest/gtest.h>

#include "CarRig.h"
#include "game/core/ConstantParameters.h"

namespace vantor::test {
namespace {

TEST(VelkAids, DownforceOnlyWhileThrottling) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    ASSERT_NE(c.downForceLayerCheck, 0u);
    c.directionUp = rig.car->GetTransform().Up();
    // Index 0 is the step on which the ray is cast, and the call moves it on to 1. Setting it back
    // to 0 forces a new ray without waiting for the count to come round.
    c.raycastFrameIndex = 0;
    c.gasInput = 0.0f;
    c.ApplyDownForce();
    EXPECT_FLOAT_EQ(c.downForceMagnitude, 0.0f);
    EXPECT_EQ(c.raycastFrameIndex, 1);
    c.gasInput = 1.0f;
    c.ApplyDownForce();  // not a ray step: the old magnitude stays
    EXPECT_FLOAT_EQ(c.downForceMagnitude, 0.0f);
    c.raycastFrameIndex = 0;
    c.ApplyDownForce();
    EXPECT_FLOAT_EQ(c.downForceMagnitude, c.downForce);
    // Off the track layers nothing pulls.
    c.downForceLayerCheck = 0;
    c.raycastFrameIndex = 0;
    c.ApplyDownForce();
    EXPECT_FLOAT_EQ(c.downForceMagnitude, 0.0f);
}

TEST(VelkAids, AntiRollPushesOnlyGroundedWheelsButCountsTheLiftedOne) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.directionUp = Vector3::up;
    for (Velk_WheelCollider* w : {rig.FL(), rig.FR(), rig.RL(), rig.RR()}) ASSERT_TRUE(w->isGrounded);
    // Front left in the air: travel 1; front right keeps its contact.
    rig.FL()->isGrounded = false;
    Velk_WheelCollider* fr = rig.FR();
    float y = fr->GetTransform().InverseTransformPoint(fr->wheelHit.point).y;
    // The contact lies -y below the wheel's mount; taking off the radius leaves how far the spring
    // is let out, as a share of its full travel. A contact 0.45 below with radius 0.35 and
    // suspension 0.2 gives 0.5, and a hanging wheel counts as 1.
    float travel = (-y - fr->wheelCollider->radius) / fr->wheelCollider->suspensionDistance;
    // Level rear: no rear force.
    rig.RR()->wheelHit = rig.RL()->wheelHit;
    // The left contact is carried over through both wheels' local spaces, so the two rear wheels
    // have equal travel and their bar adds nothing to the measured force.
    rig.RR()->wheelHit.point = rig.RR()->GetTransform().TransformPoint(
        rig.RL()->GetTransform().InverseTransformPoint(rig.RL()->wheelHit.point));
    Vec3 before = rig.body->PendingForce();
    c.AntiRollBars();
    // The difference leaves out any force already waiting on the body, so what remains comes from
    // AntiRollBars alone.
    Vec3 f = rig.body->PendingForce() - before;
    // The lifted wheel counts as 1 even though it gets no push itself. With a travel of 0.5 and a
    // bar of 5000 the grounded wheel is pushed up with 2500.
    float expected = (1.0f - travel) * c.antiRollFrontHorizontal;
    EXPECT_GT(expected, 0.0f);
    EXPECT_NEAR(f.y, expected, expected * 1e-3f + 1e-2f) << "only the grounded partner is pushed";
}

TEST(VelkAids, SteerHelperIdleWithAWheelInTheAir) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    rig.body->SetVelocity({0.0f, 0.0f, 10.0f});
    rig.body->SetAngularVelocity({0.0f, 0.5f, 0.0f});
    // The helper would hardly arrive at 123 itself, so finding it unchanged shows that the angle
    // was not worked out.
    c.velocityAngle = 123.0f;
    // A yaw change of 2 degrees is under the limit of 10, so the lifted wheel is what holds the
    // helper back here.
    c.oldRotation = rig.car->GetTransform().EulerAngles().y - 2.0f;
    rig.RR()->isGrounded = false;
    Vec3 v = rig.body->Velocity(), w = rig.body->AngularVelocity();
    c.SteerHelper();
    EXPECT_FLOAT_EQ(c.velocityAngle, 123.0f);
    EXPECT_EQ(rig.body->Velocity(), v);
    EXPECT_EQ(rig.body->AngularVelocity(), w);

    rig.RR()->isGrounded = true;
    c.SteerHelper();
    EXPECT_NE(c.velocityAngle, 123.0f);
    EXPECT_NE(rig.body->Velocity(), v) << "yaw follow turned the velocity";

    // A yaw jump of 10 degrees or more is not followed.
    c.oldRotation = rig.car->GetTransform().EulerAngles().y + 350.0f;
    Vec3 v2 = rig.body->Velocity();
    rig.body->SetAngularVelocity({0.0f, 0.0f, 0.0f});
    c.SteerHelper();
    Vec3 v3 = rig.body->Velocity();
    EXPECT_NEAR(v3.x, v2.x, 1e-4f);
    EXPECT_NEAR(v3.z, v2.z, 1e-4f);
}

TEST(VelkAids, TractionHelperSoftensTheFrontSteeringIntoTheSlide) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.directionUp = Vector3::up;
    rig.body->SetVelocity({3.0f, 0.0f, 10.0f});
    rig.body->SetAngularVelocity({0.0f, 2.0f, 0.0f});
    // This first call is made to learn the sign of the slide angle. The steering below is chosen
    // from it, so the test does not depend on which side counts as positive.
    c.TractionHelper();
    ASSERT_NE(c.angle, 0.0f);
    // Steering against the slide (opposite sign) softens; with it, full stiffness.
    rig.FL()->wheelCollider->steerAngle = c.angle > 0 ? -10.0f : 10.0f;
    rig.FR()->wheelCollider->steerAngle = c.angle > 0 ? 10.0f : -10.0f;
    c.TractionHelper();
    // The softening grows with the yaw rate, here 2: a strength of 0.1 would leave a stiffness of
    // 0.8.
    EXPECT_NEAR(rig.FL()->tractionHelpedSidewaysStiffness, 1.0f - c.tractionHelperStrength * 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.FR()->tractionHelpedSidewaysStiffness, 1.0f);
}

TEST(VelkAids, StabilityCheckAndDriftFromWheelSlip) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    rig.FL()->wheelHit.sidewaysSlip = 0.1f;
    rig.FR()->wheelHit.sidewaysSlip = 0.2f;
    rig.RL()->wheelHit.sidewaysSlip = -0.1f;
    rig.RR()->wheelHit.sidewaysSlip = 0.05f;
    // Slips are added per axle with their signs: 0.1 + 0.2 = 0.3 in front and -0.1 + 0.05 = -0.05
    // at the rear.
    c.ESPCheck();
    EXPECT_NEAR(c.frontSlip, 0.3f, 1e-6f);
    EXPECT_NEAR(c.rearSlip, -0.05f, 1e-6f);
    EXPECT_TRUE(c.overSteering);
    EXPECT_FALSE(c.underSteering);

    c.speed = 40.0f;
    c.driftingNow = false;
    // The rear slips now add up to -0.1 + 0.4 = 0.3, which the second DriftVariables call takes as
    // the drift angle.
    rig.RR()->wheelHit.sidewaysSlip = 0.4f;
    c.DriftVariables();
    EXPECT_FLOAT_EQ(c.driftAngle, 0.0f) << "the first drifting step only arms";
    EXPECT_TRUE(c.driftingNow);
    c.DriftVariables();
    EXPECT_NEAR(c.driftAngle, 0.3f, 1e-6f);
}

TEST(VelkAids, NitrousBurnsAtFifteenAndRefillsAtAFiftiethOfIt) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.useNOS = true;
    // With a step of 0.02 s, 50 calls make one second. NOS is called directly, so no frame runs in
    // between that could set the inputs anew.
    c.fixedDeltaTime = 0.02f;
    c.fuelInput = 1.0f;
    c.changingGear = false;
    c.cutGas = false;
    c.gasInput = 1.0f;
    c.boostInput = 2.0f;
    c.NoS = 100.0f;
    c.nosSet = true;
    for (int i = 0; i < 50; ++i) c.NOS();  // 1 s
    // One second of burning takes 15 from the full 100.
    EXPECT_NEAR(c.NoS, 85.0f, 1e-3f);
    EXPECT_TRUE(c.NOSSound->IsPlaying());
    EXPECT_TRUE(c.NOSSoundTwo->IsPlaying());
    EXPECT_FALSE(c.nosSet);
    EXPECT_FLOAT_EQ(c.BoostInput(), 2.0f);

    c.gasInput = 0.7f;  // below 0.8: no burn
    c.NOS();
    EXPECT_NEAR(c.NoS, 85.0f, 1e-3f);

    c.boostInput = 1.0f;
    for (int i = 0; i < 500; ++i) c.NOS();  // 10 s
    // Refilling runs at 15 / 50 = 0.3 a second, so ten seconds bring 85 up to 88.
    EXPECT_NEAR(c.NoS, 88.0f, 1e-2f);
    EXPECT_FALSE(c.NOSSound->IsPlaying());
    EXPECT_TRUE(c.nosSet);

    c.NoS = 99.999f;
    for (int i = 0; i < 50; ++i) c.NOS();
    // The tank is not cut back to the exact maximum: the last refill step may carry it over by 15
    // / 50 * 0.02 = 0.006.
    EXPECT_LE(c.NoS, ConstantParameters::maxNosTank + 15.0f / 50.0f * 0.02f);
    EXPECT_GE(c.NoS, ConstantParameters::maxNosTank);

    c.NoS = 3.0f;  // too little to burn
    c.boostInput = 2.0f;
    c.gasInput = 1.0f;
    c.NOS();
    EXPECT_FLOAT_EQ(c.NoS, 3.0f);
    // The raw input still asks for 2, but BoostInput falls back to 1 when the tank cannot feed it.
    EXPECT_FLOAT_EQ(c.BoostInput(), 1.0f);
}

TEST(VelkAids, TurboBuildsWithThrottleAndRevs) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.useTurbo = true;
    c.fixedDeltaTime = 0.02f;
    c.fuelInput = 1.0f;
    c.gasInput = 1.0f;
    c.engineRPM = c.maxEngineRPM;
    // Four seconds of steps, because the boost climbs towards 30 gradually and is only near it at
    // the end.
    for (int i = 0; i < 200; ++i) c.Turbo();
    ASSERT_TRUE(c.turboSound);
    EXPECT_NEAR(c.turboBoost, 30.0f, 0.1f);
    EXPECT_GT(c.turboSound->volume, 0.9f);
    EXPECT_TRUE(c.turboSound->highPass);
}

// ------------------------------------------------------------ path following

std::vector<FollowPoint> StraightLine(int n, float spacing) {
    std::vector<Vec3> pos;
    std::vector<Quat> rot;
    for (int i = 0; i < n; ++i) {
        pos.push_back({0.0f, 0.0f, i * spacing});
        rot.push_back(Math::Identity());
    }
    return BuildFollowPoints(pos, rot);
}

TEST(VelkPath, FollowPointsAndForwardPose) {
    std::vector<Vec3> pos = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    std::vector<Quat> rot = {Math::Identity(), Math::Identity(), Math::Euler(0, 90, 0)};
    auto pts = BuildFollowPoints(pos, rot);
    EXPECT_FLOAT_EQ(pts[0].distanceForward, 10.0f);
    EXPECT_FLOAT_EQ(pts[2].distanceForward, 0.0f);
    // The last point has no next one to look at, so it takes over the direction before it, and a
    // pose past the end can still be worked out.
    EXPECT_EQ(pts[2].forward, pts[1].forward);

    Engine engine;
    SceneObject* o = engine.CreateObject("car");
    auto* c = o->AddComponent<Velk_CarController>();
    c->points = pts;
    Vec3 p;
    Quat q;
    c->GetForwardTransform(0, 5.0f, p, q);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    // Ten metres use up the first leg and five are left for the second, so the position is halfway
    // to point 2 and the rotation halfway between 0 and 90 degrees.
    c->GetForwardTransform(0, 15.0f, p, q);
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    EXPECT_NEAR(Math::Angle(q, Math::Euler(0, 45, 0)), 0.0f, 0.1f);
    // Both legs take 20 m and the remaining 10 m run on from x = 10 along the last forward, with
    // the last point's rotation.
    c->GetForwardTransform(0, 30.0f, p, q);  // beyond the end: along the last forward
    EXPECT_NEAR(p.x, 20.0f, 1e-3f);
    EXPECT_NEAR(Math::Angle(q, rot[2]), 0.0f, 0.1f);
}

TEST(VelkPath, ClosestPointSearchesTenAroundTheCoarsePick) {
    Engine engine;
    SceneObject* o = engine.CreateObject("car");
    auto* c = o->AddComponent<Velk_CarController>();
    c->FindClosestPoint();
    EXPECT_EQ(c->pointIndex, 0) << "no points";

    std::vector<Vec3> pos;
    for (int i = 0; i < 40; ++i) pos.push_back({0.0f, 0.0f, i * 1.0f});
    // Point 25 is moved right next to the car, but its tenth-point neighbours stay far.
    o->GetTransform().SetPosition({50.0f, 0.0f, 12.0f});
    // Point 25 is now 1 m from the car and point 12 is 50 m away, so a search over all points
    // would pick 25. The coarse pass looks at every tenth point and prefers 10, being 2 m off in z
    // against 8 m for 20.
    pos[25] = {49.0f, 0.0f, 12.0f};
    c->points = BuildFollowPoints(pos, std::vector<Quat>(pos.size(), Math::Identity()));
    c->FindClosestPoint();
    EXPECT_EQ(c->pointIndex, 12) << "coarse pick 10, fine pass 0..19: point 25 is out of reach";

    o->GetTransform().SetPosition({0.0f, 0.0f, 33.2f});
    // The coarse pass now picks 30, and the fine pass around it finds 33, which is 0.2 m away.
    c->FindClosestPoint();
    EXPECT_EQ(c->pointIndex, 33);
}

TEST(VelkPath, FollowingEndsAfterTheLastPointAndPausesInTheAir) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.points = StraightLine(30, 2.0f);  // 0 .. 58 m along +z, car at z = 0
    c.isFollowingPath = true;
    c.inputSteerEnabled = false;
    c.gravityBlending = true;
    c.isGrounded = false;
    c.followingPathGroundCheck = true;
    c.pointIndex = 3;
    // An arbitrary marker: it stays as long as FollowPath writes no steering and must be gone
    // after the landing.
    c.autoSteerInput = 0.42f;
    c.FollowPath();  // take-off
    EXPECT_FALSE(c.followingPathGroundCheck);
    EXPECT_EQ(c.gravityTimeStep, Velk_CarController::standardGravityTimeStep);
    c.FollowPath();
    EXPECT_EQ(c.pointIndex, 3) << "no advance in the air";
    EXPECT_FLOAT_EQ(c.autoSteerInput, 0.42f) << "no steering in the air";
    EXPECT_TRUE(c.isFollowingPath);

    c.isGrounded = true;
    // The car is put 1 m to the side of the line at z = 10, which is point 5 at 2 m spacing.
    rig.car->GetTransform().SetPosition({1.0f, rig.car->GetTransform().Position().y, 10.0f});
    // The transform was moved by hand, so physics must take over the new place before FollowPath
    // works with it.
    rig.world->SyncTransforms();
    c.FollowPath();  // landing: re-acquires and keeps the sideways place
    EXPECT_TRUE(c.followingPathGroundCheck);
    EXPECT_FALSE(c.calculateLateralOffset);
    EXPECT_NEAR(c.lateralOffset, 1.0f, 0.05f);
    EXPECT_GE(c.pointIndex, 5);
    EXPECT_NE(c.autoSteerInput, 0.42f);

    // The line ends at 58 m, so from 70 m there is nothing left to follow and steering goes back
    // to the input.
    rig.car->GetTransform().SetPosition({0.0f, rig.car->GetTransform().Position().y, 70.0f});
    rig.world->SyncTransforms();
    c.FollowPath();
    EXPECT_FALSE(c.isFollowingPath);
    EXPECT_TRUE(c.inputSteerEnabled);
    EXPECT_EQ(c.gravityTimeStep, Velk_CarController::standardGravityTimeStep);
}

TEST(VelkPath, DrivesAlongALineByItself) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    std::vector<Vec3> pos;
    for (int i = 0; i < 120; ++i) pos.push_back({3.0f, 0.0f, i * 2.0f});  // 3 m to the right
    c.points = BuildFollowPoints(pos, std::vector<Quat>(pos.size(), Math::Identity()));
    // Sets the starting index, so that following begins at the point nearest to the car.
    c.FindClosestPoint();
    c.isFollowingPath = true;
    c.inputSteerBlend = 1.0f;
    for (int i = 0; i < 300 && c.isFollowingPath; ++i) {
        // Eases the throttle above a speed of 50, so the car does not keep gaining speed while it
        // steers onto the line.
        c.gasInput = c.speed < 50.0f ? 1.0f : 0.2f;
        // Cleared before each frame, so the follower does not take the 3 m between car and line as
        // an offset to keep. The car then has to steer onto the line itself.
        c.calculateLateralOffset = false;
        rig.engine->RunFrames(1);
    }
    EXPECT_NEAR(rig.body->Position().x, 3.0f, 1.0f);
    EXPECT_GT(rig.body->Position().z, 40.0f);
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

TEST(VelkContacts, ScrapePointsLiveOneStepPastTheirLastReport) {
    CarRig rig;
    rig.Seconds(1.0f);
    auto& c = *rig.c;
    c.slideCollisionPoints.push_back({{1, 0, 0}, {1, 0, 0}, true});
    c.slideCollisionPoints.push_back({{2, 0, 0}, {2, 0, 0}, false});
    // A step removes the points whose retain flag is down and lowers it on the others. The first
    // point therefore lasts through this step and goes in the next, as nothing raises its flag
    // again.
    c.OnPhysicsStep();
    ASSERT_EQ(c.slideCollisionPoints.size(), 1u);
    EXPECT_FALSE(c.slideCollisionPoints[0].retain);
    c.OnPhysicsStep();
    EXPECT_TRUE(c.slideCollisionPoints.empty());
}

}  // namespace
}  // namespace vantor::test
