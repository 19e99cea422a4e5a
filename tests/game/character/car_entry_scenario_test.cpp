// Getting in and out of the parked cars of `vantor --on-foot`: every catalogue car, the
// character starting on three sides of it, and the bail-out of a fast car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/builders/CarPark.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/character/CarInteractable.h"
#include "game/character/CarInteractor.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSStaticSkinnedRenderer.h"
#include "game/core/GameUtility.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

namespace {

// With a fixed frame of 0.02 s, frame counts convert directly to seconds: the 500 frames of
// EnterFrom are 10 s, and 30 frames are 0.6 s.
EngineConfig Steps() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
}

// One engine with the ground and a park holding a single car. The engine is declared first, so it
// is constructed before the two structs that are filled from it and destroyed after them. The
// helpers below need a successful Build.
struct Scene {
    Engine engine{Steps()};
    OnFootGround ground;
    CarPark park;
    std::string error;
    // The ground has to exist before the park, which is built on it. A failed step leaves its
    // reason in error and stops the build. The tests press keys by writing enterPressed
    // themselves, so both key sources are set to scripted before the first frame runs.
    bool Build(const std::string& car, const std::string& character = "") {
        if (!BuildOnFootGround(engine, ground, error, character)) return false;
        ground.keyboard->scripted = true;
        if (!BuildCarPark(engine, ground, park, error, {car})) return false;
        park.keys->scripted = true;
        engine.RunFrames(3);
        return true;
    }
    // Build asks for exactly one id, so the front car is the one under test. Before a successful
    // Build the list may be empty, and front() is then undefined.
    Velk_CarController* Car() { return park.cars.front(); }
    CarInteractor* Interactor() { return ground.parts.interactor; }
    Transform* Bone(HumanBone b) {
        Skeleton* s = ground.parts.animator->GetComponent<Skeleton>();
        return s ? s->Bone(b) : nullptr;
    }
    // The top of the seated body (the baked copy) in the car's frame, and where it is.
    Vec3 SeatedTop() {
        // A height of -1e9 lies below any real vertex, so the first one replaces it. The same
        // value comes back when there is no baked body or none of its meshes is visible.
        Vec3 top(0.0f, -1e9f, 0.0f);
        TPSStaticSkinnedRenderer* baked = Interactor()->staticSkinnedRenderer.Get();
        if (!baked) return top;
        const Transform& car = Car()->GetTransform();
        for (auto& r : baked->meshFilters) {
            MeshRenderer* m = r.Get();
            if (!m || !m->mesh || !m->IsActiveAndEnabled()) continue;
            const Mat4& world = m->GetTransform().LocalToWorld();
            for (const Vec3& p : m->mesh->Data().positions) {
                // The vertex goes from mesh space to world space and then into the car's frame, so
                // its y can be compared with roofInside wherever the car is parked and however it
                // leans.
                Vec3 q = car.InverseTransformPoint(Vec3(world * Vec4(p, 1.0f)));
                if (q.y > top.y) top = q;
            }
        }
        return top;
    }
    // Runs until seated or the time is up; returns the seconds it took (-1: never).
    float EnterFrom(const Vec3& start, float& widestDoor) {
        ground.character->GetTransform().SetPosition(start);
        engine.RunFrames(3);  // the capsule is noticed in the volume
        // The key is pressed once, after the character has been noticed. The loop below just waits
        // and does not press it again.
        park.keys->enterPressed = true;
        CarInteractable* car = GameUtility::GetCarInteractable(Car());
        widestDoor = 0.0f;
        for (int frame = 0; frame < 500; ++frame) {
            engine.RunFrames(1);
            // The door opens and shuts again during the entry, so its angle is sampled after every
            // frame. Reading it once at the end would miss the peak.
            if (car) widestDoor = std::max(widestDoor, car->DoorAngle());
            // The frame count starts at 0, so being seated after the first frame gives 0.02 s and
            // after the last one 10 s. Success is therefore positive and cannot be confused with
            // the -1 of a timeout.
            if (Interactor()->IsSeated()) return float(frame + 1) * 0.02f;
        }
        return -1.0f;
    }
};

}  // namespace

