// Frames of the sandbox (ground, car, chase camera, sun shadow, sky) at 1280x720 through the
// GL renderer on whatever context is available; run it with LP_NUM_THREADS=2 under Mesa's
// software renderer for the phone-class figure. Counters: fps, CPU ms per frame of the main
// thread, draw calls and triangles per frame.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>

#include "content/builders/SandboxScene.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace {

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_SandboxFrame(benchmark::State& state) {
    using namespace vantor;
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string why;
    auto window = Window::Create(cfg, &why);
    if (!window) {
        state.SkipWithError(("no GL window: " + why).c_str());
        return;
    }
    auto backend = CreateGLRenderBackend(window->IsGles());
    if (!backend) {
        state.SkipWithError("GL renderer unavailable");
        return;
    }
    Log::SetQuiet(true);
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
    renderer->SetScreenSize(window->Width(), window->Height());
    SandboxScene scene;
    std::string error;
    if (!BuildSandboxScene(engine, "car_1", scene, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    scene.driver->scripted = true;
    scene.driver->scriptedGas = 0.6f;
    for (int i = 0; i < 30; ++i) {  // warm-up: shaders, uploads, batches
        engine.Frame(1.0f / 60.0f);
        window->Swap();
    }
    renderer->Finish();
    double cpu = 0.0;
    long long draws = 0, tris = 0;
    for (auto _ : state) {
        double c0 = ThreadCpu();
        engine.Frame(1.0f / 60.0f);
        window->Swap();
        renderer->Finish();
        cpu += ThreadCpu() - c0;
        draws += renderer->Stats().drawCalls;
        tris += renderer->Stats().triangles;
    }
    const double n = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpu * 1000.0 / n;
    state.counters["draw_calls"] = double(draws) / n;
    state.counters["triangles"] = double(tris) / n;
    state.SetLabel(std::to_string(renderer->ScreenWidth()) + "x" + std::to_string(renderer->ScreenHeight()) + " " +
                   renderer->Backend().Name());
    Log::SetQuiet(false);
}

}  // namespace

BENCHMARK(BM_SandboxFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
