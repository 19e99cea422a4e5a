/*
 * Checks three kinds of ambient motion: a spring that pulls a target to its anchor, steady
 * spinners, and turbine blades driven through a kinematic body. The spring is advanced by hand in
 * fixed steps of 1/60 s, so each sample can be examined. The spinners and turbines run on engine
 * frames instead, and their tests record a reference orientation first and compare against it
 * after a known time.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/trackdevices/AmbientMovers.h"

using namespace vantor;

namespace {
struct Spring {
    // Must stay the first member: members are initialised in declaration order, and the
    // initialisers below create their objects from it.
    Engine engine;
    SceneObject* anchor = engine.CreateObject("anchor");
    SceneObject* target = engine.CreateObject("target");
    Oscilation* osc = anchor->AddComponent<Oscilation>();
    Spring() { osc->SetEnabled(false); }  // stepped by hand
};
}  // namespace

// Let go 0.1 above its anchor, the target swings down through it and back with a shrinking
// swing, and comes to rest exactly on the anchor.
TEST(Oscilation, SwingsDownThroughTheAnchorAndSettlesOnIt) {
    Spring s;
    s.anchor->GetTransform().SetPosition(Vec3(1, 2, 3));
    s.target->GetTransform().SetPosition(Vec3(1, 2.1f, 3));
    s.osc->SetTarget(&s.target->GetTransform());
    // Read before the first step. The target starts above the anchor, so the first swing has to go
    // down.
    EXPECT_FLOAT_EQ(s.osc->direction, -1.0f);
    // The extreme values mean "nothing measured yet": previousPeak lets the first comparison pass,
    // and peak stays hugely negative until a sample falls in the current half swing.
    float lowest = 1e9f, previousPeak = 1e9f, peak = -1e9f;
    int crossings = 0;
    float last = 0.1f;
    int settled = -1;
    for (int i = 0; i < 2000 && settled < 0; ++i) {
        s.osc->Step(1.0f / 60.0f);
        // Signed height over the anchor, which sits at y 2, so the swing begins at 0.1 and is
        // negative below the anchor.
        const float a = s.target->GetTransform().Position().y - 2.0f;
        lowest = std::min(lowest, a);
        // A change of sign ends a half swing. Exactly 0 counts as above, so coming up from -0.01
        // to 0 is a crossing.
        if ((a < 0.0f) != (last < 0.0f)) {
            ++crossings;
            // Skips a crossing on the very first step, when no peak has been collected.
            if (peak > -1e8f) {
                EXPECT_LE(peak, previousPeak + 1e-4f);
                previousPeak = peak;
            }
            // Reset before the max below, so that the sample just past the anchor opens the new
            // half swing.
            peak = -1e9f;
        }
        peak = std::max(peak, std::abs(a));
        last = a;
        // An exact comparison of all three coordinates: creeping ever closer is not enough, the
        // target has to land on the anchor's own position within 2000 steps, about 33 seconds.
        if (s.target->GetTransform().Position() == s.anchor->GetTransform().Position()) settled = i;
    }
    EXPECT_LT(lowest, -0.02f);
    EXPECT_GE(crossings, 2);
    ASSERT_GE(settled, 0) << "never came to rest";
    EXPECT_LT(s.osc->E, 0.005f);
}

// With the target at rest, an anchor raised makes the target follow it up with a swing.
TEST(Oscilation, FollowsAMovedAnchor) {
    Spring s;
    // A tiny offset that has ten seconds to die out, so the anchor is later raised under a target
    // known to be at rest.
    s.target->GetTransform().SetPosition(Vec3(0, 0.001f, 0));
    s.osc->SetTarget(&s.target->GetTransform());
    for (int i = 0; i < 600; ++i) s.osc->Step(1.0f / 60.0f);
    ASSERT_EQ(s.target->GetTransform().Position(), Vec3(0.0f));
    s.anchor->GetTransform().SetPosition(Vec3(0, 0.05f, 0));
    float highest = -1.0f;
    for (int i = 0; i < 600; ++i) {
        s.osc->Step(1.0f / 60.0f);
        highest = std::max(highest, s.target->GetTransform().Position().y);
    }
    EXPECT_GT(highest, 0.03f);
    EXPECT_NEAR(s.target->GetTransform().Position().y, 0.05f, 0.01f);
}

TEST(Spinners, RotateTurns100DegreesASecondAndTransformRotateItsSpeed) {
    Engine engine;
    SceneObject* a = engine.CreateObject("sign");
    a->GetTransform().SetRotation(Math::Euler(0, 30, 0));
    a->AddComponent<Rotate>();
    SceneObject* b = engine.CreateObject("fan");
    auto* fan = b->AddComponent<TransformRotate>();
    fan->speed = Vec3(0, 0, 90);
    engine.RunFrames(1);  // both start
    const Vec3 fa = a->GetTransform().Forward();
    const Vec3 fb = b->GetTransform().Up();
    engine.RunFrames(30);  // half a second
    // The sign's angle is signed about the up axis, so turning the wrong way fails: 100 degrees a
    // second for 0.5 s gives +50. The fan turns about z, which leaves that axis unmoved, so it is
    // measured by its Up vector, and by size only.
    EXPECT_NEAR(Math::SignedAngle(fa, a->GetTransform().Forward(), Vector3::up), 50.0f, 1.0f);
    EXPECT_NEAR(Math::Angle(fb, b->GetTransform().Up()), 45.0f, 1.0f);
}

// The level's signs and fans are only looked at: with nothing drawn (a headless run) they stay put.
TEST(Spinners, DecorationsStayPutWithNothingDrawn) {
    Engine engine;
    SceneObject* a = engine.CreateObject("sign");
    a->GetTransform().SetRotation(Math::Euler(0, 30, 0));
    a->AddComponent<Rotate>()->onlyWhenDrawn = true;
    SceneObject* b = engine.CreateObject("fan");
    auto* fan = b->AddComponent<TransformRotate>();
    fan->speed = Vec3(0, 0, 90);
    fan->onlyWhenDrawn = true;
    // Lets start-up work finish before the rotations are recorded; the later comparison is exact.
    engine.RunFrames(1);
    const Quat ra = a->GetTransform().Rotation(), rb = b->GetTransform().Rotation();
    engine.RunFrames(30);
    EXPECT_EQ(a->GetTransform().Rotation(), ra);
    EXPECT_EQ(b->GetTransform().Rotation(), rb);
}

// Each turbine starts at its own blade angle and then turns its blades by its speed.
TEST(WindTurbine, StartsAtItsOwnAngleAndTurnsAtItsSpeed) {
    Random::Seed(7);
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    std::set<int> starts;
    std::vector<WindTurbine*> turbines;
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = engine.CreateObject("turbine");
        // Kept inactive while the speed and blade body are assigned, so both are in place when
        // activation starts the turbine. The start angle is read straight after activation, with
        // no frame run in between.
        o->SetActive(false);
        SceneObject* blades = engine.CreateObject("blades", &o->GetTransform());
        auto* body = blades->AddComponent<RigidBody>();
        body->SetKinematic(true);
        auto* t = o->AddComponent<WindTurbine>();
        t->speed = 90.0f;
        t->bladeRigidbody = body;
        o->SetActive(true);
        // Cut to whole degrees, so 10.2 and 10.9 would count as the same start. The fixed seed
        // keeps the four draws repeatable.
        starts.insert(static_cast<int>(t->startAngle));
        EXPECT_GE(t->startAngle, 0.0f);
        EXPECT_LT(t->startAngle, 360.0f);
        turbines.push_back(t);
    }
    EXPECT_EQ(starts.size(), 4u);
    WindTurbine* t = turbines[0];
    RigidBody* blade = t->bladeRigidbody.Get();
    const Quat before = blade->Rotation();
    engine.RunFrames(60);
    const uint64_t steps = 50;  // one second of 0.02 s steps
    float degrees;
    Vec3 axis;
    // The turn since the recorded rotation, which removes the random start angle from the result.
    Math::ToAngleAxis(blade->Rotation() * Math::Inverse(before), degrees, axis);
    // 90 degrees a second over 50 steps of 0.02 s is 90 degrees. One step turns 1.8 degrees, so
    // the tolerance of 3 allows for one step more or less.
    EXPECT_NEAR(std::fmod(90.0f * steps * 0.02f, 360.0f), degrees, 3.0f);
}
