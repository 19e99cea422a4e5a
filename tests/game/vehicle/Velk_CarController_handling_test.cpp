// How the tuned cars feel: jumps land and stay down, a lane change at 200 km/h stays straight.
#include <gtest/gtest.h>

#include "CarRig.h"

namespace vantor::test {
namespace {

// Maps an angle from the range 0 to 360 to one around zero, so that a small tilt either way stays
// small: 350 becomes -10, while 180 stays 180.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

TEST(VelkHandling, JumpLandsWithoutBouncingAway) {
    for (const char* id : {"car_1", "car_2", "car_3", "car_4"}) {
        CarRig rig(id);
        // A 15 degree ramp whose lip is 5 m up, 150 m ahead.
        SceneObject* ramp = rig.engine->CreateObject("Ramp");
        ramp->SetLayer(GroundLayer());
        const float a = 15.0f;
        // Sets the centre height so that the ramp's top face starts level with the ground. Half
        // the length rises 10 x sin 15 = 2.59 and half the thickness takes off 0.5 x cos 15 =
        // 0.48, giving 2.11. The top face then runs from 0 at the foot to about 5.18 at the lip.
        ramp->GetTransform().SetPosition({0.0f, 10.0f * std::sin(a * Math::Deg2Rad) - 0.5f * std::cos(a * Math::Deg2Rad), 140.0f});
        ramp->GetTransform().SetRotation(Math::Euler(-a, 0.0f, 0.0f));
        ramp->AddComponent<BoxCollider>()->size = {8.0f, 1.0f, 20.0f};
        rig.Seconds(1.5f);

        auto& c = *rig.c;
        bool airborne = false, landed = false;
        // The resting height is taken after the car has settled, so a bounce is measured from its
        // normal ride height and not from the road.
        float landedAt = 0.0f, highestAfterLanding = 0.0f, groundY = rig.body->Position().y;
        float worstTilt = 0.0f;
        for (int f = 0; f < 60 * 20; ++f) {
            // Full gas up to 120 km/h, then a light throttle that stops the take-off speed from
            // growing freely.
            c.gasInput = c.speed < 120.0f ? 1.0f : 0.3f;
            rig.engine->RunFrames(1);
            float z = rig.body->Position().z;
            // Only leaving the ground beyond the lip counts, so a hop at the foot of the ramp is
            // not taken for the jump.
            if (!airborne && !c.isGrounded && z > 150.0f) airborne = true;
            // A landing needs all four wheels down and some distance from the ramp, so that one
            // wheel brushing the lip does not start the clock.
            if (airborne && !landed && c.isFullGrounded && z > 160.0f) {
                landed = true;
                landedAt = f / 60.0f;
            }
            // The first 0.3 s after touchdown are left to the springs. Height and tilt are then
            // watched for the next 2.7 s.
            if (landed && f / 60.0f > landedAt + 0.3f) {
                highestAfterLanding = std::max(highestAfterLanding, rig.body->Position().y - groundY);
                Vec3 e = rig.car->GetTransform().EulerAngles();
                worstTilt = std::max({worstTilt, std::fabs(Signed(e.x)), std::fabs(Signed(e.z))});
            }
            if (landed && f / 60.0f > landedAt + 3.0f) break;
        }
        EXPECT_TRUE(airborne) << id;
        // Without a landing the two maxima would still be zero and the checks below would pass for
        // nothing.
        ASSERT_TRUE(landed) << id;
        EXPECT_LT(highestAfterLanding, 0.15f) << id << ": bounced after landing";
        EXPECT_LT(worstTilt, 3.0f) << id;
        EXPECT_TRUE(c.isFullGrounded) << id;
    }
}

TEST(VelkHandling, LaneChangeAtTwoHundredStaysStraight) {
    for (const char* id : {"car_1", "car_2", "car_3", "car_4"}) {
        CarRig rig(id);
        rig.Seconds(1.5f);
        auto& c = *rig.c;
        // The frame limit of 40 s keeps a car that cannot reach 200 from looping forever, and the
        // check after the loop reports it.
        for (int f = 0; f < 60 * 40 && c.speed < 200.0f; ++f) {
            c.gasInput = 1.0f;
            rig.engine->RunFrames(1);
        }
        ASSERT_GE(c.speed, 200.0f) << id;
        float maxSlide = 0.0f, maxRoll = 0.0f;
        for (int f = 0; f < 60 * 4; ++f) {
            c.gasInput = 1.0f;
            // Half steer one way for a second, half the other way for a second, then two seconds
            // straight, in which a slide would have time to grow.
            c.handSteerInput = f < 60 ? 0.5f : (f < 120 ? -0.5f : 0.0f);
            rig.engine->RunFrames(1);
            // Angle between where the car points and where it goes: a spin shows as a large one.
            Vec3 v = rig.body->Velocity();
            // Vertical movement is dropped, so the springs working do not read as a slide.
            v.y = 0.0f;
            maxSlide = std::max(maxSlide, Math::Angle(rig.car->GetTransform().Forward(), v));
            maxRoll = std::max(maxRoll, std::fabs(Signed(rig.car->GetTransform().EulerAngles().z)));
            EXPECT_TRUE(c.isGrounded) << id;
        }
        EXPECT_LT(maxSlide, 15.0f) << id << ": slid or spun";
        EXPECT_LT(maxRoll, 8.0f) << id;
        float heading = Signed(rig.car->GetTransform().EulerAngles().y);
        EXPECT_LT(std::fabs(heading), 20.0f) << id << ": came out of the lane change turned";
        // The gas is held down throughout, so a large loss of speed would mean that the tyres were
        // scrubbing sideways.
        EXPECT_GT(c.speed, 170.0f) << id;
    }
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

// Largest angle between heading and travel during a handbrake turn from 80 km/h.
float HandbrakeSlide(const char* id) {
    CarRig rig(id);
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    for (int f = 0; f < 60 * 20 && c.speed < 80.0f; ++f) {
        c.gasInput = 1.0f;
        rig.engine->RunFrames(1);
    }
    float slide = 0.0f;
    for (int f = 0; f < 90; ++f) {
        c.gasInput = 1.0f;
        c.handSteerInput = 0.6f;
        // The handbrake is held for 0.75 s and let go for as long again, with gas and steering
        // kept on, so a slide that grows after the release is measured too.
        c.handbrakeInput = f < 45 ? 1.0f : 0.0f;
        rig.engine->RunFrames(1);
        Vec3 v = rig.body->Velocity();
        v.y = 0.0f;
        // At walking pace the direction of travel means little and could give a huge angle, so
        // speeds up to 2 m/s are left out.
        if (Math::Magnitude(v) > 2.0f) slide = std::max(slide, Math::Angle(rig.car->GetTransform().Forward(), v));
    }
    EXPECT_TRUE(c.isGrounded) << id;
    return slide;
}

TEST(VelkHandling, TheDriftyCarSlidesFurtherThanTheGrippyOne) {
    float drifty = HandbrakeSlide("car_4"), grippy = HandbrakeSlide("car_3");
    // The ratio alone would pass on two tiny slides, so the drifty car must also exceed 15 degrees
    // by itself.
    EXPECT_GT(drifty, 15.0f);
    EXPECT_GT(drifty, grippy * 1.3f) << "drifty " << drifty << ", grippy " << grippy;
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

// Times a full-throttle run from rest. A car that misses 100 km/h within 20 s gets 99, which fails
// the callers' limits without a separate error path.
float SecondsToHundred(const char* id) {
    CarRig rig(id);
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    for (int f = 0; f < 60 * 20; ++f) {
        c.gasInput = 1.0f;
        rig.engine->RunFrames(1);
        // The frame just run counts as well: reaching the speed at f = 239 means 240 frames, or 4
        // s.
        if (c.speed >= 100.0f) return (f + 1) / 60.0f;
    }
    return 99.0f;
}

TEST(VelkHandling, QuickLaunchAndTheLightCarIsQuickest) {
    float light = SecondsToHundred("car_1");
    EXPECT_LT(light, 5.0f) << "0-100 km/h";
    for (const char* id : {"car_2", "car_3", "car_4"}) {
        float t = SecondsToHundred(id);
        EXPECT_LT(t, 7.0f) << id;
        EXPECT_LT(light, t) << id;
    }
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

// Under the doubled gravity every car rests with its body well off the road and travel left
// in every spring, so a dip, a ramp foot or a loop's entry loads the wheels, not the floor.
TEST(VelkHandling, BodyRestsClearOfTheRoadWithSpringTravelLeft) {
    for (const char* id : {"car_1", "car_2", "car_3", "car_4"}) {
        CarRig rig(id);
        // The car needs time to drop onto its springs, since a body still moving would give a
        // false clearance.
        rig.Seconds(2.0f);
        Transform* bodyT = rig.car->GetTransform().Find("Body");
        ASSERT_NE(bodyT, nullptr) << id;
        auto* box = bodyT->Owner().GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr) << id;
        float lowest = 1e9f;
        for (float x : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                // Steps through the four bottom corners of the box in its own space and takes each
                // to world space, because a car resting nose-down or tail-down has its lowest
                // point at one end.
                Vec3 corner = box->center + Vec3(x * box->size.x, -0.5f * box->size.y, z * box->size.z);
                lowest = std::min(lowest, bodyT->TransformPoint(corner).y);
            }
        EXPECT_GT(lowest, 0.15f) << id << ": the ground is at 0";
        for (Velk_WheelCollider* w : {rig.FL(), rig.FR(), rig.RL(), rig.RR()}) {
            WheelCollider* wc = w->wheelCollider.Get();
            ASSERT_NE(wc, nullptr) << id;
            EXPECT_TRUE(wc->IsGrounded()) << id;
            // At least 2 cm of spring travel must remain. A compression equal to
            // suspensionDistance would mean that the spring is used up.
            EXPECT_LT(wc->Compression(), wc->suspensionDistance - 0.02f) << id << ": resting on the bump stop";
        }
    }
}

}  // namespace
}  // namespace vantor::test
