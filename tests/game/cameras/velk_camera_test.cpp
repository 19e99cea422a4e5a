#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"

using namespace vantor;

namespace {

// A car stand-in whose state the test sets directly.
class FakeCar : public Component, public CameraTargetSource {
public:
    CameraTargetState state;
    // The position fields are overwritten from the transform on every read, so a test moves the
    // car through its transform. Setting them in state has no effect.
    CameraTargetState ReadCameraTarget() const override {
        CameraTargetState s = state;
        s.position = s.localPosition = GetTransform().Position();
        return s;
    }
    void Drive(const Vec3& velocity) {
        state.velocity = velocity;
        // Speed is in km/h while velocity is in m/s: 30 m/s gives 108. Both are set together so
        // that the camera never sees them disagree.
        state.speed = Math::Magnitude(velocity) * 3.6f;
    }
};

class VelkCameraTest : public ::testing::Test {
protected:
    Engine engine;
    VelkCamera* cam = nullptr;
    FakeCar* car = nullptr;

    // The target has to be there before the blend, which sets the pose behind it. This blend also
    // leaves the (0, 3, -6) offset that the collision test expects to find remembered.
    void SetUp() override {
        Input::Reset();
        engine.AddSystem<InputSystem>();
        cam = VelkCamera::CreateRig(engine);
        car = engine.CreateObject("car")->AddComponent<FakeCar>();
        cam->SetTarget(car);
        cam->Blend(Vector3::forward);
    }
    // The over-UI test is a static callback, so one left in place would go on filtering touches in
    // the next test.
    void TearDown() override {
        Input::Reset();
        Input::SetOverUITest(nullptr);
    }
    void Frames(int n) { engine.RunFrames(n); }
};

}  // namespace

TEST_F(VelkCameraTest, HeadingFreezesBelowTheSpeedThresholdButTheRigFollows) {
    struct Case {
        bool underWater;
        float metresPerSecond;
        // Each pair straddles one threshold: 2 m/s in air and 0.1 m/s under water. A single
        // threshold for both media would fail two of the four cases.
        bool steers;
    } cases[] = {{false, 1.99f, false}, {false, 2.05f, true}, {true, 0.099f, false}, {true, 0.11f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "under water " << c.underWater << ", " << c.metresPerSecond << " m/s");
        // Must come before the medium is chosen, since a reset puts the camera back in air.
        cam->ResetState();
        cam->TriggerUnderWater(c.underWater);
        cam->currentForward = Vector3::forward;
        cam->targetForward = Vector3::forward;
        // A yaw left over from a finger. It shrinks only while the camera steers, so it shows a
        // second effect of the same threshold.
        cam->addedLookYaw = 20.0f;
        car->Drive(Vec3(c.metresPerSecond, 0, 0));  // sideways: a steering camera turns
        Vec3 p = car->GetTransform().Position() + Vec3(3, 0, 1);
        car->GetTransform().SetPosition(p);
        Frames(1);
        // Compared exactly: the root takes the car's position in the same frame, with no
        // smoothing.
        EXPECT_EQ(cam->GetTransform().Position(), p);  // follows the car either way
        if (c.steers) {
            EXPECT_NE(cam->currentForward, Vector3::forward);
            EXPECT_LT(cam->addedLookYaw, 20.0f);
        } else {
            // Exact again, because below the threshold the values must not be touched at all, not
            // merely change slowly.
            EXPECT_EQ(cam->currentForward, Vector3::forward);
            EXPECT_EQ(cam->addedLookYaw, 20.0f);
        }
    }
}