TEST(CarEntry, EveryCarIsEnteredFromThreeSidesWithTheHandsOnTheWheel) {
    const auto& cars = ArchiveAssetCollection::Instance().cars;
    // The count is asserted first because an empty catalogue would let the loops below pass
    // without testing a car.
    ASSERT_EQ(cars.size(), 14u);
    const char* sides[] = {"right", "behind", "front"};
    for (const auto& entry : cars) {
        for (int side = 0; side < 3; ++side) {
            SCOPED_TRACE(entry.id + " from " + sides[side]);
            // A new scene for each car and side starts with an empty event log and no closing
            // sounds, which the exact comparisons further down rely on.
            Scene s;
            ASSERT_TRUE(s.Build(entry.id)) << s.error;
            Velk_CarController* car = s.Car();
            CarInteractable* ci = GameUtility::GetCarInteractable(car);
            ASSERT_NE(ci, nullptr);
            ASSERT_NE(ci->doorPivot.Get(), nullptr);
            const Transform& ct = car->GetTransform();
            const Vec3 dir = side == 0 ? ct.Right() : side == 1 ? -ct.Forward() : ct.Forward();
            // The height of the direction is dropped so that a leaning car does not lift the start
            // point. The character is then put on the platform about 8 m away.
            Vec3 start = ct.Position() + Vec3(dir.x, 0.0f, dir.z) * 8.0f;
            start.y = s.ground.platformTop;
            float door = 0.0f;
            const float took = s.EnterFrom(start, door);
            ASSERT_GE(took, 0.0f) << "not seated after 10 s";
            std::printf("%s from %s: seated after %.2f s, door opened to %.0f degrees\n", entry.id.c_str(), sides[side], took, door);
            EXPECT_LE(took, 10.0f);
            CarInteractor* in = s.Interactor();
            // The whole list is compared, so a missing, repeated or misplaced event fails as well.
            EXPECT_EQ(in->eventLog, (std::vector<std::string>{"OpenDoor0", "OpenDoor1", "CloseDoor", "EnterCarDone"}));
            EXPECT_TRUE(car->Enabled());
            EXPECT_TRUE(car->canControl) << "the car has no driver";
            EXPECT_GT(door, 15.0f) << "the door hardly opened";
            CarIKPoints* ik = ci->carIkPoints.Get();
            ASSERT_NE(ik, nullptr);
            // The distances are between the live bones and the car's IK targets in world space,
            // and 3 cm is the most a hand or the hips may be off.
            const float left = Math::Distance(s.Bone(HumanBone::LeftHand)->Position(), ik->armLeft_Target->GetTransform().Position());
            const float right = Math::Distance(s.Bone(HumanBone::RightHand)->Position(), ik->armRight_Target->GetTransform().Position());
            EXPECT_LT(left, 0.03f);
            EXPECT_LT(right, 0.03f);
            const float hips = Math::Distance(s.Bone(HumanBone::Hips)->Position(), ik->hip_Target->GetTransform().Position());
            EXPECT_LT(hips, 0.03f);
            // Inside the cabin: the top of the head under the roof, and over the seat.
            const CarVisualKeeper* look = car->GetComponent<CarVisualKeeper>();
            ASSERT_NE(look, nullptr);
            const Vec3 top = s.SeatedTop();
            const Vec3 head = ct.InverseTransformPoint(s.Bone(HumanBone::Head)->Position());
            std::printf("  top of the head %.3f m, roof inside %.3f m\n", top.y, look->roofInside);
            // roofInside is an upper limit for a closed car and a lower one for an open car, where
            // the head has to rise above it.
            if (look->hasRoof) {
                EXPECT_LT(head.y, look->roofInside);
                EXPECT_LT(top.y, look->roofInside) << "the head goes through the roof";
            } else {
                EXPECT_GT(top.y, look->roofInside) << "an open car shows its driver's head";
            }
            EXPECT_NEAR(top.x, look->seatPoint.x, 0.25f) << "the head is not over the seat";
            // A moment later the door is shut again.
            s.engine.RunFrames(30);
            EXPECT_NEAR(ci->DoorAngle(), 0.0f, 1.0f);
            EXPECT_EQ(ci->closeSounds, 1);
        }
    }
}

