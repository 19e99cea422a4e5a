/*
 * Checks where a level places its characters, cars and finish camera, and what cash a level pays.
 * The spawn tests set one marker pose and three layout values, then compare the points GetPoint
 * writes into shared vectors with positions worked out by hand. The landing tests call the camera
 * calculation first with plain vectors and then through a component that supplies its own recorded
 * contact. The last test reads components back from a small object tree.
 */
#include <gtest/gtest.h>

#include "engine/time/Engine.h"
#include "game/session/LandingPlatform.h"
#include "game/session/SpawnPosition.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackLevel.h"

using namespace vantor;

TEST(TrackCommonData, RewardTableClampsBothEnds) {
    // Levels up to 1 pay 200 and levels from 15 pay 1000. The two integer extremes make sure no
    // arithmetic on the level overflows before the clamp.
    struct Case {
        int level, cash;
    } cases[] = {{-5, 200}, {0, 200}, {1, 200}, {2, 250}, {3, 350}, {4, 350}, {8, 600},
                 {14, 900}, {15, 1000}, {40, 1000}, {INT32_MIN, 200}, {INT32_MAX, 1000}};
    for (auto c : cases) EXPECT_EQ(TrackCommonData::GetRewardCashForLevel(c.level), c.cash) << c.level;
}

// Members are initialised in declaration order, so the engine must stay above the marker, and the
// marker above the component added to it.
class SpawnFixture : public ::testing::Test {
protected:
    Engine engine;
    SceneObject* marker = engine.CreateObject("spawn");
    SpawnPosition* spawn = marker->AddComponent<SpawnPosition>();
    std::vector<Vec3> chars, cars;
    std::vector<Quat> charRot, carRot;

    void SetUp() override {
        marker->GetTransform().SetPosition(Vec3(10, 5, 20));
        marker->GetTransform().SetRotation(Math::Euler(0, 90, 0));  // facing world +x, right is -z
        spawn->carBackOffset = 3;
        spawn->carPlaceRadius = 12;
        spawn->carSpacingAngle = 10;
    }
    // Yaw of a rotation relative to the marker, in degrees (-180..180).
    float RelativeYaw(const Quat& q) const {
        Vec3 f = q * Vector3::forward;
        Vec3 mf = marker->GetTransform().Forward();
        return Math::SignedAngle(mf, f, Vector3::up);
    }
};

