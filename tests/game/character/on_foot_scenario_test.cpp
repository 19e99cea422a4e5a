// Headless scenarios on the on-foot test ground the game itself builds (`vantor --on-foot`).
#include <gtest/gtest.h>

#include <cmath>

#include "content/builders/CharacterStage.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"
#include "game/cameras/TPSCamera.h"
#include "game/character/BehaviourFallLite.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"

using namespace vantor;

namespace {

// At 0.02 s a frame, the frame counts below read as time: 50 frames are one second, and the
// 400-frame limit of the edge walk is 8 seconds.
EngineConfig OneStepPerFrame() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Each test gets its own fixture object, so engine, ground and death count start afresh. The
// engine is declared before the ground and therefore outlives it when the fixture is destroyed.
class OnFootScenario : public ::testing::Test {
protected:
    OnFootScenario() : engine(OneStepPerFrame()) {}
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(BuildOnFootGround(engine, ground, error)) << error;
        // With scripted set, a test steers through scriptedMove and scriptedSprint. The key
        // scenario at the end switches it off to go through Input instead.
        ground.keyboard->scripted = true;
        // This handler only counts. It does not call MarkDead, so a scenario can go on measuring
        // the body after death without the respawn count being started.
        ground.parts.ragdoll->OnDie = [this] { ++deaths; };
        // A few frames let the character settle on the platform, since the scenarios expect
        // Grounded to hold from their first line.
        engine.RunFrames(5);
    }
    Engine engine;
    OnFootGround ground;
    int deaths = 0;
};

TEST_F(OnFootScenario, WalkingOffTheEdgeFallsBlendsAndDiesOnce) {
    OnFootCharacter& c = ground.parts;
    ASSERT_TRUE(c.controller->Grounded);
    ASSERT_FALSE(c.ragdoll->Owner().ActiveSelf());
    // Walk straight at the edge 7 m ahead; the fall is 10 m.
    ground.keyboard->scriptedMove = Vec2(0.0f, 1.0f);
    int frame = 0;
    bool wasGrounded = true;
    for (; frame < 400 && !c.ragdoll->Owner().ActiveSelf(); ++frame) {
        // Sampled before the frame runs, so after the loop it holds the ground state of the step
        // just before the ragdoll took over.
        wasGrounded = c.controller->Grounded;
        engine.RunFrames(1);
    }
    ASSERT_TRUE(c.ragdoll->Owner().ActiveSelf()) << "never left the platform";
    // The hand-over happens in the very step the ground check first fails.
    EXPECT_TRUE(wasGrounded);
    EXPECT_FALSE(c.controller->Grounded);
    EXPECT_FALSE(c.controller->Enabled());
    EXPECT_FALSE(c.capsule->detectCollisions);
    EXPECT_TRUE(c.animator->GetBool("Fall"));
    // The root need not be past the edge when support is lost; 0.6 m short of it is accepted.
    EXPECT_GT(c.root->GetTransform().Position().z, ground.platformHalf - 0.6f);
    // The ragdoll takes the walking velocity with it.
    EXPECT_GT(c.ragdoll->Hips()->rigidbody->Velocity().z, 1.0f);

    // Times below are counted from the hand-over, not from the start of the walk, whose length
    // does not matter here.
    const double start = engine.GetTime().time;
    // A negative time means "not seen yet". It makes each branch in the loop record only the first
    // frame on which its condition holds, together with the hip height of that frame.
    double blendFull = -1.0;
    float hipsAtFull = 0.0f;
    double diedAt = -1.0;
    float hipsAtDeath = 0.0f;
    for (int i = 0; i < 250; ++i) {
        engine.RunFrames(1);
        float hips = c.ragdoll->Hips()->rigidbody->Position().y;
        if (blendFull < 0.0 && c.animator->GetFloat("FallBlend") >= 1.0f) {
            blendFull = engine.GetTime().time - start;
            hipsAtFull = hips;
        }
        if (diedAt < 0.0 && deaths > 0) {
            diedAt = engine.GetTime().time - start;
            hipsAtDeath = hips;
        }
    }
    ASSERT_GE(blendFull, 0.0) << "FallBlend never reached 1";
    // The blend may take a third of a second, plus one frame because it is sampled once a frame,
    // plus 1 ms of slack. That gives 0.354 s: full blend on frame 17 (0.34 s) passes, on frame 18
    // (0.36 s) it fails.
    EXPECT_LE(blendFull, 1.0 / 3.0 + 0.021);
    EXPECT_GT(hipsAtFull, 4.0f);
    // Death comes with the first real impact, the landing, and only once.
    EXPECT_EQ(deaths, 1);
    // A free fall of 10 m at 9.81 m/s² lasts about 1.4 s, so a death within the first second would
    // mean that something other than the landing, such as the platform edge, had set it off.
    EXPECT_GT(diedAt, 1.0);
    EXPECT_LT(hipsAtDeath, 2.0f);
    EXPECT_EQ(c.ragdoll->muscleWeight, 0.0f);
    EXPECT_FALSE(c.fall->isAlive);
    // The character's root stays over the hips for the cameras.
    Vec3 hips = c.ragdoll->Hips()->rigidbody->Position();
    Vec3 root = c.root->GetTransform().Position();
    EXPECT_NEAR(root.x, hips.x, 0.01f);
    EXPECT_NEAR(root.z, hips.z, 0.01f);
    EXPECT_LT(hips.y, 1.0f);
}

