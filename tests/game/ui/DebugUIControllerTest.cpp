// The debug panel over a real track: its switches change the draw calls it shows, and
// switching the track's renderers twice gives every renderer its own state back.
#include <gtest/gtest.h>

#include "content/builders/DebugPanelSetup.h"
#include "content/builders/LevelRun.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/DebugUIController.h"

namespace vantor {
namespace {

TEST(DebugPanel, SwitchesOverATrackChangeTheDrawCallsShown) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    engine.AddSystem<Renderer>(engine);  // the null backend still counts draws
    std::string error;
    LevelRun run(engine, *data, "car_1", false, error);
    ASSERT_TRUE(run.Ok()) << error;
    run.AddChaseCamera();
    DebugUIController* debug = AddTrackDebugPanel(engine, run.built);
    ASSERT_TRUE(debug->track.Get());
    ASSERT_TRUE(debug->ocean.Get());
    ASSERT_TRUE(debug->island.Get());
    bool restarted = false;
    debug->OnRestart = [&] { restarted = true; };
    engine.RunFrames(20);
    const int all = debug->DrawCalls();
    ASSERT_GT(all, 0);
    EXPECT_FALSE(debug->fpsText.empty());
    // 1 / the fixed frame time, truncated.
    EXPECT_EQ(debug->fpsText, std::to_string(static_cast<int>(1.0f / (1.0f / 60.0f))));

    // One track renderer off beforehand: it must stay off after two toggles.
    auto renderers = debug->track.Get()->GetComponentsInChildren<MeshRenderer>(true);
    ASSERT_GE(renderers.size(), 2u);
    renderers[0]->SetEnabled(false);
    engine.RunFrames(1);
    const int oneOff = debug->DrawCalls();
    EXPECT_LT(oneOff, all);

    debug->ToggleTrackRenderer();
    engine.RunFrames(1);
    const int flipped = debug->DrawCalls();
    EXPECT_LT(flipped, oneOff);
    EXPECT_TRUE(renderers[0]->Enabled());
    for (size_t i = 1; i < renderers.size(); ++i) EXPECT_FALSE(renderers[i]->Enabled());

    debug->ToggleTrackRenderer();
    engine.RunFrames(1);
    EXPECT_EQ(debug->DrawCalls(), oneOff);
    EXPECT_FALSE(renderers[0]->Enabled());
    for (size_t i = 1; i < renderers.size(); ++i) EXPECT_TRUE(renderers[i]->Enabled());

    debug->ToggleOcean();
    engine.RunFrames(1);
    EXPECT_FALSE(debug->ocean.Get()->ActiveSelf());
    EXPECT_LT(debug->DrawCalls(), oneOff);
    debug->ToggleOcean();
    debug->ToggleIsland();
    engine.RunFrames(1);
    EXPECT_LT(debug->DrawCalls(), oneOff);
    debug->ToggleIsland();
    // The sea's depth camera: off, its capture is no longer drawn; back on, it is.
    ASSERT_TRUE(debug->cameraDepth);
    debug->ToggleOceanDepth();
    engine.RunFrames(1);
    EXPECT_FALSE(debug->cameraDepth.Get()->ActiveSelf());
    EXPECT_LE(debug->DrawCalls(), oneOff);
    debug->ToggleOceanDepth();
    engine.RunFrames(1);
    EXPECT_EQ(debug->DrawCalls(), oneOff);

    debug->Restart();
    EXPECT_TRUE(restarted);
}

TEST(DebugPanel, F1AndTheHiddenCornerOpenIt) {
    Engine engine;
    Input::Reset();
    engine.AddSystem<InputSystem>();
    auto* r = engine.AddSystem<Renderer>(engine);
    r->SetScreenSize(800, 600);
    auto* debug = engine.CreateObject("DebugPanel")->AddComponent<DebugUIController>();
    engine.RunFrames(1);
    EXPECT_FALSE(debug->visible);
    Input::FeedKey(Key::F1, true);
    engine.RunFrames(1);
    Input::FeedKey(Key::F1, false);
    engine.RunFrames(1);
    EXPECT_TRUE(debug->visible);
    Input::FeedTouch(3, TouchPhase::Began, Vec2(300, 300));  // not the corner
    engine.RunFrames(1);
    Input::FeedTouch(3, TouchPhase::Ended, Vec2(300, 300));
    engine.RunFrames(1);
    EXPECT_TRUE(debug->visible);
    auto cornerTap = [&] {
        Input::FeedTouch(4, TouchPhase::Began, Vec2(10, 590));  // top left
        engine.RunFrames(1);
        Input::FeedTouch(4, TouchPhase::Ended, Vec2(10, 590));
        engine.RunFrames(1);
    };
    cornerTap();
    cornerTap();
    EXPECT_TRUE(debug->visible);  // one or two taps may be meant for the pause button
    cornerTap();
    EXPECT_FALSE(debug->visible);
    cornerTap();
    engine.RunFrames(120);  // too slow: the count starts again
    cornerTap();
    cornerTap();
    EXPECT_FALSE(debug->visible);
    cornerTap();
    EXPECT_TRUE(debug->visible);
    Input::Reset();
}

}  // namespace
}  // namespace vantor
