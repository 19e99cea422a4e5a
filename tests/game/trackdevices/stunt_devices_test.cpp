// The stunt devices: booster pads on a bare body, and the rotators and launchers of the
// real tracks driven by a real car.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"
#include "game/trackdevices/CarBoosterPlantform.h"
#include "game/trackdevices/RotateTrigger.h"
#include "game/trackdevices/SpinningLauncher.h"
#include "game/trackmesh/ParticleDistanceEmiiter.h"
#include "engine/render/ParticleSystem.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

namespace {

EngineConfig OneStepPerFrame() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
}

// A weightless, undamped box sliding along +z through whatever stands ahead of it.
RigidBody* Slider(Engine& e, const char* tag, float speed) {
    SceneObject* o = e.CreateObject("slider");
    o->tag = tag;
    auto* box = o->AddComponent<BoxCollider>();
    box->size = Vec3(1.0f);
    auto* body = o->AddComponent<RigidBody>();
    body->useGravity = false;
    body->drag = 0.0f;
    body->SetVelocity(Vec3(0, 0, speed));
    return body;
}

CarBoosterPlantform* Pad(Engine& e, float z, int forceCount) {
    SceneObject* o = e.CreateObject("pad");
    o->GetTransform().SetPosition(Vec3(0, 0, z));
    auto* box = o->AddComponent<BoxCollider>();
    box->size = Vec3(4, 4, 2);
    box->isTrigger = true;
    auto* b = o->AddComponent<CarBoosterPlantform>();
    b->forceCount = forceCount;
    return b;
}

struct BoostCase {
    const char* tag;
    int forceCount;
    int pads;
    int multiplications;  // per pad
};

}  // namespace

class BoosterPad : public ::testing::TestWithParam<BoostCase> {};

// The velocity is multiplied forceCount + 1 times over forceCount physics steps: the first
// at once in the trigger report, the next at the end of that same step, then one at the end
// of each following step. Only a body tagged "Vehicle" is kicked, and a second pad right
// behind the first kicks again on top of the first's kick.
TEST_P(BoosterPad, MultipliesTheVelocityOverItsSteps) {
    const BoostCase c = GetParam();
    Engine engine(OneStepPerFrame());
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0.0f));
    RigidBody* body = Slider(engine, c.tag, 5.0f);
    int boosts = 0;
    auto* first = Pad(engine, 3.0f, c.forceCount);
    if (c.pads > 1) Pad(engine, 6.0f, c.forceCount);
    CarBoosterPlantform::TriggerBoosted = [&boosts] { ++boosts; };
    float previous = 5.0f;
    int changedSteps = 0;
    for (int i = 0; i < 80; ++i) {
        engine.RunFrames(1);
        const float v = body->Velocity().z;
        if (std::abs(v - previous) > 1e-4f) {
            // Every change is one factor (two while both pads kick in the same step).
            const float ratio = v / previous;
            EXPECT_TRUE(std::abs(ratio - first->velocityMul) < 1e-4f ||
                        std::abs(ratio - first->velocityMul * first->velocityMul) < 1e-4f)
                << "step " << i << " ratio " << ratio;
            ++changedSteps;
        }
        previous = v;
    }
    CarBoosterPlantform::TriggerBoosted = nullptr;
    const int total = c.multiplications * c.pads;
    EXPECT_NEAR(body->Velocity().z, 5.0f * std::pow(first->velocityMul, static_cast<float>(total)), 1e-3f);
    const bool vehicle = std::string(c.tag) == "Vehicle";
    EXPECT_EQ(boosts, vehicle ? c.pads : 0);
    if (c.pads == 1) {
        EXPECT_EQ(changedSteps, total == 0 ? 0 : std::max(1, c.forceCount));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoosterPad,
                         ::testing::Values(BoostCase{"Vehicle", 5, 1, 6}, BoostCase{"Vehicle", 0, 1, 1},
                                           BoostCase{"Vehicle", -1, 1, 0}, BoostCase{"Player", 5, 1, 0},
                                           BoostCase{"Untagged", 5, 1, 0}, BoostCase{"Vehicle", 5, 2, 6}));