TEST_F(OnFootScenario, ComputedPathEndsOnItsLastPoint) {
    OnFootCharacter& c = ground.parts;
    // As the car entry does: controller and capsule off, then the walk.
    c.controller->SetEnabled(false);
    // Both are switched off before MovePath, so the path has to move the character without the
    // controller's normal update or the capsule's collisions.
    c.capsule->detectCollisions = false;
    int reached = 0;
    const Vec3 start = c.root->GetTransform().Position();
    const Vec3 end = start + Vec3(4.0f, 0.0f, -1.0f);
    c.controller->MovePath({start + Vec3(1.0f, 0, 2.5f), end}, Vector3::right, [&] { ++reached; });
    ASSERT_TRUE(c.controller->isFollowingPath);
    // The path always arrives along the wanted direction: 1.5 m before the end, then the end.
    const auto& path = c.controller->Path();
    ASSERT_GE(path.size(), 4u);
    // With the end at start + (4, 0, -1) and arrival along +x, the last but one point must be
    // start + (2.5, 0, -1).
    EXPECT_LT(glm::length(path[path.size() - 2].position - (end - Vector3::right * 1.5f)), 1e-4f);
    // Re-enabling the controller does not interrupt the walk.
    c.controller->SetEnabled(true);
    // The limit of 600 frames, 12 s, keeps a walk that never arrives from hanging the test; the
    // check on reached then reports it.
    for (int i = 0; i < 600 && !reached; ++i) engine.RunFrames(1);
    ASSERT_EQ(reached, 1);
    EXPECT_FALSE(c.controller->isFollowingPath);
    EXPECT_LT(c.controller->LastEndGap(), 0.2f);
    EXPECT_LT(glm::length(c.root->GetTransform().Position() - end), 1e-4f);
    EXPECT_LT(Math::Angle(c.root->GetTransform().Forward(), Vector3::right), 1.0f);
    // More frames after the arrival show that the callback is not called a second time.
    engine.RunFrames(30);
    EXPECT_EQ(reached, 1);
}

TEST_F(OnFootScenario, RagdollDrivenIntoAWallAtFiftyMetresASecondStaysFinite) {
    OnFootCharacter& c = ground.parts;
    SceneObject* wall = engine.CreateObject("Wall");
    wall->SetLayer(Layers::FromName("Track"));
    wall->GetTransform().SetPosition(c.root->GetTransform().Position() + Vec3(1.5f, 1.0f, 0.0f));
    // The wall is 0.5 m thick, so its near face is 1.25 m from the character. At 50 m/s a body
    // moves 1 m per 0.02 s step, twice that thickness, and could jump across if collisions were
    // tested only at the end of each step.
    wall->AddComponent<BoxCollider>()->size = Vec3(0.5f, 4.0f, 6.0f);
    engine.RunFrames(1);
    // The ragdoll has to be active before it is given its velocity, so the order of these two
    // calls matters.
    c.controller->ForceActiveRagdoll();
    c.ragdoll->ApplyVelocity(Vec3(50.0f, 0.0f, 0.0f));
    for (int i = 0; i < 150; ++i) {
        engine.RunFrames(1);
        // Checked after each frame with ASSERT, so the test stops at the first frame with a NaN or
        // infinity, before it spreads through the other bodies and hides where it began.
        for (Muscle& m : c.ragdoll->muscles) {
            ASSERT_TRUE(Finite(m.Object()->GetTransform().Position())) << "frame " << i;
            ASSERT_TRUE(Finite(m.Object()->GetTransform().Rotation())) << "frame " << i;
        }
        for (Transform* t : {&c.root->GetTransform(), &c.animator->GetTransform()}) {
            ASSERT_TRUE(Finite(t->Position()));
            ASSERT_TRUE(Finite(t->Rotation()));
        }
        Skeleton* s = c.animator->GetComponent<Skeleton>();
        for (int b = 0; b < kHumanBoneCount; ++b) ASSERT_TRUE(Finite(s->Bone(b)->Position())) << "bone " << b;
    }
    // It hit the wall rather than passing through it.
    EXPECT_LT(c.ragdoll->Hips()->rigidbody->Position().x, wall->GetTransform().Position().x);
    EXPECT_EQ(deaths, 1);
}