TEST_F(VelkCameraTest, RecordedFingerPausesRecentringAndSpeedPitch) {
    car->Drive(Vec3(0, 0, 30));
    // Half a second at speed, enough for some pitch to build up but not to finish, which leaves
    // room for the rise checked at the end.
    Frames(30);
    const float pitch = cam->speedLookPitch;
    EXPECT_GT(pitch, 0.0f);
    // The first frame of a touch only records where it began. Movement is measured from that point
    // in later frames, so the look does not jump when a finger lands.
    Input::FeedTouch(1, TouchPhase::Began, Vec2(100, 100));
    Frames(1);
    ASSERT_EQ(cam->previousTouchPoints.count(1), 1u);
    Input::FeedTouch(1, TouchPhase::Moved, Vec2(160, 100));
    Frames(1);
    const float yaw = cam->addedLookYaw;
    // Pixels moved times frame time times a rate of 10: 60 * 1/60 * 10 = 10 degrees.
    EXPECT_NEAR(yaw, 60.0f * (1.0f / 60.0f) * 10.0f, 1e-3f);
    car->Drive(Vec3(0, 0, 60));  // the speed pitch would rise further
    Frames(20);                  // finger held still
    // A resting finger adds nothing and, as long as it is recorded, also stops the drift back to
    // the centre. Both values must be exactly as before.
    EXPECT_EQ(cam->addedLookYaw, yaw);
    EXPECT_EQ(cam->speedLookPitch, pitch);
    Input::FeedTouch(1, TouchPhase::Ended, Vec2(160, 100));
    Frames(20);
    EXPECT_TRUE(cam->previousTouchPoints.empty());
    // With the finger gone the 10 degrees have to fall below 5 within 20 frames, and the speed
    // pitch climbs again.
    EXPECT_LT(std::abs(cam->addedLookYaw), yaw * 0.5f);
    EXPECT_GT(cam->speedLookPitch, pitch);
}

TEST_F(VelkCameraTest, TouchBeganOverUiIsNeverRecorded) {
    // Only finger 2 counts as being over the interface. The test is put to the touch as it begins,
    // so the later move has no recorded point to start from.
    Input::SetOverUITest([](int finger) { return finger == 2; });
    car->Drive(Vec3(0, 0, 10));
    Input::FeedTouch(2, TouchPhase::Began, Vec2(10, 10));
    Frames(1);
    Input::FeedTouch(2, TouchPhase::Moved, Vec2(300, 10));
    Frames(1);
    EXPECT_TRUE(cam->previousTouchPoints.empty());
    // Were the touch recorded, 290 pixels would have turned the camera by about 48 degrees.
    EXPECT_NEAR(cam->addedLookYaw, 0.0f, 1e-6f);
}

TEST_F(VelkCameraTest, CancelledTouchStaysRecordedUntilTheSameFingerEnds) {
    car->Drive(Vec3(0, 0, 10));
    Input::FeedTouch(4, TouchPhase::Began, Vec2(50, 50));
    Frames(1);
    Input::FeedTouch(4, TouchPhase::Canceled, Vec2(50, 50));
    Frames(5);
    // A cancelled touch is not taken as an end, so its entry remains and the finger still counts
    // as held.
    EXPECT_EQ(cam->previousTouchPoints.count(4), 1u);
    // Both phases are fed before one frame, so finger 5 begins and ends within it. Entries are
    // removed by finger id, which leaves finger 4 alone.
    Input::FeedTouch(5, TouchPhase::Began, Vec2(10, 10));
    Input::FeedTouch(5, TouchPhase::Ended, Vec2(10, 10));
    Frames(1);
    EXPECT_EQ(cam->previousTouchPoints.count(4), 1u);  // another finger ending changes nothing
    Input::FeedTouch(4, TouchPhase::Ended, Vec2(50, 50));
    Frames(1);
    EXPECT_TRUE(cam->previousTouchPoints.empty());
}

TEST_F(VelkCameraTest, FingerPitchIsClampedToTheRangeOfTheMedium) {
    // Ranges much narrower than the drags below, so each move overshoots and the pitch must land
    // exactly on a bound. The two media get different numbers to show which range was used.
    cam->onAirClampPitch = {-5.0f, 8.0f};
    cam->underWaterClampPitch = {-2.0f, 3.0f};
    car->Drive(Vec3(0, 0, 10));
    Input::FeedTouch(1, TouchPhase::Began, Vec2(0, 500));
    Frames(1);
    Input::FeedTouch(1, TouchPhase::Moved, Vec2(0, 0));  // dragging down raises the pitch
    Frames(1);
    EXPECT_FLOAT_EQ(cam->addedLookPitch, 8.0f);
    cam->TriggerUnderWater(true);
    // A further 100 pixels down would raise the pitch, yet it falls from 8 to 3: the clamp works
    // on the whole value and not on the new movement alone.
    Input::FeedTouch(1, TouchPhase::Moved, Vec2(0, -100));
    Frames(1);
    EXPECT_FLOAT_EQ(cam->addedLookPitch, 3.0f);
    Input::FeedTouch(1, TouchPhase::Moved, Vec2(0, 400));  // dragging up lowers it
    Frames(1);
    EXPECT_FLOAT_EQ(cam->addedLookPitch, -2.0f);
}