TEST(BoosterPad, DefaultsKickAbout1543Times) {
    CarBoosterPlantform b;
    EXPECT_FLOAT_EQ(b.velocityMul, 1.075f);
    EXPECT_EQ(b.forceCount, 5);
    EXPECT_NEAR(std::pow(b.velocityMul, b.forceCount + 1.0f), 1.543f, 1e-3f);
}

// --- Devices on the real tracks ---------------------------------------------------------

namespace {

// A car on a track, set down just before a device's kicker ramp at a speed it then holds
// (a cruise control on the pedals) until the device takes it.
struct DeviceDrive {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    Engine engine{OneStepPerFrame()};
    std::unique_ptr<LevelRun> run;
    RigidBody* body = nullptr;
    Velk_CarController* car = nullptr;

    explicit DeviceDrive(int level, const std::string& carId = "car_1") {
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        const LevelData* data = tracks.Track(level);
        EXPECT_NE(data, nullptr);
        std::string error;
        run = std::make_unique<LevelRun>(engine, *data, carId, false, error);
        EXPECT_TRUE(run->Ok()) << error;
        car = run->controller;
        body = run->car->GetComponent<RigidBody>();
        engine.RunFrames(5);
    }

    // Puts the car `back` metres before the device's lip (device at position, heading yaw)
    // on the deck, moving at kmh.
    void PlaceBefore(const Vec3& devicePos, float yaw, float back, float kmh) {
        const Vec3 fwd = Math::Euler(0, yaw, 0) * Vector3::forward;
        Vec3 p = devicePos - fwd * (1.5f + back);
        RaycastHit hit;
        const int track = Layers::FromName("Track");
        ASSERT_TRUE(PhysicsWorld::Get()->Raycast(p + Vec3(0, 20, 0), Vector3::down, hit, 40.0f, 1u << track,
                                                 TriggerInteraction::Ignore));
        run->car->GetTransform().SetPositionAndRotation(hit.point + Vec3(0, 0.6f, 0), Math::Euler(0, yaw, 0));
        body->SetVelocity(fwd * (kmh / 3.6f));
        body->SetAngularVelocity(Vec3(0.0f));
    }

    // Puts the car on the kicker, `back` metres before the lip, along the ramp's surface
    // and moving at kmh: the speed it reaches the device with.
    void PlaceOnRamp(const Vec3& devicePos, float yaw, float back, float kmh) {
        const Vec3 fwd = Math::Euler(0, yaw, 0) * Vector3::forward;
        const Vec3 p = devicePos - fwd * (1.5f + back);
        RaycastHit hit;
        const int track = Layers::FromName("Track");
        ASSERT_TRUE(PhysicsWorld::Get()->Raycast(p + Vec3(0, 20, 0), Vector3::down, hit, 40.0f, 1u << track,
                                                 TriggerInteraction::Ignore));
        const Vec3 along = Math::Normalize(Math::ProjectOnPlane(fwd, hit.normal));
        run->car->GetTransform().SetPositionAndRotation(hit.point + hit.normal * 0.6f, Math::LookRotation(along, hit.normal));
        body->SetVelocity(along * (kmh / 3.6f));
        body->SetAngularVelocity(Vec3(0.0f));
    }

    float Kmh() const { return Math::Magnitude(body->Velocity()) * 3.6f; }

    void Cruise(float kmh) {
        car->handSteerInput = 0.0f;
        const float error = kmh - Kmh();
        car->GasInput(Math::Clamp01(error / 6.0f + 0.2f));
        car->BrakeInput(error < -4.0f ? Math::Clamp01(-error / 20.0f) : 0.0f);
    }

