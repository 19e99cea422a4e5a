// Track 1 as the game plays it in a window: the car driven by the on-screen pedal, the
// pause screen and the finish screen over the real level.
#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "content/builders/ui/PlayScreens.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Time.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;

namespace {
// Accepts a null root and returns null when the name is not found, so callers can assert on the
// result before touching it.
SceneObject* Find(SceneObject* root, const std::string& name) {
    Transform* t = root ? root->GetTransform().FindDeep(name) : nullptr;
    return t ? &t->Owner() : nullptr;
}
// Screen position for feeding touches. The object must have a RectTransform, and its layout must
// be up to date, so call this after frames have run.
Vec2 At(SceneObject* o) { return RectTransform::Of(*o)->ScreenBounds().Center(); }
}  // namespace

// Input and the time scale are shared by the whole process, so the test resets input at both ends
// and leaves the pause screen before it finishes.
TEST(PlayScreens, TheOnScreenPedalDrivesTrackOneAndPausesIt) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    Input::Reset(true);
    Engine engine;
    engine.AddSystem<InputSystem>();
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    UISystem::Ensure(engine).SetScreenSize(1280, 720);
    std::string error;
    LevelRun run(engine, *data, "car_1", false, error);
    ASSERT_TRUE(run.Ok()) << error;
    int restarts = 0;
    // The callback captures the counter and the run by reference, so both are declared before the
    // screens that may call it.
    PlayScreens play(engine, run, 1, [&] {
        ++restarts;
        run.Restart();
    });
    engine.RunFrames(30);
    EXPECT_TRUE(play.screens.velk->IsActive());
    EXPECT_TRUE(play.screens.play->IsActive());
    EXPECT_EQ(play.screens.play->textResetCount->text, "x" + std::to_string(data->resetCount));

    SceneObject* gas = Find(&play.screens.velk->Owner(), "Gas");
    ASSERT_NE(gas, nullptr);
    const Vec3 start = run.car->GetComponent<RigidBody>()->Position();
    // The touch is not ended until after the pause checks, so the pedal stays held through the 180
    // frames.
    Input::FeedTouch(1, TouchPhase::Began, At(gas));
    engine.RunFrames(180);
    EXPECT_EQ(run.controller->gasInput, 1.0f);
    EXPECT_GT(run.controller->speed, 30.0f) << "three seconds on the pedal";
    EXPECT_GT(Math::Magnitude(run.car->GetComponent<RigidBody>()->Position() - start), 10.0f);
    EXPECT_NE(play.screens.velk->textSpeed->text, "0");

    // Pause: the game stands still; continue: it runs on.
    Input::FeedKey(Key::Escape, true);
    engine.RunFrames(1);
    Input::FeedKey(Key::Escape, false);
    // The release gets a frame of its own, so the next Escape counts as a new press. Frames still
    // run at time scale 0, which is why that second press can close the pause screen.
    engine.RunFrames(1);
    EXPECT_TRUE(play.screens.pause->IsActive());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(play.screens.velk->IsActive());
    Input::FeedKey(Key::Escape, true);
    engine.RunFrames(1);
    Input::FeedKey(Key::Escape, false);
    engine.RunFrames(1);
    EXPECT_FALSE(play.screens.pause->IsActive());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(play.screens.velk->IsActive());

    // The respawn button puts the car back and counts down.
    Input::FeedTouch(1, TouchPhase::Ended, At(gas));
    engine.RunFrames(2);
    engine.RunFrames(20);
    SceneObject* respawn = play.screens.play->backButton;
    Input::FeedTouch(2, TouchPhase::Began, At(respawn));
    // Press and release arrive before the same frame and must still count as one tap.
    Input::FeedTouch(2, TouchPhase::Ended, At(respawn));
    engine.RunFrames(1);
    EXPECT_EQ(restarts, 1);
    // The shown count is read only after the screens are told of the restart; it is then one lower
    // than the level's reset count.
    play.OnRestarted();
    EXPECT_EQ(play.screens.play->textResetCount->text, "x" + std::to_string(data->resetCount - 1));

    // The finish shows the level-complete screen with the track's reward.
    play.Update(LevelRunState::Finished);
    EXPECT_TRUE(play.screens.complete->IsActive());
    EXPECT_FALSE(play.screens.velk->IsActive());
    EXPECT_TRUE(play.HoldsFinish());
    // Rewards are indexed from 0, so track 1 reads entry 0.
    EXPECT_EQ(play.screens.complete->textCashReward->text, std::to_string(TrackCommonData::GetRewardCashForLevel(0)));
    Input::Reset(true);
}
