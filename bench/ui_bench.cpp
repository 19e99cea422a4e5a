#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "content/builders/ui/TrackScreens.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"

namespace vantor {
namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The HUD and the driving controls as the track shows them while driving, with a finger on
// the gas, the speed readout changing and the checkpoint notice running: the interface's
// whole per-frame cost (layout, events, animations, the draw list) and its draw calls.
void BM_UIDrivingHud(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Input::Reset(true);
    Engine engine(EngineConfig{1.0f / 60.0f, 8});
    engine.AddSystem<InputSystem>();
    Renderer* renderer = engine.AddSystem<Renderer>(engine);
    renderer->SetScreenSize(w, h);
    UISystem::Ensure(engine);
    TrackScreens s = BuildTrackScreens(engine, {"Mia", "Leo", "Zoe", "Max"});
    s.play->Show();
    s.play->SetResetRemainingCount(3);
    s.velk->SetVelkCarController(nullptr, CarInteractorLink{});
    s.velk->Show();
    engine.RunFrames(30);
    Input::FeedTouch(1, TouchPhase::Began, Vec2(float(w) - 92.0f, 130.0f));
    long frame = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        if (frame % 120 == 0) s.play->ShowCheckPointNotification();
        s.velk->ActiveExitCar(frame % 90 < 45);
        double c0 = CpuSeconds();
        engine.Frame(1.0f / 60.0f);
        cpu += CpuSeconds() - c0;
        ++frame;
    }
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / double(std::max<long>(1, frame));
    state.counters["draw_calls"] = renderer->Stats().uiDrawCalls;
    state.counters["vertices"] = renderer->Stats().uiVertices;
    Input::Reset(true);
}
BENCHMARK(BM_UIDrivingHud)->Args({1280, 720})->Args({2400, 1080})->Args({720, 1280})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