    void HandsOff() {
        car->GasInput(0.4f);
        car->BrakeInput(0.0f);
        car->handSteerInput = 0.0f;
    }
};

// Roll of the car about its own forward axis, in degrees from upright (-180..180).
float RollFromUpright(const Quat& q) {
    const Vec3 f = q * Vector3::forward, u = q * Vector3::up;
    // The up the car would have with no roll, for its forward.
    Vec3 level = Math::ProjectOnPlane(Vector3::up, f);
    if (Math::Magnitude(level) < 1e-3f) return 0.0f;
    return Math::SignedAngle(Math::Normalize(level), u, f);
}

}  // namespace

class RollRotatorSpeed : public ::testing::TestWithParam<float> {};

// The first roll rotator of Roll Reef, entered at three speeds: the car leaves it after
// exactly the turns the rotator counted from its authored angle and lands within 5 degrees
// of upright, facing the target direction.
TEST_P(RollRotatorSpeed, LandsLevelAfterWholeTurns) {
    DeviceDrive d(8);
    const RotatorData& authored = d.run->data.devices.rotators.at(0);
    ASSERT_TRUE(authored.roll);
    auto rotators = d.run->built.root->GetComponentsInChildren<RotateTrigger>();
    ASSERT_FALSE(rotators.empty());
    RotateTrigger* r = rotators[0];
    const float approach = GetParam();
    d.PlaceBefore(authored.position, authored.yaw, 60.0f, approach);
    bool launched = false, released = false;
    float entry = 0.0f;
    for (int i = 0; i < 600 && !released; ++i) {
        if (!r->target) d.Cruise(approach);
        else d.HandsOff();
        if (r->target && !launched) {
            launched = true;
            entry = d.Kmh();
        }
        d.engine.RunFrames(1);
        released = launched && r->predicted && !r->targetControlled;
    }
    ASSERT_TRUE(released) << "the rotator never launched or never let go";
    // Whole turns: authored 180 rounds up to one full roll.
    const float turns = std::abs(r->appliedAngle) / 360.0f;
    EXPECT_NEAR(turns, 1.0f, 5.0f / 360.0f) << "entry " << entry << " km/h";
    EXPECT_NEAR(r->appliedAngle, r->totalAngleRotate, 0.01f);
    // Let it settle on the landing deck.
    for (int i = 0; i < 120 && !d.car->isFullGrounded; ++i) {
        d.HandsOff();
        d.engine.RunFrames(1);
    }
    EXPECT_TRUE(d.car->isGrounded) << "entry " << entry << " km/h";
    EXPECT_LT(std::abs(RollFromUpright(d.body->Rotation())), 5.0f) << "entry " << entry << " km/h";
    const Vec3 target = Math::Euler(0, authored.targetYawSet ? authored.targetYaw : authored.yaw, 0) * Vector3::forward;
    const Vec3 heading = Math::Normalize(Math::ProjectOnPlane(d.body->Rotation() * Vector3::forward, Vector3::up));
    EXPECT_LT(Math::Angle(heading, target), 10.0f) << "entry " << entry << " km/h";
    // The body's angular drag is back to what it had before the launch.
    EXPECT_FLOAT_EQ(d.body->angularDrag, r->previousAngularDrag);
    EXPECT_GT(d.body->angularDrag, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EntrySpeeds, RollRotatorSpeed, ::testing::Values(95.0f, 115.0f, 135.0f));

// A second entry while the rotator still turns the car changes nothing (no second push, the
// drag it remembered stays); a later entry, after it let go, is a launch of its own.
TEST(RollRotator, EnteredTwiceInARow) {
    DeviceDrive d(8);
    const RotatorData& authored = d.run->data.devices.rotators.at(0);
    RotateTrigger* r = d.run->built.root->GetComponentsInChildren<RotateTrigger>().at(0);
    const float drag = d.body->angularDrag;
    d.PlaceBefore(authored.position, authored.yaw, 60.0f, 115.0f);
    for (int i = 0; i < 600 && !r->targetControlled; ++i) {
        if (!r->target) d.Cruise(115.0f);
        d.engine.RunFrames(1);
    }
    ASSERT_TRUE(r->targetControlled);
    const Vec3 v = d.body->Velocity();
    r->Launch(*d.body);
    EXPECT_EQ(d.body->PendingForce(), Vec3(0.0f));
    EXPECT_FLOAT_EQ(r->previousAngularDrag, drag);
    d.engine.RunFrames(1);
    EXPECT_LT(Math::Distance(Math::ProjectOnPlane(d.body->Velocity(), Vector3::up), Math::ProjectOnPlane(v, Vector3::up)), 0.5f);
    for (int i = 0; i < 400 && r->targetControlled; ++i) d.engine.RunFrames(1);
    ASSERT_FALSE(r->targetControlled);
    EXPECT_FLOAT_EQ(d.body->angularDrag, drag);
    const float firstTime = r->moveTime;
    EXPECT_GT(firstTime, 0.5f);
    // Respawned and sent through again: a fresh prediction and a full spin.
    d.PlaceBefore(authored.position, authored.yaw, 60.0f, 115.0f);
    for (int i = 0; i < 600 && !(r->predicted && r->time > 0.0f && r->time < 0.05f); ++i) {
        d.Cruise(115.0f);
        d.engine.RunFrames(1);
    }
    ASSERT_TRUE(r->targetControlled);
    EXPECT_NEAR(r->moveTime, firstTime, 0.2f);
    for (int i = 0; i < 400 && r->targetControlled; ++i) d.engine.RunFrames(1);
    EXPECT_NEAR(std::abs(r->appliedAngle), 360.0f, 5.0f);
}

struct LaunchCase {
    int level;
    SpinType type;
    float speedFactor;
};

class SpinningLaunch : public ::testing::TestWithParam<LaunchCase> {};

// The first launcher of Flip Harbour (front flip), Whirl Atoll (flat spin) and Barrel
// Lagoon (barrel roll) at its design speed and 20 % either side: the car is taken, turned
// through its turn and set down inside the landing area in the deck's orientation.
TEST_P(SpinningLaunch, LandsInTheLandingArea) {
    const LaunchCase c = GetParam();
    // Design speed: what the autopilot, holding the line's 115 km/h, reaches the lip with.
    const float design = 110.0f, wanted = design * c.speedFactor;
    // The car is set on the ramp just before the trigger; the speed it is given is
    // corrected until it reaches the trigger at the speed wanted.
    float speed = wanted;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DeviceDrive d(c.level);
        const LauncherData& authored = d.run->data.devices.launchers.at(0);
        ASSERT_EQ(authored.spinType, static_cast<int>(c.type));
        SpinningController* l = d.run->built.root->GetComponentsInChildren<SpinningController>().at(0);
        d.PlaceOnRamp(authored.position, authored.yaw, 5.0f, speed);
        const float gravity = d.car->gravityScale, drag = d.body->drag;
        bool spun = false, ended = false;
        float entry = 0.0f, minUp = 1.0f, yawSwept = 0.0f, previousKmh = d.Kmh();
        Vec3 lastForward = d.body->Rotation() * Vector3::forward;
        for (int i = 0; i < 600 && !ended; ++i) {
            d.HandsOff();
            previousKmh = d.Kmh();
            d.engine.RunFrames(1);
            if (l->Spinning() && !spun) {
                spun = true;
                entry = previousKmh;  // as the trigger caught it, a step before
                EXPECT_TRUE(d.car->isSpinning);
                EXPECT_FLOAT_EQ(d.car->gravityScale, authored.gravityScale);
                if (std::abs(entry / wanted - 1.0f) > 0.02f) break;
            }
            if (spun) {
                const Quat q = d.body->Rotation();
                minUp = std::min(minUp, (q * Vector3::up).y);
                const Vec3 f = q * Vector3::forward;
                Vec3 a = Math::ProjectOnPlane(lastForward, Vector3::up), b = Math::ProjectOnPlane(f, Vector3::up);
                if (Math::Magnitude(a) > 0.2f && Math::Magnitude(b) > 0.2f)
                    yawSwept += std::abs(Math::SignedAngle(a, b, Vector3::up));
                lastForward = f;
                ended = !l->Spinning();
            }
        }
        ASSERT_TRUE(spun) << "not launched at " << speed << " km/h";
        if (std::abs(entry / wanted - 1.0f) > 0.02f) {
            speed *= wanted / entry;
            continue;
        }
        ASSERT_TRUE(ended) << "still spinning at " << entry << " km/h";
        // Set down inside the landing rectangle, upright on the deck, everything given back.
        const Vec3 at = d.body->Position();
        EXPECT_TRUE(l->dropPlane->CheckDropPoint(at))
            << "landed at " << at.x << " " << at.y << " " << at.z << " from " << entry << " km/h";
        EXPECT_FALSE(d.car->isSpinning);
        EXPECT_FLOAT_EQ(d.car->gravityScale, gravity);
        EXPECT_FLOAT_EQ(d.body->drag, drag);
        // Upright on the deck where it came down (the deck falls away under a landing).
        const Vec3 up = d.body->Rotation() * Vector3::up;
        RaycastHit deck;
        ASSERT_TRUE(PhysicsWorld::Get()->Raycast(at + up * 1.0f, -up, deck, 4.0f, 1u << Layers::FromName("Track"),
                                                 TriggerInteraction::Ignore));
        EXPECT_GT(Math::Dot(up, deck.normal), std::cos(20.0f * Math::Deg2Rad)) << entry << " km/h";
        // The turn really happened: upside down for a flip or a roll, a full turn of heading
        // for a flat spin.
        const float turns = static_cast<float>(authored.rotateTurnCount);
        if (c.type == SpinType::Yaw) {
            EXPECT_GT(yawSwept, 360.0f * turns - 40.0f);
        } else {
            EXPECT_LT(minUp, -0.5f);
        }
        return;
    }
    FAIL() << "could not bring the car to the trigger at " << wanted << " km/h";
}

