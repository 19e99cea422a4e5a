/*
 * Checks how a car wheel turns pedal, handbrake, clutch, slip and ground state into torque,
 * friction, skid strips and sound, and how the ring of skid segments wraps. The wheel tests let a
 * car settle for about a second, then write the state they need straight into the controller and
 * the wheel's fields. They call the wheel's own methods by hand and read the result from its
 * collider, audio source or segment list. Since those fields belong to the running simulation,
 * they are set after the settling frames and just before the call that reads them. The last test
 * uses the ring without a car.
 */
#include <gtest/gtest.h>

#include "CarRig.h"
#include "game/vehicle/VelkSkidmarks.h"

namespace vantor::test {
namespace {

// Hangs a fifth wheel under the same parent as the normal ones. The name "Extra" matches none of
// the four tagged positions, so its wheelTag ends up 0, which is what Extra() searches for.
void AddFifthWheel(SceneObject& root) {
    SceneObject* w = root.GetEngine().CreateObject("Extra", root.GetTransform().Find("Wheel Colliders"));
    w->GetTransform().SetLocalPosition({0.0f, 0.03f, -0.5f});
    w->AddComponent<WheelCollider>()->radius = 0.32f;
    w->AddComponent<Velk_WheelCollider>();
}

// Returns the first wheel in the controller's list with tag 0, or null if there is none, so the
// caller asserts before using it.
Velk_WheelCollider* Extra(CarRig& rig) {
    for (auto& w : rig.c->allWheelColliders)
        if (w->wheelTag == 0) return w.Get();
    return nullptr;
}

TEST(VelkWheel, TagsAndTheUnnamedWheel) {
    CarRig rig("car_1", AddFifthWheel);
    rig.Seconds(1.5f);
    EXPECT_EQ(rig.FL()->wheelTag, Velk_WheelCollider::wheelTag_FrontLeft);
    EXPECT_EQ(rig.FR()->wheelTag, Velk_WheelCollider::wheelTag_FrontRight);
    EXPECT_EQ(rig.RL()->wheelTag, Velk_WheelCollider::wheelTag_RearLeft);
    EXPECT_EQ(rig.RR()->wheelTag, Velk_WheelCollider::wheelTag_RearRight);
    Velk_WheelCollider* extra = Extra(rig);
    ASSERT_NE(extra, nullptr);
    // The controller's list holds all five wheels, while a wheel's own list leaves itself out: 5 -
    // 1 = 4.
    EXPECT_EQ(rig.FL()->allWheelColliders.size(), 4u) << "the other wheels, without itself";

    auto& c = *rig.c;
    c.ABS = false;
    // Stability control is on with both slips at 1, so a brake torque of exactly half the pedal
    // value proves that none of it is added to the untagged wheel.
    c.ESP = true;
    c.underSteering = c.overSteering = true;
    c.frontSlip = c.rearSlip = 1.0f;
    c._steerInput = 1.0f;
    // Pedal: half brake like a rear wheel.
    c.handbrakeInput = 0.0f;
    c.brakeInput = 1.0f;
    extra->ApplyBrakes();
    EXPECT_FLOAT_EQ(extra->wheelCollider->brakeTorque, c.brakeTorque * 0.5f);
    // Handbrake: not touched.
    c.handbrakeInput = 1.0f;
    // 7 is a marker that neither brake path would produce; finding it afterwards shows that the
    // handbrake branch skipped the write rather than writing zero.
    extra->wheelCollider->brakeTorque = 7.0f;
    extra->ApplyBrakes();
    EXPECT_FLOAT_EQ(extra->wheelCollider->brakeTorque, 7.0f);
    // Not steered.
    extra->ApplySteering();
    // Steer input is still at full lock from above, so a zero angle means the wheel ignored it.
    EXPECT_FLOAT_EQ(extra->wheelCollider->steerAngle, 0.0f);
    // Driven.
    c.fuelInput = 1.0f;
    c.engineRunning = true;
    c.gasInput = 1.0f;
    c.clutchInput = 0.0f;
    c.changingGear = false;
    c.speed = 10.0f;
    extra->ApplyMotorTorque(1000.0f);
    EXPECT_GT(extra->wheelCollider->motorTorque, 0.0f);
}

TEST(VelkWheel, NoTorqueAboveTopSpeedOrWithTheEngineOff) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.fuelInput = 1.0f;
    c.gasInput = 1.0f;
    c.clutchInput = 0.0f;
    c.changingGear = false;
    c.TCS = false;
    struct Case {
        const char* name;
        float speed;
        bool running;
        bool expectTorque;
    };
    const Case cases[] = {{"below top speed", 100.0f, true, true},
                          {"above top speed", c.maxspeed + 0.1f, true, false},
                          {"engine off", 50.0f, false, false}};
    // The order matters: the first case leaves positive torque on the wheels, so the zero in the
    // second must have been written by ApplyMotorTorque.
    for (const auto& k : cases) {
        c.speed = k.speed;
        c.engineRunning = k.running;
        for (Velk_WheelCollider* w : {rig.FL(), rig.FR(), rig.RL(), rig.RR()}) {
            w->wheelRPMToSpeed = 5.0f;
            w->ApplyMotorTorque(c.engineTorque * 0.5f);
            if (k.expectTorque) EXPECT_GT(w->wheelCollider->motorTorque, 0.0f) << k.name;
            else EXPECT_FLOAT_EQ(w->wheelCollider->motorTorque, 0.0f) << k.name;
        }
    }
}

TEST(VelkWheel, MotorTorqueFollowsClutchGasCurveAndDirection) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.fuelInput = 1.0f;
    c.engineRunning = true;
    c.TCS = false;
    c.speed = 10.0f;
    c.gasInput = 0.5f;
    c.clutchInput = 0.25f;
    c.currentGear = 0;
    Velk_WheelCollider* w = rig.RL();
    // Deliberately different from the car speed of 10, because the torque curve is read at this
    // value and not at speed.
    w->wheelRPMToSpeed = 8.0f;
    w->ApplyMotorTorque(1000.0f);
    float curve = c.engineTorqueCurve[0].Evaluate(8.0f);
    // The open part of the clutch, 1 - 0.25, times the gas, 0.5, leaves 375 of the 1000, which the
    // gear 0 curve then scales.
    EXPECT_NEAR(w->wheelCollider->motorTorque, 1000.0f * 0.75f * 0.5f * curve, 1e-2f);
}

