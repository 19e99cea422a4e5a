/*
 * Checks what a crash does to a car: dents, sparks, sounds and the healing afterwards. The first
 * test runs the scripted crash scenario and reads its report, while the others build one car and
 * pass hand-made collision reports to its controller, so no wall or real motion is needed. Dents
 * are measured by comparing the live mesh with the undamaged vertices that the controller keeps.
 * Timers advance only as the tests run frames, and the healing test calls the damage step itself.
 */
#include <gtest/gtest.h>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor::test {
namespace {

// Returns the first event with that name, or null if there is none. The pointer leads into the
// report, so it is good only while the report lives.
const VelkDriveEvent* Find(const VelkDriveReport& r, const std::string& name) {
    for (const auto& e : r.events)
        if (e.event == name) return &e;
    return nullptr;
}

// The whole thing in the real scene: a catalogue car built by the car builder into a wall at
// 60 km/h, then along a wall.
TEST(VelkCarDamage, CrashDentsAroundTheHitSoundsAndSparksOnceAndHeals) {
    for (const char* id : {"car_1", "car_6", "car_14"}) {
        VelkDriveReport r = RunVelkDrive({"crash", id, 0.0f});
        ASSERT_TRUE(r.error.empty()) << id << ": " << r.error;
        const VelkDriveEvent* impact = Find(r, "impact");
        const VelkDriveEvent* dent = Find(r, "dent");
        const VelkDriveEvent* repair = Find(r, "repair");
        const VelkDriveEvent* scrape = Find(r, "scrape");
        // All four events must exist before any of them is read through its pointer.
        ASSERT_TRUE(impact && dent && repair && scrape) << id;
        EXPECT_NEAR(impact->speed, 60.0f, 5.0f) << id;
        EXPECT_EQ(impact->hits, 1) << id;
        EXPECT_EQ(impact->sounds, impact->hits) << id << ": one crash sound per hard hit";
        EXPECT_EQ(impact->sparks, impact->hits) << id << ": one spark burst per hard hit";
        EXPECT_GT(dent->moved, 10) << id;
        EXPECT_GT(dent->still, dent->moved) << id << ": most of the body is untouched";
        EXPECT_EQ(dent->outside, 0) << id << ": only vertices within the dent radius move";
        EXPECT_EQ(dent->outwards, 0) << id << ": dents go in";
        EXPECT_EQ(repair->error, 0.0f) << id << ": every vertex back where it was";
        // The trail: whole sparks per line at the trail's rate (30 per metre).
        EXPECT_GT(scrape->distance, 5.0f) << id;
        EXPECT_LE(scrape->rate, 30.0f) << id;
        // The rate may reach 30 but usually falls short, because a line gets no part of a spark:
        // 0.25 m would call for 7.5, and 7 sparks make a rate of 28. The floor here is 22.5.
        EXPECT_GT(scrape->rate, 30.0f * 0.75f) << id;
    }
}

struct DamageRig {
    Engine engine;
    Velk_CarController* car = nullptr;
    MeshRenderer* body = nullptr;
    DamageRig() {
        std::string error;
        // Settings come first, then the physics world and the templates, so that they are all in
        // place when the car is instantiated.
        EXPECT_TRUE(ResetAndLoadVelkVehicleSettings(error)) << error;
        engine.AddSystem<PhysicsWorld>();
        ArchiveAssetCollection::Instance().RegisterCarTemplates(engine);
        SceneObject* o = engine.Instantiate("car_1", Vec3(0.0f), Math::Identity());
        car = o->GetComponent<Velk_CarController>();
        body = car->deformableMeshFilters.at(0).Get();
    }
    // A report as the physics world sends it: the other side moving at v towards the car.
    void Hit(const Vec3& point, const Vec3& normal, const Vec3& v) {
        Collision c;
        c.relativeVelocity = v;
        ContactPoint p;
        p.point = point;
        p.normal = normal;
        c.contacts.push_back(p);
        car->OnCollisionBegin(c);
    }
    // Finds the furthest that any vertex of the first deformable mesh has moved from its undamaged
    // place. Vertices are paired by index, so both lists must keep the same order, and a result of
    // exactly zero means an untouched mesh.
    float MaxOffset() const {
        float m = 0.0f;
        const auto& o = car->originalMeshData[0].meshVerts;
        const auto& now = body->mesh->Data().positions;
        for (size_t i = 0; i < o.size(); ++i) m = std::max(m, Math::Distance(o[i], now[i]));
        return m;
    }
};

TEST(VelkCarDamage, HitsFromBelowDentNothingAndNoVertexGoesPastTheLimit) {
    DamageRig rig;
    ASSERT_NE(rig.body, nullptr);
    const Vec3 front = rig.car->GetTransform().TransformPoint({0.0f, 0.0f, 1.9f});
    // The upward normal is what marks this as a hit from below. Even at 40 m/s it must leave the
    // car counted as repaired.
    rig.Hit(front, Vector3::up, {0.0f, 40.0f, 0.0f});
    EXPECT_EQ(rig.MaxOffset(), 0.0f) << "a landing, however hard";
    EXPECT_TRUE(rig.car->repaired);
    // Repeated hard hits on one spot would push the same vertices in further each time, so this
    // drives them against the maximumDamage limit.
    for (int i = 0; i < 25; ++i) rig.Hit(front, Vector3::back, {0.0f, 0.0f, -60.0f});
    EXPECT_FALSE(rig.car->repaired);
    EXPECT_GT(rig.MaxOffset(), 0.3f);
    EXPECT_LE(rig.MaxOffset(), rig.car->maximumDamage + 1e-4f);
    // A soft touch (under 5 m/s) does nothing at all.
    const float before = rig.MaxOffset();
    const int sounds = rig.car->GetTransform().Find("All Audio Sources")->ChildCount();
    rig.Hit(front, Vector3::back, {0.0f, 0.0f, -4.0f});
    EXPECT_EQ(rig.MaxOffset(), before);
    rig.engine.RunFrames(1);
    // No new sound object may appear. The check is for at most the old count, so it still holds if
    // an earlier sound's object goes away during the frame.
    EXPECT_LE(rig.car->GetTransform().Find("All Audio Sources")->ChildCount(), sounds);
}

TEST(VelkCarDamage, SparkHolderStaysOnForASecondAndAHalfAfterTheLastHit) {
    DamageRig rig;
    ASSERT_FALSE(rig.car->contactSparkeList.empty());
    ParticleSystem* spark = rig.car->contactSparkeList[0].Get();
    const Vec3 front = rig.car->GetTransform().TransformPoint({0.0f, 0.3f, 1.9f});
    rig.Hit(front, Vector3::back, {0, 0, -20});
    EXPECT_TRUE(rig.car->allContactParticles->ActiveSelf());
    EXPECT_TRUE(spark->IsPlaying());
    EXPECT_LT(Math::Distance(spark->GetTransform().Position(), front), 1e-4f);
    // While it still plays, a new hit elsewhere moves no spark.
    const Vec3 side = rig.car->GetTransform().TransformPoint({-0.9f, 0.3f, 0.0f});
    rig.Hit(side, Vector3::right, {20, 0, 0});
    EXPECT_LT(Math::Distance(spark->GetTransform().Position(), front), 1e-4f);
    rig.engine.RunFrames(60);  // 1 s after the second hit
    EXPECT_TRUE(rig.car->allContactParticles->ActiveSelf());
    // This hit starts the holder's 1.5 s wait afresh. Counted from the second hit, the wait would
    // be over by the next check, 60 + 80 = 140 frames or 2.33 s later.
    rig.Hit(side, Vector3::right, {20, 0, 0});
    EXPECT_LT(Math::Distance(spark->GetTransform().Position(), side), 1e-4f) << "done playing: it goes to the new hit";
    rig.engine.RunFrames(80);  // 1.33 s after the third hit
    EXPECT_TRUE(rig.car->allContactParticles->ActiveSelf());
    // Now 95 frames, or 1.58 s, have passed since the third hit, just over the limit.
    rig.engine.RunFrames(15);
    EXPECT_FALSE(rig.car->allContactParticles->ActiveSelf());
}

TEST(VelkCarDamage, HealingStopsOnceEveryVertexIsHome) {
    DamageRig rig;
    const Vec3 front = rig.car->GetTransform().TransformPoint({0.0f, 0.0f, 1.9f});
    rig.Hit(front, Vector3::back, {0.0f, 0.0f, -30.0f});
    ASSERT_GT(rig.MaxOffset(), 0.05f);
    rig.car->repairNow = true;
    int frames = 0;
    // The limit of 600 frames ends the loop if healing never finishes, and the checks below then
    // fail.
    while (rig.car->repairNow && frames < 600) {
        rig.car->Damage();  // the controller heals every frame; the body is not driven here
        rig.engine.RunFrames(1);
        ++frames;
    }
    EXPECT_FALSE(rig.car->repairNow);
    EXPECT_TRUE(rig.car->repaired);
    // Exactly zero, not merely close: healing must end with the vertices on their stored
    // positions, not creep towards them.
    EXPECT_EQ(rig.MaxOffset(), 0.0f);
    EXPECT_LT(frames, 120);
}

}  // namespace
}  // namespace vantor::test
