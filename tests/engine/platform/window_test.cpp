/*
 * Drives a hidden window with SDL events pushed by hand and checks what arrives on the far side:
 * the pause and quit callbacks of a component, the state of Input, and a recording read back from
 * disk. An event goes from SDL's queue through the window's pump to the engine, and the components
 * and Input see it when a frame runs. Both tests therefore empty the queue first, then push, pump
 * and run frames in that order. Input is shared by the whole process, so each test resets it at
 * both ends.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include "../render/GLTestContext.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecord.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"

using namespace vantor;

namespace {

// Keeps each pause notice in order instead of the latest state, so a repeated notice shows up as
// an extra element.
class PauseRecorder : public Component {
public:
    std::vector<bool> pauses;
    int quits = 0;
    void OnAppPause(bool paused) override { pauses.push_back(paused); }
    void OnAppQuit() override { ++quits; }
};

// SDL copies the event into its queue, so the local may go out of scope at once. Fields other than
// the type and the kind stay zero, the window id included.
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
    // Making the window can queue events of its own, such as shown or focus gained. Pumping first
    // brings them into the queue, and the flush then drops them; otherwise they could add notices
    // that the test did not push.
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
    // SDL counts y from the top: in a window 180 high, a click at y 20 is a touch at y 160.
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10.0f, float(window->Height() - 20)));  // from the bottom

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    MainLoopOptions lo;
    // A bound that ends the loop if the quit goes unnoticed; the count would then be 50 and not 0.
    lo.maxFrames = 50;
    long frames = RunMainLoop(engine, *window, lo);
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(frames, 0);  // quit before the first frame ran
    EXPECT_EQ(rec->quits, 1);
    Input::Reset();
}

// What SDL delivers to a real window (keys, the mouse as finger 0, focus lost and back) is
// what a recording holds, frame by frame with the steps the loop ran.
TEST(WindowEvents, SdlEventsAreRecordedAsTheGameReadsThem) {
    std::string why;
    auto window = rendertest::MakeTestWindow(320, 180, false, why);
    if (!window) GTEST_SKIP() << "no window: " << why;
    Input::Reset();
    Engine engine;
    engine.AddSystem<InputSystem>();
    engine.AddSystem<Renderer>(engine);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto path = std::filesystem::temp_directory_path() / ("vantor-window-rec-" + std::to_string(::getpid()) + ".jsonl");
    auto rec = InputRecorder::Open(path, {}, nullptr);
    ASSERT_TRUE(rec);
    // The filter holds a reference to the local recorder, so it has to be taken out of Input
    // before this test returns.
    Input::SetFrameFilter([&](float dt, std::vector<InputEvent>& e) { rec->Frame(dt, e); });

    MainLoopOptions lo;
    lo.maxFrames = 4;
    // The same step is passed to TakeFrame below, which is why no mismatch is expected.
    lo.fixedFrameTime = 0.02f;
    lo.beforeFrame = [&](long f) {
        if (f != 0) return;
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_w;
        SDL_PushEvent(&key);
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = 10;
        click.button.y = 20;
        SDL_PushEvent(&click);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    };
    EXPECT_EQ(RunMainLoop(engine, *window, lo), 4);
    Input::SetFrameFilter(nullptr);
    ASSERT_TRUE(rec->Close({}, nullptr));

    auto replay = InputReplay::Load(path, &why);
    // Removed before the checks, as a failed ASSERT returns at once and would leave the file
    // behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(replay) << why;
    ASSERT_EQ(replay->FrameCount(), 4);
    std::vector<InputEvent> frame;
    replay->TakeFrame(0.02f, frame);
    EXPECT_TRUE(frame.empty());  // pushed before frame 1 ran: read in frame 2
    replay->TakeFrame(0.02f, frame);
    const std::vector<InputEvent> expected = {
        InputEvent::KeyEvent(Key::W, true),
        InputEvent::TouchEvent(0, TouchPhase::Began, Vec2(10.0f, float(window->Height() - 20))),
        InputEvent::PauseEvent(true),
        InputEvent::PauseEvent(false),
    };
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(replay->StepMismatches(), 0);
    Input::Reset();
}
