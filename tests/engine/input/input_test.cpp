/*
 * Drives the static Input state by hand, feeding touches and keys and then calling BeginFrame, to
 * check what a game reads in each frame. Fed input shows up at the next BeginFrame, which also
 * ages touch phases, expires the key-down and key-up edges and eases the axes by the given time
 * step. The fixture resets this shared state on both sides of a test, and removes the over-UI test
 * as well.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace vantor;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override {
        Input::Reset();
        Input::SetOverUITest(nullptr);
    }
};

TEST_F(InputTest, TouchPhasesAgeFrameByFrame) {
    Input::FeedTouch(3, TouchPhase::Began, Vec2(10, 10));
    Input::BeginFrame(0.016f);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // With nothing fed for the finger, a touch that has just begun turns stationary.
    Input::BeginFrame(0.016f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::FeedTouch(3, TouchPhase::Moved, Vec2(15, 12));
    // Two moves in one frame merge: the last position wins, and the delta runs from the previous
    // frame's (10, 10), giving (10, 4).
    Input::FeedTouch(3, TouchPhase::Moved, Vec2(20, 14));
    Input::BeginFrame(0.016f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(20, 14));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(10, 4));
    Input::FeedTouch(3, TouchPhase::Canceled, Vec2(20, 14));
    Input::BeginFrame(0.016f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    // A cancelled touch stays readable for one frame and is dropped at the next.
    Input::BeginFrame(0.016f);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, KeysAndEasedAxes) {
    Input::FeedKey(Key::D, true);
    Input::BeginFrame(0.1f);
    EXPECT_TRUE(Input::GetKey(Key::D));
    EXPECT_TRUE(Input::GetKeyDown(Key::D));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    // The axis eases at 3 units per second, so 0.1 s gives 0.3. The next 0.5 s would add 1.5 and
    // is cut off at 1.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);
    Input::BeginFrame(0.5f);
    EXPECT_FALSE(Input::GetKeyDown(Key::D));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    // Reversing snaps through zero.
    Input::FeedKey(Key::D, false);
    Input::FeedKey(Key::Left, true);
    // Easing down from 1 would leave 0.7. The axis drops to zero first and then moves 0.3 the
    // other way.
    Input::BeginFrame(0.1f);
    EXPECT_TRUE(Input::GetKeyUp(Key::D));
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    Input::FeedKey(Key::Up, true);
    Input::FeedKey(Key::S, true);
    Input::BeginFrame(0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);  // both ways cancel
    EXPECT_FLOAT_EQ(Input::GetAxis("Nonexistent"), 0.0f);
}

TEST_F(InputTest, OverUiAnswersNoUntilATestIsInstalled) {
    EXPECT_FALSE(Input::IsPointerOverUI(0));
    Input::SetOverUITest([](int finger) { return finger == 2; });
    EXPECT_TRUE(Input::IsPointerOverUI(2));
    EXPECT_FALSE(Input::IsPointerOverUI(1));
}