INSTANTIATE_TEST_SUITE_P(Modes, SpinningLaunch,
                         ::testing::Values(LaunchCase{10, SpinType::Pitch, 0.8f}, LaunchCase{10, SpinType::Pitch, 1.0f},
                                           LaunchCase{10, SpinType::Pitch, 1.2f}, LaunchCase{11, SpinType::Yaw, 0.8f},
                                           LaunchCase{11, SpinType::Yaw, 1.0f}, LaunchCase{11, SpinType::Yaw, 1.2f},
                                           LaunchCase{12, SpinType::Roll, 0.8f}, LaunchCase{12, SpinType::Roll, 1.0f},
                                           LaunchCase{12, SpinType::Roll, 1.2f}));

// Caught by its trigger again mid-launch, the launcher starts over but gives the car back
// the gravity it had before the first catch, not its own.
TEST(SpinningLauncher, EnteredTwiceInARowRestoresTheCarsOwnGravity) {
    DeviceDrive d(10);
    const LauncherData& authored = d.run->data.devices.launchers.at(0);
    SpinningController* l = d.run->built.root->GetComponentsInChildren<SpinningController>().at(0);
    ASSERT_NE(authored.gravityScale, 1.0f);
    d.PlaceBefore(authored.position, authored.yaw, 45.0f, 115.0f);
    for (int i = 0; i < 600 && !l->Spinning(); ++i) {
        d.Cruise(115.0f);
        d.engine.RunFrames(1);
    }
    ASSERT_TRUE(l->Spinning());
    d.engine.RunFrames(2);
    l->StartWithTarget(*d.body);
    EXPECT_TRUE(d.car->isSpinning);
    for (int i = 0; i < 400 && (l->Spinning() || d.car->isSpinning); ++i) d.engine.RunFrames(1);
    EXPECT_FALSE(d.car->isSpinning);
    EXPECT_FLOAT_EQ(d.car->gravityScale, 1.0f);
    EXPECT_TRUE(l->dropPlane->CheckDropPoint(d.body->Position()));
}