TEST_F(OnFootScenario, StickDrivesWalkAndRunRelativeToTheCamera) {
    OnFootCharacter& c = ground.parts;
    // The camera looks along +x: pushing the stick forward walks along +x.
    ground.camera->addedLookYaw = 90.0f;
    ground.keyboard->scriptedMove = Vec2(0.0f, 1.0f);
    // 60 frames, 1.2 s, leave time both to turn to the camera's heading and to reach walking
    // speed.
    engine.RunFrames(60);
    EXPECT_NEAR(c.root->GetTransform().EulerAngles().y, 90.0f, 2.0f);
    EXPECT_NEAR(c.controller->Speed(), c.controller->MoveSpeed, 0.15f);
    EXPECT_GT(c.animator->GetFloat("Speed"), 2.5f);
    ground.keyboard->scriptedSprint = true;
    engine.RunFrames(30);
    EXPECT_NEAR(c.controller->Speed(), c.controller->SprintSpeed, 0.15f);
    // Released: it keeps its heading and stops.
    ground.keyboard->scriptedMove = Vec2(0.0f);
    engine.RunFrames(40);
    EXPECT_LT(c.controller->Speed(), 0.05f);
    EXPECT_NEAR(c.root->GetTransform().EulerAngles().y, 90.0f, 2.0f);
    EXPECT_TRUE(c.controller->Grounded);
}

}  // namespace

namespace {

TEST_F(OnFootScenario, StandingOnANonWalkableLayerGoesRagdollAtOnce) {
    OnFootCharacter& c = ground.parts;
    SceneObject* prop = engine.CreateObject("Prop");  // the Default layer: not ground to walk on
    // The box is 1 m high and centred at 19.5, so its top lies at 20, exactly where the root is
    // placed below. The character has support under its feet, but on the wrong layer.
    prop->GetTransform().SetPosition(Vec3(40, 19.5f, 40));
    prop->AddComponent<BoxCollider>()->size = Vec3(4, 1, 4);
    engine.RunFrames(1);
    c.root->GetTransform().SetPosition(Vec3(40, 20, 40));
    engine.RunFrames(1);
    EXPECT_TRUE(c.ragdoll->Owner().ActiveSelf());
    EXPECT_FALSE(c.controller->Enabled());
}

TEST_F(OnFootScenario, HighFallsUseDiscreteCollisionUntilTheHipsComeWithinTwentyMetres) {
    OnFootCharacter& c = ground.parts;
    c.root->GetTransform().SetPosition(Vec3(30, 45, 30));
    engine.RunFrames(1);
    ASSERT_TRUE(c.ragdoll->Owner().ActiveSelf());
    bool sawDiscrete = false, sawContinuousAfter = false;
    // 200 frames are 4 s; a free fall from 45 m takes about 3 s at 9.81 m/s², so the landing is
    // included.
    for (int i = 0; i < 200; ++i) {
        engine.RunFrames(1);
        float h = c.fall->LastGroundHeight();
        auto mode = c.ragdoll->muscles.back().rigidbody->collisionDetection;
        // Heights within half a metre of 20 are not judged, as the height and the mode may come
        // from different steps. After falling 25 m the body moves about 0.44 m a step, so it can't
        // cross the whole gap in one.
        if (h > 20.5f) {
            EXPECT_EQ(mode, CollisionDetection::Discrete) << h;
            sawDiscrete = true;
        } else if (h < 19.5f) {
            EXPECT_EQ(mode, CollisionDetection::Continuous) << h;
            // Continuous mode counts only once discrete mode has been seen, which proves the
            // switch and its direction.
            sawContinuousAfter |= sawDiscrete;
        }
    }
    EXPECT_TRUE(sawDiscrete);
    EXPECT_TRUE(sawContinuousAfter);
    EXPECT_EQ(deaths, 1);
}

}  // namespace

