#include <gtest/gtest.h>

#include <SDL.h>

#include "../render/GLTestContext.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"

using namespace vantor;

namespace {

class PauseRecorder : public Component {
public:
    std::vector<bool> pauses;
    int quits = 0;
    void OnAppPause(bool paused) override { pauses.push_back(paused); }
    void OnAppQuit() override { ++quits; }
};

void PushWindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    SDL_PushEvent(&e);
}

}  // namespace

TEST(WindowEvents, PauseResumeQuitKeysAndMouseAsFingerZero) {
    std::string why;
    auto window = rendertest::MakeTestWindow(320, 180, false, why);
    if (!window) GTEST_SKIP() << "no window: " << why;
    Input::Reset();
    Engine engine;
    engine.AddSystem<InputSystem>();
    auto* renderer = engine.AddSystem<Renderer>(engine);
    auto* rec = engine.CreateObject("rec")->AddComponent<PauseRecorder>();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already paused: no second notice
    window->PumpEvents(engine);
    EXPECT_TRUE(window->Paused());
    engine.RunFrames(1);  // the components hear of it in the frame's input phase
    EXPECT_EQ(rec->pauses, (std::vector<bool>{true}));
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    window->PumpEvents(engine);
    engine.RunFrames(1);
    EXPECT_EQ(rec->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(renderer->ScreenWidth(), window->Width());

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&key);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 10;
    click.button.y = 20;
    SDL_PushEvent(&click);
    window->PumpEvents(engine);
    engine.RunFrames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10.0f, float(window->Height() - 20)));  // from the bottom

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    MainLoopOptions lo;
    lo.maxFrames = 50;
    long frames = RunMainLoop(engine, *window, lo);
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(frames, 0);  // quit before the first frame ran
    EXPECT_EQ(rec->quits, 1);
    Input::Reset();
}