// The flight leaves sparks along the way the car flies, as many as the metres flown give;
// they start at the car when it is taken, not at where the last flight ended, and fade soon
// after the car is set down.
TEST(SpinningLauncher, TheFlightLeavesATrailOfSparksAlongItsPath) {
    DeviceDrive d(10);
    const LauncherData& authored = d.run->data.devices.launchers.at(0);
    SpinningController* l = d.run->built.root->GetComponentsInChildren<SpinningController>().at(0);
    ParticleDistanceEmiiter* trail = l->flightTrail.Get();
    ASSERT_NE(trail, nullptr);
    ParticleSystem* sparks = trail->ps.Get();
    ASSERT_NE(sparks, nullptr);
    d.PlaceBefore(authored.position, authored.yaw, 45.0f, 115.0f);
    for (int i = 0; i < 600 && !l->Spinning(); ++i) {
        d.Cruise(115.0f);
        d.engine.RunFrames(1);
    }
    ASSERT_TRUE(l->Spinning());
    EXPECT_EQ(sparks->ParticleCount(), 0) << "nothing before the flight";
    float flown = 0.0f;
    Vec3 last = d.body->Position();
    int most = 0;
    for (int i = 0; i < 400 && l->Spinning(); ++i) {
        d.engine.RunFrames(1);
        flown += Math::Distance(last, d.body->Position());
        last = d.body->Position();
        most = std::max(most, sparks->ParticleCount());
        // The emitter keeps up with the car.
        EXPECT_LT(Math::Distance(trail->GetTransform().Position(), d.body->Position()), 2.0f);
    }
    EXPECT_GT(flown, 20.0f);
    EXPECT_GT(most, int(flown * trail->rateOverDistance * 0.3f)) << "a line of sparks along " << flown << " m";
    d.engine.RunFrames(90);
    EXPECT_EQ(sparks->ParticleCount(), 0) << "faded after the landing";
}