TEST_F(VelkCameraTest, HeadingVerticalPartStaysWithinBoundsInNormalMode) {
    // Nearly straight up, nearly straight down, and level. Even a climbing car has to give a
    // heading that points slightly down.
    for (Vec3 v : {Vec3(0, 40, 1), Vec3(0, -40, 1), Vec3(3, 0.0f, 20)}) {
        car->Drive(v);
        for (int i = 0; i < 40; ++i) {
            // Checked after each frame, so a brief overshoot on the way to the settled heading is
            // caught too.
            Frames(1);
            ASSERT_LE(cam->targetForward.y, -0.0001f);
            ASSERT_GE(cam->targetForward.y, -0.75f);
            ASSERT_LT(cam->currentForward.y, 0.0f);  // always looking slightly down
        }
    }
}

TEST_F(VelkCameraTest, LoopModeSwitching) {
    Transform& pivot = cam->cameraPivotTransform->GetTransform();
    // The pivot lies behind the car, which is negative z, while distance is kept as a positive
    // number.
    const Vec3 plain(cam->side, cam->height, -cam->distance);
    // A position no mode would choose. As long as it is still there, the call before the check did
    // not move the pivot.
    pivot.SetLocalPosition(Vec3(9, 9, 9));
    cam->ApplyGroundedNormal(false);  // already off: nothing changes
    EXPECT_EQ(pivot.LocalPosition(), Vec3(9, 9, 9));
    cam->ApplyGroundedNormal(true);
    EXPECT_TRUE(cam->IsGroundedNormalApplied());
    EXPECT_EQ(pivot.LocalPosition(), Vec3(9, 9, 9));
    cam->ApplyGroundedNormal(true);  // again: nothing
    EXPECT_EQ(pivot.LocalPosition(), Vec3(9, 9, 9));

    // In a loop the camera drops towards the car as the road turns vertical.
    car->state.groundedNormal = Vector3::right;
    car->Drive(Vec3(0, 0, 20));
    // Two seconds for the pivot to settle. Entering the mode moves nothing by itself; the offset
    // changes in the frames that follow, with the ground normal pointing sideways.
    Frames(120);
    EXPECT_LT(pivot.LocalPosition().y, cam->height * 0.1f);
    // At 20 m/s the ordinary mode would aim for some speed pitch. In a loop the aim is zero.
    EXPECT_FLOAT_EQ(cam->targetSpeedLookPitch, 0.0f);

    cam->ApplyGroundedNormal(false);  // back to the plain offset at once
    EXPECT_FALSE(cam->IsGroundedNormalApplied());
    EXPECT_EQ(pivot.LocalPosition(), plain);
}

TEST_F(VelkCameraTest, CollisionHelperReturnsToTheOffsetRememberedAtTheLastBlend) {
    CameraCollision* cc = cam->cameraCollision.Get();
    ASSERT_NE(cc, nullptr);
    Transform& pivot = cc->GetTransform();
    const Vec3 blended(0, 3, -6);
    EXPECT_EQ(cc->localPosition, blended);
    // Takes side, height and distance. It moves the pivot but leaves the offset the helper
    // remembered, and the end of the test depends on that difference.
    cam->SetCameraPosition(1, 2, 10);
    EXPECT_EQ(pivot.LocalPosition(), Vec3(1, 2, -10));
    EXPECT_EQ(cc->localPosition, blended);

    // A wall 2 m behind the car along the lens line.
    bool hitWall = true;
    // Reports a hit 2 m along any ray at least that long. It holds hitWall by reference, so the
    // test can take the wall away later without replacing the function.
    cc->raycast = [&](Collider*, const Vec3& o, const Vec3& d, float maxDistance, Vec3& hit) {
        if (!hitWall || maxDistance < 2.0f) return false;
        hit = o + d * 2.0f;
        return true;
    };
    cc->ObstacleEntered(nullptr);
    Frames(1);
    Vec3 carPos = car->GetTransform().Position();
    // The lens stops short of the wall by the helper's offset, measured from the car, so it does
    // not sit in the surface.
    EXPECT_NEAR(Math::Distance(pivot.Position(), carPos), 2.0f - cc->offset, 1e-4f);
    EXPECT_FALSE(cc->triggerExit);

    hitWall = false;
    // Leaving only raises a flag. The next frame moves the pivot back and clears it, so the
    // position is right only after that frame has run.
    cc->ObstacleLeft(nullptr);
    EXPECT_TRUE(cc->triggerExit);
    Frames(1);
    EXPECT_FALSE(cc->triggerExit);
    EXPECT_EQ(pivot.LocalPosition(), blended);  // not the later SetCameraPosition offset

    // With collision switched off an obstacle does nothing.
    cam->collisionEnabled = false;
    hitWall = true;
    cc->ObstacleEntered(nullptr);
    Frames(1);
    EXPECT_EQ(pivot.LocalPosition(), blended);
}