TEST_F(SpawnFixture, FourCharacterSlotsBehindTheMarker) {
    spawn->GetPoint(chars, charRot, cars, carRot, 2);
    ASSERT_EQ(chars.size(), 4u);
    ASSERT_EQ(charRot.size(), 4u);
    // Slots are 2 apart and 24 behind the marker. Since right is -z, slot 0 lands at (-14, 5, 17)
    // and slot 3 at (-14, 5, 23).
    const float offsets[4] = {1.5f, 0.5f, -0.5f, -1.5f};  // spacings along the right axis
    for (int i = 0; i < 4; ++i) {
        Vec3 expected = Vec3(10, 5, 20) - Vec3(24, 0, 0) + Vec3(0, 0, -1) * (2.0f * offsets[i]);
        EXPECT_NEAR(glm::distance(chars[i], expected), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(Math::Angle(charRot[i], marker->GetTransform().Rotation()), 0.0f, 1e-3f);
    }
    // Four slots also with no cars at all.
    spawn->GetPoint(chars, charRot, cars, carRot, 0);
    EXPECT_EQ(chars.size(), 4u);
    EXPECT_TRUE(cars.empty());
}

TEST_F(SpawnFixture, SingleCarStandsStraightAhead) {
    spawn->GetPoint(chars, charRot, cars, carRot, 1);
    ASSERT_EQ(cars.size(), 1u);
    // Centre at P + F * (12 - 3); the car 12 back from it, i.e. 3 behind the marker.
    EXPECT_NEAR(glm::distance(cars[0], Vec3(10 - 3, 5, 20)), 0.0f, 1e-4f);
    EXPECT_NEAR(RelativeYaw(carRot[0]), 0.0f, 1e-3f);
}

TEST_F(SpawnFixture, SixCarsOnASymmetricArcFacingItsCentre) {
    spawn->GetPoint(chars, charRot, cars, carRot, 6);
    ASSERT_EQ(cars.size(), 6u);
    const Vec3 centre = Vec3(10, 5, 20) + Vec3(9, 0, 0);
    // Car j is yawed by (j - 2.5) * 10 degrees, so the row runs from -25 to 25 with no car on the
    // axis.
    const float spacings[6] = {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f};
    for (int j = 0; j < 6; ++j) {
        EXPECT_NEAR(RelativeYaw(carRot[j]), spacings[j] * 10.0f, 1e-3f) << j;
        EXPECT_NEAR(glm::distance(cars[j], centre), 12.0f, 1e-4f) << j;
        Vec3 facing = carRot[j] * Vector3::forward;
        EXPECT_NEAR(glm::distance(cars[j] + facing * 12.0f, centre), 0.0f, 1e-3f) << j;
    }
    // Mirror pairs across the marker's forward axis.
    EXPECT_NEAR(cars[0].x, cars[5].x, 1e-4f);
    EXPECT_NEAR(cars[0].z - 20.0f, -(cars[5].z - 20.0f), 1e-4f);
}

TEST(LandingPlatform, CameraSpotBesideTheContactPointedAwayFromTheCentre) {
    // Car moving along +z past the platform centre, which lies to its right (+x).
    Vec3 k(0, 1, 0), l(10, 0, 0), v(0, -3, 20);
    Vec3 spot = LandingPlatform::CameraViewPosition(k, l, v);
    // S = v x up points to -x here already (away from the centre): candidate (-6, ., 6).
    EXPECT_NEAR(spot.x, -6.0f, 1e-4f);
    EXPECT_NEAR(spot.z, 6.0f, 1e-4f);
    // The height is the centre's plus 4, whatever the contact height or the falling speed: 0 + 4
    // here, 2 + 4 below.
    EXPECT_NEAR(spot.y, 4.0f, 1e-4f);
    // Centre on the other side: S flips.
    spot = LandingPlatform::CameraViewPosition(k, Vec3(-10, 2, 0), v);
    EXPECT_NEAR(spot.x, 6.0f, 1e-4f);
    EXPECT_NEAR(spot.y, 6.0f, 1e-4f);
}

TEST(LandingPlatform, FarCandidateFallsBackTowardsTheCentre) {
    // Contact 30 from the centre, moving away: the candidate is more than 28 out.
    Vec3 k(30, 0, 0), l(0, 10, 0), v(5, 0, 0);
    Vec3 spot = LandingPlatform::CameraViewPosition(k, l, v);
    // The direction keeps its vertical part, so the step along x is about 5.69, not 6, and x ends
    // near 24.31.
    Vec3 d = k + Math::Normalize(l - k) * 6.0f;
    EXPECT_NEAR(spot.x, d.x, 1e-4f);
    EXPECT_NEAR(spot.z, d.z, 1e-4f);
    EXPECT_NEAR(spot.y, 14.0f, 1e-4f);
}

TEST(LandingPlatform, MemberUsesRecordedContactAndPlaysEffects) {
    Engine engine;
    SceneObject* o = engine.CreateObject("finish");
    o->GetTransform().SetPosition(Vec3(10, 0, 0));
    auto* lp = o->AddComponent<LandingPlatform>();
    lp->contactPosition = Vec3(0, 1, 0);
    lp->contactVelocity = Vec3(0, 0, 20);
    // The object's own position serves as the centre, which repeats the first camera case with
    // recorded values.
    EXPECT_NEAR(lp->GetCameraViewPosition().x, -6.0f, 1e-4f);

    auto* a = engine.CreateObject("confetti A")->AddComponent<ParticleSystem>();
    auto* b = engine.CreateObject("confetti B")->AddComponent<ParticleSystem>();
    // The list holds a live, a soon destroyed and a null entry, and both play and stop must get
    // past the last two.
    lp->particleFXs = {a, b, nullptr};
    engine.DestroyImmediate(&b->Owner());  // a destroyed effect is skipped
    lp->PlayVFX();
    EXPECT_TRUE(a->IsPlaying());
    lp->StopVFX();
    EXPECT_FALSE(a->IsPlaying());
}

TEST(TrackLevel, CheckpointsInChildOrderSkippingOthers) {
    Engine engine;
    SceneObject* root = engine.CreateObject("level");
    auto* level = root->AddComponent<TrackLevel>();
    SceneObject* group = engine.CreateObject("checkpoints", &root->GetTransform());
    level->checkPoint = group;
    std::vector<TrackCommonData*> made;
    for (int i = 0; i < 3; ++i) {
        SceneObject* c = engine.CreateObject("cp", &group->GetTransform());
        // The middle child gets no component, so the expected list has two entries, from children
        // 0 and 2.
        if (i != 1) made.push_back(c->AddComponent<TrackCommonData>());
    }
    auto list = level->GetCheckPoints<TrackCommonData>();
    EXPECT_EQ(list, made);
    // Only checkPoint was assigned on this level, so the ocean lookup has to return null.
    EXPECT_EQ(level->GetOceanRendering<TrackCommonData>(), nullptr);
}