// A car whose flight misses the landing area is not taken at all.
TEST(SpinningLauncher, FlightThatMissesTheLandingAreaIsNotLaunched) {
    DeviceDrive d(10);
    const LauncherData& authored = d.run->data.devices.launchers.at(0);
    SpinningController* l = d.run->built.root->GetComponentsInChildren<SpinningController>().at(0);
    d.PlaceBefore(authored.position, authored.yaw, 45.0f, 40.0f);
    Quat q;
    // Far too slow: the flight from here drops short of the rectangle.
    d.body->SetVelocity(d.body->Velocity() * 0.2f);
    EXPECT_LT(l->PredictDropPosition(*d.body, l->maxPredictTime, q), 0.0f);
    l->StartWithTarget(*d.body);
    EXPECT_FALSE(d.car->isSpinning);
    d.engine.RunFrames(3);
    EXPECT_FALSE(l->Spinning());
}

// The level run's restart (after a fall) takes the car out of a spin, and the launcher
// gives back what it changed.
TEST(SpinningLauncher, RestartTakesTheCarOutOfTheSpin) {
    DeviceDrive d(10);
    const LauncherData& authored = d.run->data.devices.launchers.at(0);
    SpinningController* l = d.run->built.root->GetComponentsInChildren<SpinningController>().at(0);
    d.PlaceBefore(authored.position, authored.yaw, 45.0f, 115.0f);
    for (int i = 0; i < 600 && !l->Spinning(); ++i) {
        d.Cruise(115.0f);
        d.engine.RunFrames(1);
    }
    ASSERT_TRUE(d.car->isSpinning);
    d.run->Restart();
    d.engine.RunFrames(2);
    EXPECT_FALSE(l->Spinning());
    EXPECT_FALSE(d.car->isSpinning);
    EXPECT_FLOAT_EQ(d.car->gravityScale, 1.0f);
}