TEST(VelkWheel, HandbrakeKeepsTheFrontsLastPedalValue) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.ABS = false;
    c.ESP = false;
    c.handbrakeInput = 0.0f;
    c.brakeInput = 0.6f;
    // This pass gives the fronts 0.6 and the rears 0.6 x 0.5 = 0.3 of the brake torque. The second
    // pass depends on it, since the fronts keep this value.
    for (Velk_WheelCollider* w : {rig.FL(), rig.FR(), rig.RL(), rig.RR()}) w->ApplyBrakes();
    EXPECT_FLOAT_EQ(rig.FL()->wheelCollider->brakeTorque, c.brakeTorque * 0.6f);
    EXPECT_FLOAT_EQ(rig.RL()->wheelCollider->brakeTorque, c.brakeTorque * 0.3f);
    c.brakeInput = 0.0f;
    c.handbrakeInput = 1.0f;
    for (Velk_WheelCollider* w : {rig.FL(), rig.FR(), rig.RL(), rig.RR()}) w->ApplyBrakes();
    EXPECT_FLOAT_EQ(rig.FL()->wheelCollider->brakeTorque, c.brakeTorque * 0.6f);
    EXPECT_FLOAT_EQ(rig.FR()->wheelCollider->brakeTorque, c.brakeTorque * 0.6f);
    // The handbrake writes 1.5 times the brake torque to the rears, while the fronts stay at 0.6
    // although the pedal is now released.
    EXPECT_FLOAT_EQ(rig.RL()->wheelCollider->brakeTorque, c.brakeTorque * 1.5f);
    EXPECT_FLOAT_EQ(rig.RR()->wheelCollider->brakeTorque, c.brakeTorque * 1.5f);
}

TEST(VelkWheel, AntiLockAndStabilityBraking) {
    CarRig rig;
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.handbrakeInput = 0.0f;
    c.ESP = false;
    Velk_WheelCollider* fl = rig.FL();
    fl->wheelHit.forwardSlip = -0.4f;  // locking
    fl->ApplyBrakeTorque(1000.0f);
    EXPECT_FLOAT_EQ(fl->wheelCollider->brakeTorque, 0.0f);
    // The cut-off lies between the two slips tried: -0.4 removes the whole torque and -0.3 lets
    // all 1000 through.
    fl->wheelHit.forwardSlip = -0.3f;
    fl->ApplyBrakeTorque(1000.0f);
    EXPECT_FLOAT_EQ(fl->wheelCollider->brakeTorque, 1000.0f);

    c.ABS = false;
    c.ESP = true;
    // With the pedal at zero, whatever torque appears comes from stability control. A positive
    // front slip while understeering brakes the right rear and leaves the left rear at 0.
    c.brakeInput = 0.0f;
    c.underSteering = true;
    c.overSteering = false;
    c.frontSlip = 0.4f;
    rig.RL()->ApplyBrakes();
    rig.RR()->ApplyBrakes();
    EXPECT_FLOAT_EQ(rig.RL()->wheelCollider->brakeTorque, 0.0f);
    EXPECT_NEAR(rig.RR()->wheelCollider->brakeTorque, c.brakeTorque * c.ESPStrength * 0.4f, 1e-3f);
}