// Every build, the tallest and the biggest heads, in the lowest car with a roof.
TEST(CarEntry, EveryCharacterSitsUnderTheLowestRoof) {
    for (const char* character : {"character_1", "character_2", "character_3", "character_4", "character_5", "character_6",
                                  "character_7", "character_8"}) {
        SCOPED_TRACE(character);
        Scene s;
        ASSERT_TRUE(s.Build("car_14", character)) << s.error;
        const Transform& ct = s.Car()->GetTransform();
        Vec3 start = ct.Position() - ct.Forward() * 8.0f;
        start.y = s.ground.platformTop;
        float door = 0.0f;
        ASSERT_GE(s.EnterFrom(start, door), 0.0f);
        const CarVisualKeeper* look = s.Car()->GetComponent<CarVisualKeeper>();
        const Vec3 top = s.SeatedTop();
        std::printf("%s: top of the head %.3f m, roof inside %.3f m\n", character, top.y, look->roofInside);
        EXPECT_LT(top.y, look->roofInside);
    }
}

// The same exit is tried at two speeds. At rest ExitCar leaves the driver seated, while at about
// 80 km/h the key throws a ragdoll that has to keep the car's speed.
TEST(CarEntry, BailingOutAtEightyThrowsARagdollAtTheCarsSpeed) {
    Scene s;
    ASSERT_TRUE(s.Build("car_1"));
    Velk_CarController* car = s.Car();
    const Transform& ct = car->GetTransform();
    Vec3 start = ct.Position() - ct.Forward() * 8.0f;
    start.y = s.ground.platformTop;
    float door = 0.0f;
    ASSERT_GE(s.EnterFrom(start, door), 0.0f);
    CarInteractor* in = s.Interactor();
    // Slow: E gets nothing from the bail-out.
    in->ExitCar();
    EXPECT_TRUE(in->IsSeated());
    // Up to 80 km/h along the deck.
    const Vec3 forward = ct.Forward();
    for (int i = 0; i < 200 && car->speed < 80.0f; ++i) {
        // The velocity is in m/s and car->speed in km/h, hence the 3.6: 80.5 km/h is about 22.4
        // m/s. It is set again before each frame, slightly above 80 so that the measured speed can
        // cross the loop's limit.
        car->rigid->SetVelocity(forward * (80.5f / 3.6f));
        s.engine.RunFrames(1);
    }
    ASSERT_GT(car->speed, 75.0f);
    // The speed is taken before the key press, as the reference for the body. At 22.4 m/s the 10 %
    // tolerance allows about 2.2 m/s.
    const float carSpeed = Math::Magnitude(car->rigid->Velocity());
    s.park.keys->enterPressed = true;
    s.engine.RunFrames(1);
    EXPECT_TRUE(in->IsThrown());
    s.engine.RunFrames(1);  // the throw lands a frame after the release
    RagdollController* ragdoll = s.ground.parts.ragdoll;
    ASSERT_TRUE(ragdoll->Owner().ActiveSelf());
    const float bodySpeed = Math::Magnitude(ragdoll->Hips()->rigidbody->Velocity());
    EXPECT_NEAR(bodySpeed, carSpeed, carSpeed * 0.1f) << "car " << carSpeed << " m/s, body " << bodySpeed << " m/s";
}