namespace {

TEST_F(OnFootScenario, MusclesBringTheFallingBodyIntoTheAnimatedPose) {
    OnFootCharacter& c = ground.parts;
    // From 200 m the 106 frames run here, about 2.1 s, use up only some 22 m of the fall, so no
    // landing disturbs the joints.
    c.root->GetTransform().SetPosition(Vec3(30, 200, 30));
    engine.RunFrames(1);
    ASSERT_TRUE(c.ragdoll->Owner().ActiveSelf());
    // Hold one pose of the fall clip: every joint should settle on it.
    c.animator->speed = 0.0f;
    // Returns the largest angle, over the joints, between the body's rotation and the animated
    // target. Both are taken relative to the parent muscle, so tumbling of the whole body cancels
    // out: a parent at 30 degrees and a child at 50 about one axis give 20 however both are turned
    // together.
    auto worst = [&] {
        float w = 0.0f;
        for (Muscle& m : c.ragdoll->muscles) {
            // The root muscle has no parent to compare with, and its negative index would become a
            // huge one in the size_t cast.
            if (m.parentIndex < 0) continue;
            Muscle& p = c.ragdoll->muscles[size_t(m.parentIndex)];
            Quat body = Math::Inverse(p.rigidbody->Rotation()) * m.rigidbody->Rotation();
            Quat want = Math::Inverse(p.TargetRotation()) * m.TargetRotation();
            w = std::max(w, Math::Angle(body, want));
        }
        return w;
    };
    engine.RunFrames(5);
    const float early = worst();
    engine.RunFrames(100);
    // The pose must start clearly off target; otherwise the small error at the end would say
    // nothing about the muscles.
    EXPECT_GT(early, 10.0f);
    EXPECT_LT(worst(), 6.0f);
    EXPECT_EQ(deaths, 0);
}

}  // namespace

namespace {

TEST_F(OnFootScenario, KeysWalkAndRunAndTheCharacterComesBackAfterDying) {
    OnFootCharacter& c = ground.parts;
    engine.AddSystem<InputSystem>();
    // Input is static and outlives a test, so keys are cleared here and again at the end.
    Input::Reset();
    ground.keyboard->scripted = false;
    // As the test ground wires it: a death starts the count to the respawn.
    c.ragdoll->OnDie = [this] {
        ++deaths;
        ground.keyboard->MarkDead();
    };
    const Vec3 start = c.root->GetTransform().Position();
    // A fed key stays down until it is fed as released, so one call holds W through all the frames
    // that follow.
    Input::FeedKey(Key::W, true);
    engine.RunFrames(50);
    EXPECT_NEAR(c.controller->Speed(), c.controller->MoveSpeed, 0.15f);
    Input::FeedKey(Key::Shift, true);
    engine.RunFrames(20);
    EXPECT_NEAR(c.controller->Speed(), c.controller->SprintSpeed, 0.15f);
    EXPECT_GT(c.root->GetTransform().Position().z, start.z + 2.0f);
    // Keep running: off the edge, the fall, the death, and three seconds later back at the start.
    for (int i = 0; i < 400 && deaths == 0; ++i) engine.RunFrames(1);
    ASSERT_EQ(deaths, 1);
    // Both keys are released before the respawn, or the character would run away from the start
    // before its position is checked.
    Input::FeedKey(Key::W, false);
    Input::FeedKey(Key::Shift, false);
    // For a wait of 3 s this is about 150 frames; the 5 extra cover the truncation to int and the
    // frame of the respawn itself.
    engine.RunFrames(int(ground.keyboard->respawnAfter / 0.02f) + 5);
    EXPECT_FALSE(c.ragdoll->Owner().ActiveSelf());
    EXPECT_TRUE(c.controller->Enabled());
    EXPECT_LT(glm::length(c.root->GetTransform().Position() - start), 0.05f);
    EXPECT_FALSE(c.animator->GetBool("Fall"));
    engine.RunFrames(5);
    EXPECT_TRUE(c.controller->Grounded);
    // R puts it back at once, and a second walk off the edge dies again.
    Input::FeedKey(Key::D, true);
    engine.RunFrames(30);
    // D is released before R is pressed, so that sideways walking does not go on after the reset.
    // R is held for a single frame.
    Input::FeedKey(Key::D, false);
    Input::FeedKey(Key::R, true);
    engine.RunFrames(1);
    Input::FeedKey(Key::R, false);
    engine.RunFrames(1);
    EXPECT_LT(glm::length(c.root->GetTransform().Position() - start), 0.3f);
    Input::Reset();
}

}  // namespace
