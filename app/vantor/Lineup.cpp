// `vantor --lineup [--screenshot FILE]`: the fourteen cars side by side on the test ground,
// each in its own paint, decal and wheels.
#include "app/vantor/Lineup.h"

#include <cstdio>
#include <string>

#include "app/vantor/Boot.h"
#include "content/builders/LineupScene.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"

namespace vantor {

int RunLineup(const AppOptions& o) {
    std::string error;
    Display display;
    if (!Boot::OpenDisplay(o, "Vantor cars", display, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    EngineConfig ec;
    Engine engine(ec);
    if (!Boot::Start(engine, o, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    Renderer* renderer = Boot::AddRenderer(engine, display, o);
    LineupScene scene;
    if (!BuildLineupScene(engine, scene, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu cars in the lineup\n", scene.cars.size());
    struct EscapeQuits : Component {
        void OnFrame() override {
            if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
        }
    };
    engine.CreateObject("Keys")->AddComponent<EscapeQuits>();

    // A screenshot without a frame count is taken once the scene has settled.
    long totalFrames = o.frames >= 0 ? o.frames : (o.screenshot.empty() ? -1 : 30);
    long shotFrame = o.screenshot.empty() ? -1 : (o.screenshotFrame > 0 ? o.screenshotFrame : totalFrames);
    auto before = [&](long frame) {
        if (frame + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
    };
    Boot::RunFrames(engine, display.window.get(), totalFrames, !o.screenshot.empty(), before);
    Boot::Shutdown(engine);
    if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
        std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vantor