TEST_F(VelkCameraTest, OverlapCountNeverGoesBelowZero) {
    CameraCollision* cc = cam->cameraCollision.Get();
    cc->ObstacleEntered(nullptr);
    // The reset sets the count to 0 while the lens is still inside, so the leave that follows has
    // no matching enter. Counted down plainly it would reach -1, and the next wall would bring it
    // to 0 and be ignored.
    cam->ResetState();  // respawn while inside a wall
    cc->ObstacleLeft(nullptr);
    EXPECT_EQ(cc->isOverlap, 0);
    cc->ObstacleEntered(nullptr);
    EXPECT_EQ(cc->isOverlap, 1);
}

TEST_F(VelkCameraTest, SmoothBlendEndsOnTheChasePoseAndDisablingKillsIt) {
    Transform& pivot = cam->cameraPivotTransform->GetTransform();
    pivot.SetPosition(Vec3(20, 10, 0));
    // A number here is a duration in seconds. The blend begins from wherever the pivot is, so the
    // pose must be the same right after the call.
    cam->Blend(1.0f);
    EXPECT_NEAR(Math::Distance(pivot.Position(), Vec3(20, 10, 0)), 0.0f, 1e-4f);  // nothing jumps
    // 30 frames are half of the one second blend; with 35 more it has run for 65/60 s and must be
    // over.
    Frames(30);
    EXPECT_TRUE(cam->IsBlending());
    Frames(35);
    EXPECT_FALSE(cam->IsBlending());
    Vec3 end(cam->side, cam->height, -cam->distance);
    EXPECT_NEAR(Math::Distance(pivot.LocalPosition(), end), 0.0f, 1e-4f);

    pivot.SetPosition(Vec3(20, 10, 0));
    cam->Blend(1.0f);
    Frames(10);
    // Disabling in the middle of a blend ends it at once, without waiting for another frame.
    cam->SetEnabled(false);
    EXPECT_FALSE(cam->IsBlending());
}

TEST_F(VelkCameraTest, WindRunsOnlyAboveTwelveMetresPerSecondAboveWater) {
    ParticleSystem* wind = cam->windParticleSystem.Get();
    ASSERT_NE(wind, nullptr);
    // 8 and 30 m/s lie on either side of the limit of 12.
    car->Drive(Vec3(0, 0, 8));
    Frames(3);
    EXPECT_FALSE(cam->isWindAvailable);
    EXPECT_FALSE(wind->IsPlaying());
    car->Drive(Vec3(0, 0, 30));
    Frames(3);
    EXPECT_TRUE(cam->isWindAvailable);
    EXPECT_TRUE(wind->IsPlaying());
    // The car keeps its 30 m/s, so the medium alone stops the wind.
    cam->TriggerUnderWater(true);
    Frames(1);
    EXPECT_FALSE(cam->isWindAvailable);
    EXPECT_FALSE(wind->IsPlaying());
}

