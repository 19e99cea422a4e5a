/*
 * Checks a damped spring that pulls a child node back to its local origin. An impulse changes the
 * spring's velocity, and each engine frame then advances velocity and node position by one fixed
 * step of 0.02 seconds. The node's transform holds the displacement, so the tests set it directly
 * to stretch the spring.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"
#include "game/core/SpringSimulation.h"

namespace vantor {
namespace {

class SpringTest : public ::testing::Test {
protected:
    // The node is a child of the rig, so its local position is the spring's displacement and
    // moving the rig does not stretch it.
    SpringTest() : engine(EngineConfig{0.05f, 8}) {
        SceneObject* rig = engine.CreateObject("rig");
        node = engine.CreateObject("node", &rig->GetTransform());
        spring = rig->AddComponent<SpringSimulation>();
        spring->target = node;
    }
    Engine engine;
    SceneObject* node = nullptr;
    SpringSimulation* spring = nullptr;
};

TEST_F(SpringTest, AtRestItStaysPut) {
    engine.RunFrames(20);
    EXPECT_EQ(node->GetTransform().LocalPosition(), Vec3(0.0f));
}

// The highest swing of the first 30 frames is compared with that of frames 150 to 199, which must
// be less than half as large.
TEST_F(SpringTest, ImpulseOscillatesAndDecays) {
    LogCapture log;
    spring->AddVelocity(Vec3(0, 0, 2));
    EXPECT_TRUE(log.Contains("velocity"));
    EXPECT_NEAR(spring->velocity.z, -2.0f, 1e-6f);  // mul = -1
    float firstPeak = 0.0f, laterPeak = 0.0f;
    bool crossed = false;
    for (int i = 0; i < 200; ++i) {
        engine.RunFrames(1);
        float z = node->GetTransform().LocalPosition().z;
        if (i < 30) firstPeak = std::max(firstPeak, std::fabs(z));
        if (i >= 150) laterPeak = std::max(laterPeak, std::fabs(z));
        // The velocity starts at -2, so the node first moves to negative z; a positive z means it
        // has come back through the origin.
        if (z > 0.0f) crossed = true;
    }
    EXPECT_GT(firstPeak, 0.05f);
    EXPECT_TRUE(crossed);  // swung to the other side of the origin
    EXPECT_LT(laterPeak, firstPeak * 0.5f);
}

TEST_F(SpringTest, OneStepPerFrameWhateverTheFrameTime) {
    node->GetTransform().SetLocalPosition(Vec3(0.1f, 0, 0));
    // Stepping by frame time would take 25 steps of 0.02 here.
    engine.Frame(0.5f);  // a long frame still advances the spring by one 0.02 s step
    // v = -300 * 0.1 * 0.02 = -0.6, damped by 0.98: -0.588; x = 0.1 - 0.588 * 0.02.
    EXPECT_NEAR(spring->velocity.x, -0.588f, 1e-5f);
    // The position moves with the velocity already damped; the undamped -0.6 would move it by
    // 0.012 and not 0.01176.
    EXPECT_NEAR(node->GetTransform().LocalPosition().x, 0.1f - 0.01176f, 1e-6f);
}

// The damping factor 1 - 60 * 0.02 is -0.2. It is held at zero, so the velocity ends instead of
// reversing, and the node stays at 0.2 although the spring pulls on it.
TEST_F(SpringTest, HeavyDragStopsItDead) {
    spring->drag = 60.0f;
    spring->velocity = Vec3(5, 5, 5);
    node->GetTransform().SetLocalPosition(Vec3(0.2f, 0, 0));
    engine.RunFrames(1);
    EXPECT_EQ(spring->velocity, Vec3(0.0f));
    EXPECT_FLOAT_EQ(node->GetTransform().LocalPosition().x, 0.2f);
}

// The 4 along world x becomes 4 along the rig's z, the scale of 2 makes it 2, and the sign flip
// makes it -2.
TEST_F(SpringTest, ImpulseIsTakenIntoTheNodesFrame) {
    Transform& rig = spring->GetTransform();
    rig.SetRotation(Math::Euler(0, 90, 0));
    rig.SetLocalScale(Vec3(2.0f));
    LogCapture quiet;
    spring->AddVelocity(Vec3(4, 0, 0));  // world +x is the rig's forward, halved by the scale
    EXPECT_NEAR(spring->velocity.z, -2.0f, 1e-5f);
    EXPECT_NEAR(spring->velocity.x, 0.0f, 1e-5f);
}

// The target handle turns false once the node is destroyed. The velocity then stays exactly 1,
// where a step that still ran its damping would leave 0.98.
TEST_F(SpringTest, MissingTargetIsSkipped) {
    engine.Destroy(node);
    engine.RunFrames(3);
    EXPECT_FALSE(spring->target);
    spring->velocity = Vec3(1.0f);
    engine.RunFrames(1);
    EXPECT_EQ(spring->velocity, Vec3(1.0f));
}

}  // namespace
}  // namespace vantor
