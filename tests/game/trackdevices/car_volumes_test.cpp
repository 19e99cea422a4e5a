// The car trigger volumes: the finish volume's flight prediction, the checkpoint's single
// firing, the slow-down zone and the camera placement volumes.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/trackdevices/CarVolumeCameraHints.h"
#include "game/trackdevices/CarVolumeCheckPoint.h"
#include "game/trackdevices/CarVolumeWin.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

namespace {
struct World {
    Engine engine;
    PhysicsWorld* physics = nullptr;
    World() {
        // Gravity is set explicitly so that the flight times expected below do not hang on the
        // engine's default.
        physics = engine.AddSystem<PhysicsWorld>();
        physics->SetGravity(Vec3(0, -9.8f, 0));
    }
    // A 20 x 20 landing deck whose top is at y 0.
    BoxCollider* Deck() {
        SceneObject* o = engine.CreateObject("Deck");
        auto* b = o->AddComponent<BoxCollider>();
        b->size = Vec3(20, 1, 20);
        // The box is 1 thick, so a centre at -0.5 makes it span y -1 to 0. Its sides reach 10 from
        // the origin in x and z.
        b->center = Vec3(0, -0.5f, 0);
        return b;
    }
    RigidBody* Body(const Vec3& p, const Vec3& v, const char* tag = "Vehicle") {
        SceneObject* o = engine.CreateObject("Body");
        o->tag = tag;
        o->GetTransform().SetPosition(p);
        o->AddComponent<BoxCollider>();
        auto* b = o->AddComponent<RigidBody>();
        b->useGravity = false;
        // One frame lets the new components start. Position and velocity are set only afterwards,
        // so nothing in that frame can shift the state a test begins from.
        engine.RunFrames(1);
        b->SetPosition(p);
        b->SetVelocity(v);
        return b;
    }
};
}  // namespace

TEST(CarVolumeWin, PredictsWhereAFlightComesDownWithinTwoSeconds) {
    struct Case {
        const char* what;
        Vec3 position, velocity;
        bool lands;
    };
    // With gravity 9.8, the first body falls 3 in about 0.78 s and drifts 3.9 in x, well inside
    // the deck's edge at 10. The second passes that edge after 0.125 s while still climbing. The
    // third starts at x 40 and moves further away.
    const Case cases[] = {
        {"dropping onto the deck", Vec3(0, 3, 0), Vec3(5, 0, 0), true},
        {"flying over it and beyond", Vec3(0, 3, 0), Vec3(80, 10, 0), false},
        {"moving away beside it", Vec3(40, 3, 0), Vec3(10, 0, 0), false},
    };
    for (const Case& c : cases) {
        World w;
        SceneObject* vol = w.engine.CreateObject("Win");
        vol->GetTransform().SetPosition(Vec3(0, 1, 0));
        auto* win = vol->AddComponent<CarVolumeWin>();
        win->predictCollider = w.Deck();
        RigidBody* b = w.Body(c.position, c.velocity);
        Vec3 at;
        float t = 0.0f;
        // The body has useGravity off and the first case has no downward speed, yet it must land:
        // the prediction has to apply gravity itself.
        EXPECT_EQ(win->PredictDropPosition(*b, at, t, 2.0f), c.lands) << c.what;
        if (c.lands) {
            EXPECT_NEAR(at.y, 0.0f, 0.05f) << c.what;
            EXPECT_GT(t, 0.0f);
            EXPECT_LE(t, 2.0f);
        } else {
            // A miss is reported through the outputs as well: time -1 and a zero position.
            EXPECT_EQ(t, -1.0f) << c.what;
            EXPECT_EQ(at, Vec3(0.0f));
        }
    }
}

TEST(CarVolumeWin, WithoutALandingSurfaceACarUnderControlWinsAtOnceAtItsPlace) {
    World w;
    // The flags and the OnWin handlers are static and outlive a test, so they are cleared before
    // and after.
    TrackLevelGlobalEvent::ClearFlags();
    int wins = 0;
    const uint64_t id = TrackLevelGlobalEvent::OnWin.Add([&] {
        ++wins;
        // The handler raises the win flag itself, so the last entry below happens with a win
        // already recorded.
        TrackLevelGlobalEvent::win = true;
    });
    auto* win = w.engine.CreateObject("Win")->AddComponent<CarVolumeWin>();
    RigidBody* b = w.Body(Vec3(3, 4, 5), Vec3(0.0f), "Untagged");
    Collider& c = *b->Owner().GetComponent<Collider>();
    // The entry is called directly, without physical overlap. The same body is then changed one
    // condition at a time (tag, controller, control), so each check isolates a single reason for
    // refusal.
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 0) << "an untagged body is ignored";
    b->Owner().tag = "Muscle";
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 0) << "a muscle that is not a ragdoll's hips is ignored";
    b->Owner().tag = "Vehicle";
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 0) << "a body with no car controller is no car under control";
    auto* car = b->Owner().AddComponent<Velk_CarController>();
    car->canControl = false;
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 0) << "a parked car (not under control) does not win";
    car->canControl = true;
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 1);
    // The contact is the body's own position, not that of the volume, which was never moved from
    // its default place.
    EXPECT_EQ(win->contactPosition, Vec3(3, 4, 5));
    EXPECT_EQ(win->contactRigidbody.Get(), b);
    win->OnTriggerEnter(c);
    EXPECT_EQ(wins, 1) << "once won, the volume stays quiet";
    // The handler captures wins by reference, so it must be removed before this function returns.
    TrackLevelGlobalEvent::OnWin.Remove(id);
    TrackLevelGlobalEvent::ClearFlags();
}

