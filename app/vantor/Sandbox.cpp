// `vantor --sandbox`: one car on the test ground under the chase camera, keyboard driven;
// with --screenshot a PNG of one frame, with --bench-frames a timing run.
#include "app/vantor/Sandbox.h"

#include "app/vantor/Boot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/vantor/FrameBench.h"
#include "content/builders/SandboxScene.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"

namespace vantor {

int RunSandbox(const AppOptions& o) {
    std::string error;
    const std::string carId = o.car.empty() ? "car_1" : o.car;

    Display display;
    if (!Boot::OpenDisplay(o, "Vantor sandbox", display, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    Window* window = display.window.get();

    EngineConfig ec;
    Engine engine(ec);
    if (!Boot::Start(engine, o, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    Renderer* renderer = Boot::AddRenderer(engine, display, o);
    SandboxScene scene;
    if (!BuildSandboxScene(engine, carId, scene, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }

    struct EscapeQuits : Component {
        void OnFrame() override {
            if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
        }
    };
    engine.CreateObject("Keys")->AddComponent<EscapeQuits>();

    // Benchmark: drive a scripted lap so the camera and shadows move as in play.
    const bool bench = o.benchFrames > 0;
    const long warmup = bench ? 30 : 0;
    long totalFrames = bench ? warmup + o.benchFrames : o.frames;
    if (bench) {
        scene.driver->scripted = true;
        scene.driver->scriptedGas = 0.6f;
    }
    long shotFrame = o.screenshot.empty() ? -1 : (o.screenshotFrame > 0 ? o.screenshotFrame : totalFrames);
    if (!o.screenshot.empty() && shotFrame < 0) shotFrame = -2;  // at quit

    std::optional<FrameBench> timing;
    if (bench) timing.emplace(*renderer, warmup);
    auto before = [&](long frame) {
        if (frame + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
        if (timing) timing->BeforeFrame(frame);
    };
    auto after = [&](long frame) {
        if (timing) timing->AfterFrame(frame);
    };

    // Screenshots and benchmarks run the same simulated time on every machine.
    Boot::RunFrames(engine, window, totalFrames, bench || !o.screenshot.empty(), before, after);
    if (shotFrame == -2) {  // the last frame is the one the player quit on
        renderer->RequestScreenshot(o.screenshot);
        engine.Frame(ec.fixedFrameTime);
    }
    if (timing) timing->Print("SandboxFrame");
    const bool saved = Boot::Shutdown(engine);
    if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
        std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
        return 1;
    }
    return saved || !o.headless ? 0 : 3;
}

}  // namespace vantor