TEST_F(VelkCameraTest, ResetStateAndSetters) {
    cam->addedLookYaw = 5;
    cam->addedLookPitch = 6;
    cam->speedLookPitch = 7;
    cam->TriggerUnderWater(true);
    // The arguments go distance, side, height, unlike SetCameraPosition, which takes side, height,
    // distance.
    cam->ResetState(8.0f, 1.0f, 2.5f);  // distance, side, height
    EXPECT_EQ(cam->addedLookYaw, 0.0f);
    EXPECT_EQ(cam->addedLookPitch, 0.0f);
    EXPECT_EQ(cam->speedLookPitch, 0.0f);
    EXPECT_TRUE(cam->isOnAir);
    Transform& pivot = cam->cameraPivotTransform->GetTransform();
    EXPECT_EQ(pivot.LocalPosition(), Vec3(1.0f, 2.5f, -8.0f));
    const Quat rot = pivot.LocalRotation();
    cam->SetDistance(12.0f);
    EXPECT_EQ(pivot.LocalPosition(), Vec3(1.0f, 2.5f, -12.0f));
    EXPECT_EQ(pivot.LocalRotation(), rot);  // moved, not turned
    // Looking back at the root from the offset.
    cam->SetCameraPosition(0, 3, 6);
    Vec3 look = pivot.LocalRotation() * Vector3::forward;
    // Two unit vectors have a dot product of 1 only when they point the same way. From the offset
    // (0, 3, -6) the root lies along (0, -3, 6).
    EXPECT_NEAR(Math::Dot(look, Math::Normalize(-Vec3(0, 3, -6))), 1.0f, 1e-5f);
}

TEST_F(VelkCameraTest, ShakeSpringSwingsTheLensAndSettles) {
    Transform& lens = cam->cameraTransform->GetTransform();
    car->Drive(Vec3(0, -20, 5));  // landing hard
    cam->PlayShakeSpring();
    float extreme = 0.0f;
    // The peak is gathered over all 100 frames because the swing may go either way first. By the
    // end, about 1.7 s later, the lens must be back at rest in the pivot's space.
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        extreme = std::max(extreme, std::abs(lens.LocalPosition().y));
    }
    EXPECT_GT(extreme, 0.5f);
    EXPECT_NEAR(lens.LocalPosition().y, 0.0f, 1e-5f);
}

TEST_F(VelkCameraTest, MissingTargetSkipsTheFrame) {
    engine.Destroy(&car->Owner());
    Frames(1);  // destroyed at the end of this frame
    // Any frame that still followed a car would overwrite this hand-set position, so finding it
    // unchanged shows that the update was skipped.
    cam->GetTransform().SetPosition(Vec3(1, 2, 3));
    Frames(2);
    EXPECT_EQ(cam->GetTransform().Position(), Vec3(1, 2, 3));
}

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

TEST(CameraCollisionPhysics, AWallInTheTriggerPullsTheLensInFrontOfIt) {
    Engine engine;
    // The trigger and the raycast come from the physics here, so no call to the helper is made by
    // hand.
    engine.AddSystem<PhysicsWorld>();
    VelkCamera* cam = VelkCamera::CreateRig(engine);
    SceneObject* carObj = engine.CreateObject("car");
    class StillCar : public Component, public CameraTargetSource {
    public:
        CameraTargetState ReadCameraTarget() const override {
            CameraTargetState s;
            s.position = s.localPosition = GetTransform().Position();
            return s;
        }
    };
    cam->SetTarget(carObj->AddComponent<StillCar>());
    cam->Blend(Vector3::forward);
    engine.RunFrames(2);
    Transform& pivot = cam->cameraPivotTransform->GetTransform();
    const Vec3 free = pivot.Position();  // (0, 3, -6)
    // A wall across the line from the car to the lens, just in front of the lens.
    SceneObject* wall = engine.CreateObject("wall");
    wall->GetTransform().SetPosition(Vec3(0, 2.5f, -5.8f));
    // The box is 0.4 m thick round z = -5.8 and so reaches from -6.0 to -5.6, with the lens on its
    // far face.
    wall->AddComponent<BoxCollider>()->size = Vec3(10, 10, 0.4f);
    engine.RunFrames(3);
    CameraCollision* cc = cam->cameraCollision.Get();
    ASSERT_GT(cc->isOverlap, 0);
    // Unblocked, the lens is about 6.71 m from the car. The line meets the near face at about 6.26
    // m, so being under 6.21 also needs the helper's offset.
    EXPECT_LT(Math::Distance(pivot.Position(), Vec3(0.0f)), Math::Distance(free, Vec3(0.0f)) - 0.5f);
    EXPECT_GT(pivot.Position().z, -5.6f);  // in front of the wall's near face
    // Destroying the wall has to count as leaving it. Otherwise the overlap count would stay above
    // 0 and hold the lens in.
    engine.Destroy(wall);
    engine.RunFrames(3);
    EXPECT_EQ(cc->isOverlap, 0);
    EXPECT_NEAR(Math::Distance(pivot.Position(), free), 0.0f, 1e-4f);
}