TEST(CarVolumeCheckPoint, FiresOnceUntilReset) {
    World w;
    SceneObject* o = w.engine.CreateObject("CheckPoint");
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    auto* cp = o->AddComponent<CarVolumeCheckPoint>();
    int fired = 0;
    // The body used here has no Velk_CarController, so the Vehicle tag is enough to fire and the
    // handler leaves its second argument alone.
    cp->OnActivated = [&](CarVolumeCheckPoint*, Velk_CarController*) { ++fired; };
    RigidBody* car = w.Body(Vec3(0.0f), Vec3(0.0f));
    Collider& c = *car->Owner().GetComponent<Collider>();
    cp->OnTriggerEnter(c);
    // Disabling the box cannot block this direct call, so the checkpoint itself has to refuse a
    // second entry until it is reset.
    cp->OnTriggerEnter(c);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(box->Enabled());
    cp->ResetState();
    EXPECT_TRUE(box->Enabled());
    cp->OnTriggerEnter(c);
    EXPECT_EQ(fired, 2);
}

TEST(CarVolumeSlowdown, BrakesFromTheEntrySpeedDownToItsLimitAcrossTheBox) {
    World w;
    SceneObject* o = w.engine.CreateObject("Slow");
    auto* box = o->AddComponent<BoxCollider>();
    box->size = Vec3(10, 4, 20);
    box->isTrigger = true;
    auto* slow = o->AddComponent<CarVolumeSlowdown>();
    // The half length is expected only after a frame has run: a box 20 long gives 10.
    w.engine.RunFrames(1);
    EXPECT_EQ(slow->boxHalfSizeZ, 10.0f);
    RigidBody* b = w.Body(Vec3(0, 0, -10), Vec3(0, 0, 30));
    slow->Enter(*b);
    EXPECT_EQ(slow->enterSpeed, 30.0f);
    const struct {
        float z, expect;
    } points[] = {{0.0f, 20.0f}, {10.0f, 10.0f}};
    for (auto p : points) {
        b->SetPosition(Vec3(0, 0, p.z));
        // Back to full speed before each Stay, so the result depends on the place in the box and
        // not on earlier braking.
        b->SetVelocity(Vec3(0, 0, 30));
        slow->Stay(*b);
        EXPECT_NEAR(Math::Magnitude(b->Velocity()), p.expect, 1e-3f) << "at z " << p.z;
    }
    b->SetPosition(Vec3(0, 0, 0));
    b->SetVelocity(Vec3(0, 0, 5));
    // At z 0 the permitted speed is 20, so a car doing 5 is below it and must keep its speed.
    slow->Stay(*b);
    EXPECT_NEAR(Math::Magnitude(b->Velocity()), 5.0f, 1e-4f) << "a slower car is not pushed";
}

TEST(CarVolumeChangeVelkCamera, OverlappingVolumesRestoreWhatEachSawOnEntry) {
    World w;
    VelkCamera* cam = VelkCamera::CreateRig(w.engine);
    cam->SetCameraPosition(0.0f, 3.0f, 6.0f);
    cam->collisionEnabled = true;
    auto* a = w.engine.CreateObject("A")->AddComponent<CarVolumeChangeVelkCamera>();
    a->side = 1;
    a->height = 4;
    a->distance = 8;
    auto* b = w.engine.CreateObject("B")->AddComponent<CarVolumeChangeVelkCamera>();
    b->side = 2;
    b->height = 5;
    b->distance = 10;
    b->collisionEnabled = true;
    auto state = [&] { return Vec4(cam->side, cam->height, cam->distance, cam->collisionEnabled ? 1.0f : 0.0f); };
    // Entered A then B, left A then B: A's values stay.
    a->Enter(*cam);
    // B records the camera as A left it: 1, 4, 8 with collision off. Leaving B last therefore
    // brings back A's values even though A has already been left.
    b->Enter(*cam);
    a->Leave(*cam);
    b->Leave(*cam);
    EXPECT_EQ(state(), Vec4(1, 4, 8, 0));
    // Reset; entered A then B, left B then A: A's values, then those from before A.
    cam->SetCameraPosition(0.0f, 3.0f, 6.0f);
    cam->collisionEnabled = true;
    a->Enter(*cam);
    b->Enter(*cam);
    b->Leave(*cam);
    EXPECT_EQ(state(), Vec4(1, 4, 8, 0));
    // A's own record dates from before either volume, so nested leaving ends at the starting
    // camera, collision included.
    a->Leave(*cam);
    EXPECT_EQ(state(), Vec4(0, 3, 6, 1));
}
