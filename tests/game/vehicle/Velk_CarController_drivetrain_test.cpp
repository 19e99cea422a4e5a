/*
 * Checks a car controller's drivetrain at three levels. The first tests drive a bare controller by
 * writing its fields and calling its methods directly, the next put a whole car with body and
 * wheels through timed frames, and the last run scripted drives and judge them by the events in
 * their reports. Waits are counted in frames at 60 to the second, while physics steps last 0.02 s,
 * so a frame may pass without a physics step. The settings are one shared instance, which is why a
 * bare car resets them before its controller is created.
 */
#include <gtest/gtest.h>

#include "CarRig.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/curve/Curve.h"

namespace vantor::test {
namespace {

// A controller on its own (no body, no wheels): enough for the tables, pedals, clutch,
// rev limiter, gear-change timing and the reset rule.
struct BareCar {
    // The engine creates the object and its component, so the two pointers below are borrowed and
    // hold good only while this engine lives.
    Engine engine;
    SceneObject* obj = nullptr;
    Velk_CarController* c = nullptr;
    explicit BareCar(bool runEngine = false) {
        Velk_Settings::ResetToDefaults();
        obj = engine.CreateObject("car");
        // The object stays inactive while the component is added, so runEngineAtAwake is already
        // set when activation wakes the controller.
        obj->SetActive(false);
        c = obj->AddComponent<Velk_CarController>();
        c->runEngineAtAwake = runEngine;
        obj->SetActive(true);
        c->fixedDeltaTime = 0.02f;
    }
};

TEST(VelkDrivetrain, DefaultGearTables) {
    BareCar car;
    // Both tables fit a top speed of 220: gear n of 6 tops out at 1.1 x 220 x n / 6 (n = 1 gives
    // 40.33) and shifts up at 0.85 x 220 x n / 6 (31.17). The last gear has nothing to shift up
    // to, hence five targets for six gears.
    const float maxSpeed[] = {40.33f, 80.67f, 121.0f, 161.33f, 201.67f, 242.0f};
    const float target[] = {31.17f, 62.33f, 93.5f, 124.67f, 155.83f};
    ASSERT_EQ(car.c->maxSpeedForGear.size(), 6u);
    ASSERT_EQ(car.c->targetSpeedForGear.size(), 5u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(car.c->maxSpeedForGear[i], maxSpeed[i], 0.01f) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(car.c->targetSpeedForGear[i], target[i], 0.01f) << i;

    ASSERT_EQ(car.c->engineTorqueCurve.size(), 6u);
    const Curve& first = car.c->engineTorqueCurve[0];
    EXPECT_FLOAT_EQ(first.Evaluate(0.0f), 2.0f);
    // The first-gear curve peaks at a fifth of the gear's range, 40.33 / 5 = 8.07, and has fallen
    // to zero at the end of it.
    EXPECT_NEAR(first.Evaluate(car.c->maxSpeedForGear[0] / 5.0f), 2.5f, 1e-4f);
    EXPECT_NEAR(first.Evaluate(car.c->maxSpeedForGear[0]), 0.0f, 1e-4f);
    EXPECT_NEAR(first.Evaluate(300.0f), 0.0f, 1e-4f);  // held beyond the last key
    // A higher gear ends in engine braking far past its range.
    const Curve& third = car.c->engineTorqueCurve[2];
    // Index 2 is the third of six gears, so its pull from rest is Lerp(1, 0.05, 0.5) = 0.525, and
    // its last key lies at 2 x 220 x 3 / 6 = 220 with a value of -3.
    EXPECT_NEAR(third.Evaluate(0.0f), Math::Lerp(1.0f, 0.05f, 3.0f / 6.0f), 1e-5f);
    EXPECT_NEAR(third.Evaluate(2.0f * 220.0f * 3.0f / 6.0f), -3.0f, 1e-4f);
}

TEST(VelkDrivetrain, TablesFollowGearCountAndNoGearsMeansOne) {
    BareCar car;
    car.c->totalGears = 4;
    car.c->maxspeed = 180.0f;
    car.c->TorqueCurve();
    EXPECT_EQ(car.c->maxSpeedForGear.size(), 4u);
    EXPECT_EQ(car.c->targetSpeedForGear.size(), 3u);
    EXPECT_EQ(car.c->engineTorqueCurve.size(), 4u);
    // The last gear tops out 10 % above maxspeed: 180 x 1.1 = 198.
    EXPECT_NEAR(car.c->maxSpeedForGear[3], 198.0f, 1e-3f);

    car.c->totalGears = 0;
    car.c->maxspeed = 150.0f;  // forces a rebuild
    // A count of zero is corrected to 1 by this call, but the four old curves stay in place. The
    // single-gear tables are checked only after the second call.
    car.c->TorqueCurve();
    EXPECT_EQ(car.c->totalGears, 1);
    EXPECT_EQ(car.c->engineTorqueCurve.size(), 4u) << "no curves are built for zero gears";
    car.c->TorqueCurve();
    EXPECT_EQ(car.c->maxSpeedForGear.size(), 1u);
    EXPECT_EQ(car.c->targetSpeedForGear.size(), 0u);
}

// One row of the pedal table: gas and brake are the raw pedal values put in, and the two expect
// fields are what GasInput() and BrakeInput() must return for them.
struct PedalCase {
    const char* name;
    bool automatic;
    int direction;
    float fuel;
    bool changing, cut;
    float gas, brake;
    float expectGas, expectBrake;
};

TEST(VelkDrivetrain, PedalsAsTheWheelsSeeThem) {
    // Fuel at 0.25 already counts as a dead engine. With the automatic box the rev limiter takes
    // away both pedals, while the manual one loses only the gas and keeps its brake at 0.5.
    const PedalCase cases[] = {
        {"forward", true, 1, 1, false, false, 0.7f, 0.2f, 0.7f, 0.2f},
        {"reverse swaps the pedals", true, -1, 1, false, false, 0.7f, 0.2f, 0.2f, 0.7f},
        {"engine dead", true, 1, 0.25f, false, false, 1.0f, 0.0f, 0.0f, 0.0f},
        {"shifting", true, 1, 1, true, false, 1.0f, 0.0f, 0.0f, 0.0f},
        {"rev limiter", true, 1, 1, false, true, 1.0f, 1.0f, 0.0f, 0.0f},
        {"clamped", true, 1, 1, false, false, 3.0f, 2.0f, 1.0f, 1.0f},
        {"manual ignores direction", false, -1, 1, false, false, 0.7f, 0.2f, 0.7f, 0.2f},
        {"manual rev limiter keeps the brake", false, 1, 1, false, true, 1.0f, 0.5f, 0.0f, 0.5f},
    };
    for (const auto& k : cases) {
        BareCar car;
        // This has to follow the construction of the car, because BareCar resets the settings and
        // would wipe out the chosen gearbox mode.
        Velk_Settings::Instance().useAutomaticGear = k.automatic;
        car.c->direction = k.direction;
        car.c->fuelInput = k.fuel;
        car.c->changingGear = k.changing;
        car.c->cutGas = k.cut;
        car.c->gasInput = k.gas;
        car.c->brakeInput = k.brake;
        EXPECT_FLOAT_EQ(car.c->GasInput(), k.expectGas) << k.name;
        EXPECT_FLOAT_EQ(car.c->BrakeInput(), k.expectBrake) << k.name;
    }
    // The shared settings outlive the cars, so the last row's manual mode would otherwise leak
    // into whatever runs next.
    Velk_Settings::ResetToDefaults();
}

TEST(VelkDrivetrain, ClutchHeldOpenUntilThrottleHeldAQuarterSecond) {
    BareCar car;
    auto& c = *car.c;
    c.fuelInput = 1.0f;
    c.engineRunning = true;
    c.gasInput = 1.0f;
    c.currentGear = 0;
    c.clutchInput = 1.0f;
    // The margin ends at exactly 0.25 s, so 0.24 must still hold the clutch fully open and 0.25
    // must release it.
    c.launched = 0.24f;
    c.Clutch();
    EXPECT_FLOAT_EQ(c.clutchInput, 1.0f) << "launch margin keeps the clutch open";
    c.launched = 0.25f;
    // Many calls give the clutch time to settle within 0.001 of its target.
    for (int i = 0; i < 100; ++i) c.Clutch();
    // Wheels at rest: target = Lerp(1, clutchInertia, gas) = 0.25.
    EXPECT_NEAR(c.clutchInput, c.clutchInertia, 1e-3f);
    // The clutch starts this part near 0.25 with the launch timer back at zero. With the margin
    // on, that timer would throw the clutch open to 1, so staying under 0.3 shows that the flag is
    // obeyed.
    c.useClutchMarginAtFirstGear = false;
    c.launched = 0.0f;
    c.Clutch();
    EXPECT_LT(c.clutchInput, 0.3f) << "without the margin the clutch bites at once";
    // A half-pulled handbrake is enough, and it opens the clutch fully in a single call, even with
    // the throttle held.
    c.handbrakeInput = 0.5f;
    c.Clutch();
    EXPECT_FLOAT_EQ(c.clutchInput, 1.0f) << "handbrake opens the clutch";
}

TEST(VelkDrivetrain, LaunchTimerCountsHeldThrottle) {
    BareCar car(true);
    auto& c = *car.c;
    car.engine.RunFrames(61);  // engine on after 1 s
    ASSERT_TRUE(c.engineRunning);
    c.gasInput = 1.0f;
    car.engine.RunFrames(15);  // 0.25 s
    // The tolerance is a little more than one 0.0167 s frame, which leaves room for the count to
    // start or end a frame off.
    EXPECT_NEAR(c.launched, 0.25f, 0.02f);
    c.gasInput = 0.0f;
    car.engine.RunFrames(30);
    EXPECT_FLOAT_EQ(c.launched, 0.0f);
}

TEST(VelkDrivetrain, RevLimiterHysteresis) {
    BareCar car;
    auto& c = *car.c;
    struct Step {
        float rpm;
        bool expect;
    };
    // Cuts at 105 %, holds in between, restores only below 100 %.
    const Step steps[] = {{6900, false}, {7300, false}, {7350, true}, {7100, true},
                          {7000, true},  {6999, false}, {7200, false}};
    for (const auto& s : steps) {
        c.engineRPM = s.rpm;
        c.RevLimiter();
        EXPECT_EQ(c.cutGas, s.expect) << s.rpm;
    }
}

TEST(VelkDrivetrain, EachShiftIsATorqueGapOfTheShiftDelay) {
    BareCar car;
    auto& c = *car.c;
    c.fuelInput = 1.0f;
    c.gasInput = 1.0f;
    // The argument is the index of the gear wanted. The shift only begins here: currentGear keeps
    // its old value until the delay has passed, and GasInput() returns zero all that time with the
    // pedal still down.
    c.ChangeGear(1);
    EXPECT_TRUE(c.changingGear);
    EXPECT_FLOAT_EQ(c.GasInput(), 0.0f);
    car.engine.RunFrames(20);  // 0.33 s
    EXPECT_TRUE(c.changingGear);
    EXPECT_EQ(c.currentGear, 0);
    car.engine.RunFrames(2);  // past 0.35 s
    EXPECT_FALSE(c.changingGear);
    EXPECT_EQ(c.currentGear, 1);
    EXPECT_FLOAT_EQ(c.GasInput(), 1.0f);
    // An index of -1 asks for reverse, which is stored as gear 0 with direction -1 and not as a
    // negative gear.
    c.ChangeGear(-1);
    car.engine.RunFrames(22);
    EXPECT_EQ(c.currentGear, 0);
    EXPECT_EQ(c.direction, -1);
}

TEST(VelkDrivetrain, ShiftsDownBelowFourFifthsOfThePreviousUpShift) {
    BareCar car;
    auto& c = *car.c;
    // Gear index 1 shifts down by the up-shift speed of index 0, so the two test speeds lie just
    // either side of 24.93.
    c.currentGear = 1;
    c.speed = 25.0f;  // 0.8 x 31.17 = 24.93
    c.GearBox();
    EXPECT_FALSE(c.changingGear);
    c.speed = 24.9f;
    c.GearBox();
    EXPECT_TRUE(c.changingGear);
    // The shift has to finish first, because a changingGear still set from it would fail the last
    // check below.
    car.engine.RunFrames(22);
    EXPECT_EQ(c.currentGear, 0);
    // No up-shift without a forward-turning front wheel (this car has none).
    c.speed = 40.0f;
    c.GearBox();
    EXPECT_FALSE(c.changingGear);
}

TEST(VelkDrivetrain, AutoResetAfterThreeSecondsAccumulated) {
    BareCar car;
    auto& c = *car.c;
    // The bare car was built without starting its engine, and the reset count runs only with the
    // engine on.
    c.engineRunning = true;
    Transform& t = car.obj->GetTransform();
    t.SetPosition({5.0f, 1.0f, 2.0f});
    // A roll of 120 degrees puts the car past its side, and the yaw of 30 is there to show that
    // the reset keeps the heading.
    auto rolled = [&] { t.SetRotation(Math::Euler(0.0f, 30.0f, 120.0f)); };
    rolled();
    car.engine.RunFrames(120);  // 2 s on its side
    EXPECT_GT(c.resetTime, 1.9f);
    t.SetRotation(Math::Euler(0.0f, 30.0f, 0.0f));  // upright for a while: the count is kept
    car.engine.RunFrames(60);
    EXPECT_GT(c.resetTime, 1.9f);
    rolled();
    // The two spells on its side add up to 120 + 55 = 175 frames, or 2.92 s, so nothing may happen
    // yet. Ten more frames make 3.08 s.
    car.engine.RunFrames(55);
    EXPECT_NEAR(t.Position().y, 1.0f, 1e-4f);
    car.engine.RunFrames(10);  // crosses 3 s in total
    // The reset lifts the car 3 m from where it lies, from 1 to 4.
    EXPECT_NEAR(t.Position().y, 4.0f, 1e-4f);
    Vec3 e = t.EulerAngles();
    EXPECT_NEAR(e.y, 30.0f, 1e-2f);
    // Roll may come back as just under 360. The wrap brings it near zero: 359.99 + 180 = 539.99,
    // less 360 is 179.99, less 180 is -0.01.
    EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(c.resetTime, 0.0f);

    // Fast or engine off: no count.
    rolled();
    c.speed = 12.0f;
    car.engine.RunFrames(30);
    EXPECT_FLOAT_EQ(c.resetTime, 0.0f);
}

TEST(VelkDrivetrain, EngineStartsAfterOneSecondAndDeadEngineNotifies) {
    BareCar car(true);
    auto& c = *car.c;
    EXPECT_FALSE(c.engineRunning);
    // 55 frames are 0.92 s, just short of the one-second start delay, and the ten that follow
    // bring it to 1.08 s.
    car.engine.RunFrames(55);
    EXPECT_FALSE(c.engineRunning);
    car.engine.RunFrames(10);
    EXPECT_TRUE(c.engineRunning);
    EXPECT_FLOAT_EQ(c.fuelInput, 1.0f);
    int dead = 0;
    c.OnEngineDead.Add([&] { ++dead; });
    // One call tells the listeners once, takes control away, pulls the handbrake and empties the
    // fuel input.
    c.EngineDead();
    EXPECT_EQ(dead, 1);
    EXPECT_FALSE(c.canControl);
    EXPECT_FLOAT_EQ(c.handbrakeInput, 1.0f);
    EXPECT_FLOAT_EQ(c.fuelInput, 0.0f);
}

// ------------------------------------------------------------ with a body on the ground

TEST(VelkDrivetrain, FullGroundedNeedsExactlyFourWheels) {
    // Hands CarRig an extra wheel in the middle of the car. It hangs below the same parent as the
    // other wheels, and the size check below confirms that the controller counts it.
    auto fifth = [](SceneObject& root) {
        SceneObject* w = root.GetEngine().CreateObject("Extra", root.GetTransform().Find("Wheel Colliders"));
        w->GetTransform().SetLocalPosition({0.0f, 0.03f, 0.0f});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.32f;
        w->AddComponent<Velk_WheelCollider>();
    };
    CarRig four;
    four.Seconds(1.0f);
    EXPECT_TRUE(four.c->isFullGrounded);
    CarRig five("car_1", fifth);
    five.Seconds(1.0f);
    ASSERT_EQ(five.c->allWheelColliders.size(), 5u);
    // With each of the five wheels touching the ground, the false isFullGrounded can only come
    // from the count.
    for (auto& w : five.c->allWheelColliders) EXPECT_TRUE(w->isGrounded);
    EXPECT_TRUE(five.c->isGrounded);
    EXPECT_FALSE(five.c->isFullGrounded);
}

TEST(VelkDrivetrain, WithoutControlOnlyExtraGravityActs) {
    CarRig rig("car_1", nullptr, {0.0f, 30.0f, 0.0f});  // in the air
    auto& c = *rig.c;
    c.canControl = false;
    c.gasInput = 1.0f;
    c.brakeInput = 1.0f;
    c.boostInput = 2.0f;
    c.handbrakeInput = 0.0f;
    // An arbitrary value that a running drivetrain would overwrite, so finding it unchanged shows
    // that the drivetrain was skipped.
    c.speed = 123.0f;
    rig.engine->RunFrames(1);
    EXPECT_FLOAT_EQ(c.gasInput, 0.0f);
    EXPECT_FLOAT_EQ(c.brakeInput, 0.0f);
    EXPECT_FLOAT_EQ(c.handbrakeInput, 1.0f);
    EXPECT_FLOAT_EQ(c.boostInput, 1.0f);
    EXPECT_FLOAT_EQ(c.speed, 123.0f) << "the drivetrain did not run";
    // One step: world gravity plus the fixed extra 0.196 m/s, then drag.
    float v0 = rig.body->Velocity().y;
    // Frames are shorter than physics steps, so this runs frames until the step counter moves and
    // so catches the first new step after v0 was read.
    int before = static_cast<int>(rig.engine->GetTime().physicsStepCount);
    while (static_cast<int>(rig.engine->GetTime().physicsStepCount) == before) rig.engine->RunFrames(1);
    float v1 = rig.body->Velocity().y;
    // World gravity adds 9.8 x 0.02 = 0.196 m/s in a step, the same as the extra pull, so the car
    // falls at twice normal gravity.
    float expected = (v0 - 0.196f - 9.8f * 0.02f) * (1.0f - 0.02f * rig.body->drag);
    EXPECT_NEAR(v1, expected, 0.02f);
}

TEST(VelkDrivetrain, ReverseEngagesAfterOneShiftAndReleases) {
    CarRig rig;
    auto& c = *rig.c;
    // The engine needs one second to start, and the rest lets the car settle on its wheels.
    rig.Seconds(1.5f);
    ASSERT_TRUE(c.engineRunning);
    c.brakeInput = 1.0f;
    rig.engine->RunFrames(2);  // at least one physics step
    EXPECT_TRUE(c.changingGear);
    EXPECT_EQ(c.direction, 1);
    rig.Seconds(0.4f);
    EXPECT_EQ(c.direction, -1);
    EXPECT_FLOAT_EQ(c.GasInput(), 1.0f) << "in reverse the brake pedal drives";
    rig.Seconds(2.0f);
    // Velocity is turned into the car's own axes, where negative z is backwards whichever way the
    // car faces.
    float backwards = rig.car->GetTransform().InverseTransformDirection(rig.body->Velocity()).z;
    EXPECT_LT(backwards, -1.0f);
    c.brakeInput = 0.0f;
    c.gasInput = 1.0f;  // the gas pedal brakes in reverse
    EXPECT_FLOAT_EQ(c.BrakeInput(), 1.0f);
    rig.Seconds(3.0f);
    EXPECT_EQ(c.direction, 1) << "released brake and not rolling back fast: forward again";
}

// ------------------------------------------------------------ through the drive tool's code

TEST(VelkDriveScenarios, LaunchShiftsAtTheTableSpeedsAndReachesTopSpeed) {
    VelkDriveReport r = RunVelkDrive({"launch", "car_1", 40.0f});
    ASSERT_TRUE(r.error.empty()) << r.error;
    const float table[] = {31.17f, 62.33f, 93.5f, 124.67f, 155.83f};
    std::vector<VelkDriveEvent> shifts;
    float top = 0.0f;
    for (auto& e : r.events) {
        if (e.event == "shift") shifts.push_back(e);
        if (e.event == "top") top = e.speed;
    }
    ASSERT_EQ(shifts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Events number gears from 1, unlike currentGear, so the first up-shift at i = 0 reports
        // gear 2.
        EXPECT_EQ(shifts[i].gear, i + 2);
        EXPECT_GE(shifts[i].speed, table[i]) << "gear " << i + 2;
        EXPECT_LE(shifts[i].speed, table[i] + 1.0f) << "gear " << i + 2;
        if (i > 0) {
            // A shift cannot start while the last one is still in its 0.35 s gap, so the starts
            // must lie further apart than that.
            EXPECT_GT(shifts[i].time, shifts[i - 1].time + 0.35f);
        }
    }
    EXPECT_GE(top, 220.0f * 0.9f);
    EXPECT_LE(top, 220.0f * 1.1f);
}

TEST(VelkDriveScenarios, BrakeStopsFromHundred) {
    VelkDriveReport r = RunVelkDrive({"brake", "car_1", 30.0f});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.events.back().event, "stop");
    // The lower bound rejects a stop recorded before the car really braked.
    EXPECT_GT(r.events.back().distance, 5.0f);
    EXPECT_LT(r.events.back().distance, 80.0f);
    EXPECT_LT(r.events.back().time, 6.0f);
}

TEST(VelkDriveScenarios, CircleIsSteady) {
    VelkDriveReport r = RunVelkDrive({"circle", "car_1", 20.0f});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.events.back().event, "circle");
    const auto& e = r.events.back();
    EXPECT_GT(e.radius, 3.0f);
    EXPECT_LT(e.radius, 60.0f);
    EXPECT_LT(e.spread, 0.1f) << "radius wanders";
    // The radius limits above are broad. Steadiness rests on the spread, and the speed must hold
    // within 8 of 60.
    EXPECT_NEAR(e.speed, 60.0f, 8.0f);
}

TEST(VelkDriveScenarios, ReverseFromRest) {
    VelkDriveReport r = RunVelkDrive({"reverse", "car_1", 4.0f});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_GE(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].event, "shift");
    // The event names the gear asked for when the shift begins, before the direction has changed.
    EXPECT_EQ(r.events[0].gear, -1);
    EXPECT_LT(r.events[0].time, 0.1f) << "the shift starts at once; reverse drives 0.35 s later";
    // Speed is signed in the report, so driving backwards shows as a negative value.
    EXPECT_LT(r.events.back().speed, -5.0f);
}

TEST(VelkDriveScenarios, UnknownScenarioOrCarIsAnError) {
    // Each call gets one name wrong and the other right, so neither error can hide behind the
    // other.
    EXPECT_FALSE(RunVelkDrive({"donut", "car_1", 1.0f}).error.empty());
    EXPECT_FALSE(RunVelkDrive({"launch", "car_99", 1.0f}).error.empty());
}

}  // namespace
}  // namespace vantor::test