TEST(VelkWheel, UnknownGroundUsesTheDefaultEntryAndOwnStiffness) {
    auto sand = PhysicsMaterial::Create("Sand");
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
    auto& table = VelkGroundMaterials::Instance();
    // Entry 0 is the fallback for ground missing from the table. Its 2.5 differs from the 4 given
    // to sand, so the damping rate tells which entry was used.
    table.frictions[0].damp = 2.5f;
    table.frictions[0].groundSound = std::make_shared<VelkAudioClip>(VelkAudioClip{"tarmac", 1.0f});
    auto& s = table.Add(sand, 0.6f, 0.5f, 0.3f, 4.0f);
    s.groundSound = std::make_shared<VelkAudioClip>(VelkAudioClip{"sand", 1.0f});

    // CarRig resets the tables, so build the rig by hand with the table kept.
    Engine engine;
    auto* world = engine.AddSystem<PhysicsWorld>();
    world->SetGravity({0.0f, -9.8f, 0.0f});
    SceneObject* ground = engine.CreateObject("Ground");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = {200.0f, 2.0f, 200.0f};
    // Two units high and centred at -1, the box has its top at y = 0; the car starts at 0.6 and
    // drops onto it during the 60 frames.
    box->center = {0.0f, -1.0f, 0.0f};
    auto unknown = PhysicsMaterial::Create("Unknown");
    box->material = unknown;
    VelkCarDefinition def;
    std::string error;
    ASSERT_TRUE(LoadVelkCarDefinition(VelkCarContentDir() + "/car_1.json", def, error)) << error;
    engine.GetTemplates().Register("t", [def](SceneObject& root) { BuildVelkCar(root, def); });
    SceneObject* car = engine.Instantiate("t", Vec3(0.0f, 0.6f, 0.0f), Math::Identity());
    auto* c = car->GetComponent<Velk_CarController>();
    engine.RunFrames(60);
    Velk_WheelCollider* w = c->RearLeftWheelCollider.Get();
    ASSERT_TRUE(w->isGrounded);
    ASSERT_EQ(w->physicsFrictions.size(), 2u);

    c->speed = 50.0f;
    // Scales sideways stiffness on both grounds: the wheel's own value is halved on unknown
    // ground, and sand's 0.5 becomes 0.25.
    w->tractionHelpedSidewaysStiffness = 0.5f;
    w->OnPhysicsStep();
    EXPECT_FLOAT_EQ(w->wheelCollider->wheelDampingRate, 2.5f);
    EXPECT_EQ(w->audioClip->name, "tarmac");
    EXPECT_FLOAT_EQ(w->wheelCollider->forwardFriction.stiffness, w->defaultOrgForwardStiffnes);
    EXPECT_FLOAT_EQ(w->wheelCollider->sidewaysFriction.stiffness, w->orgSidewaysStiffness * 0.5f);
    c->speed = 25.0f;  // launch band
    w->OnPhysicsStep();
    EXPECT_FLOAT_EQ(w->wheelCollider->forwardFriction.stiffness, 1.0f);

    box->material = sand;
    // The wheel needs new contact with the changed material before its friction can follow, so
    // frames run before the speed is set back to 50, out of the launch band.
    engine.RunFrames(3);
    c->speed = 50.0f;
    w->OnPhysicsStep();
    EXPECT_FLOAT_EQ(w->wheelCollider->wheelDampingRate, 4.0f);
    EXPECT_EQ(w->audioClip->name, "sand");
    EXPECT_FLOAT_EQ(w->wheelCollider->forwardFriction.stiffness, 0.6f);
    EXPECT_FLOAT_EQ(w->wheelCollider->sidewaysFriction.stiffness, 0.5f * 0.5f);
}

TEST(VelkWheel, SkidStripBreaksWhenSlipFallsOrTheCarSlows) {
    CarRig rig;
    rig.Seconds(1.5f);
    Velk_WheelCollider* w = rig.RL();
    ASSERT_TRUE(w->hasSkidmarks);
    rig.body->SetVelocity({0.0f, 0.0f, 10.0f});
    w->wheelHit.sidewaysSlip = 0.5f;
    w->wheelHit.forwardSlip = 0.0f;
    w->SkidMarks();
    int first = w->lastSkidmark;
    EXPECT_GE(first, 0);
    w->SkidMarks();
    EXPECT_NE(w->lastSkidmark, first);
    EXPECT_EQ(w->skidmarks->Segments()[w->lastSkidmark].previous, first) << "continues the strip";

    w->wheelHit.sidewaysSlip = 0.3f;  // below 1.5 x 0.25
    w->SkidMarks();
    // -1 means no open strip, so the next segment starts with no previous one instead of being
    // joined across the gap.
    EXPECT_EQ(w->lastSkidmark, -1);

    w->wheelHit.sidewaysSlip = 0.5f;
    w->SkidMarks();
    EXPECT_GE(w->lastSkidmark, 0);
    EXPECT_EQ(w->skidmarks->Segments()[w->lastSkidmark].previous, -1) << "a new strip";
    // Sideways slip is still 0.5, enough to mark, so the low speed alone ends the strip.
    rig.body->SetVelocity({0.0f, 0.0f, 0.9f});
    w->SkidMarks();
    EXPECT_EQ(w->lastSkidmark, -1);
    w->wheelHit.sidewaysSlip = 0.0f;
    w->wheelHit.forwardSlip = 0.8f;  // spinning hard
    rig.body->SetVelocity({0.0f, 0.0f, 5.0f});
    w->SkidMarks();
    EXPECT_GE(w->lastSkidmark, 0);
}

TEST(VelkWheel, SkidSoundFollowsSlip) {
    CarRig rig;
    rig.Seconds(1.5f);
    Velk_WheelCollider* w = rig.RL();
    ASSERT_TRUE(w->audioSource);
    rig.body->SetVelocity({0.0f, 0.0f, 10.0f});
    // SkidSound is called outside the frame loop, so the step is set by hand: 30 calls make half a
    // second of fading in, and 200 calls over three seconds of fading out.
    w->deltaTime = 1.0f / 60.0f;
    w->totalSlip = 0.9f;
    for (int i = 0; i < 30; ++i) w->SkidSound();
    EXPECT_TRUE(w->audioSource->IsPlaying());
    EXPECT_GT(w->audioSource->volume, 0.2f);
    w->totalSlip = 0.1f;
    for (int i = 0; i < 200; ++i) w->SkidSound();
    EXPECT_FALSE(w->audioSource->IsPlaying());
}

TEST(VelkSkidmarks, RingOverwritesAndNeverJoinsALostSegment) {
    VelkSkidmarks marks(4);
    int a = marks.AddSkidMark({0, 0, 0}, {0, 1, 0}, 0.5f, 0.3f, -1);
    int b = marks.AddSkidMark({0, 0, 1}, {0, 1, 0}, 2.0f, 0.3f, a);
    EXPECT_EQ(marks.Segments()[b].previous, a);
    // The intensity of 2 passed in is clamped to 1.
    EXPECT_FLOAT_EQ(marks.Segments()[b].intensity, 1.0f);
    marks.AddSkidMark({0, 0, 2}, {0, 1, 0}, 0.5f, 0.3f, b);
    int d = marks.AddSkidMark({0, 0, 3}, {0, 1, 0}, 0.5f, 0.3f, -1);
    int e = marks.AddSkidMark({0, 0, 4}, {0, 1, 0}, 0.5f, 0.3f, d);  // overwrites a
    // Four segments fill slots 0 to 3, so the fifth wraps to slot 0, where a was, and the count
    // stays at 4.
    EXPECT_EQ(e, a);
    EXPECT_EQ(marks.Count(), 4);
    EXPECT_EQ(marks.Segments()[e].previous, d);
    // 99 is no slot in a ring of four, so the link is dropped to -1; the segment itself still goes
    // into the next slot, 1.
    EXPECT_EQ(marks.AddSkidMark({}, {0, 1, 0}, 0.1f, 0.3f, 99), 1);
    EXPECT_EQ(marks.Segments()[1].previous, -1);
}

}  // namespace
}  // namespace vantor::test
