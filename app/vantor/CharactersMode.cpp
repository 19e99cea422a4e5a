// The character modes: the dance show and the on-foot test ground. Both run windowed or
// headless, take screenshots and stop after --frames like the other modes.
#include "app/vantor/CharactersMode.h"

#include <cstdio>
#include <functional>
#include <string>

#include "app/vantor/Boot.h"
#include "content/builders/CarPark.h"
#include "content/builders/CharacterStage.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {

// The run both modes share. Boot::Start comes before AddRenderer, which needs it, and build comes
// last so that it finds every system in place. Returns 1 when the display, the start or the
// screenshot fails and 2 when build reports an error.
int RunScene(const AppOptions& o, const char* title, const std::function<bool(Engine&, std::string&)>& build) {
    std::string error;
    Display display;
    if (!Boot::OpenDisplay(o, title, display, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    Engine engine;
    if (!Boot::Start(engine, o, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    // Null for a headless run with neither screenshot nor timing. Each use of it below is reached
    // only with a screenshot path, and then there is a renderer.
    Renderer* renderer = Boot::AddRenderer(engine, display, o);
    if (!build(engine, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        Boot::Shutdown(engine);
        return 2;
    }
    long totalFrames = o.frames;
    // Counted from 1: with 120 frames and no frame of its own, the picture is asked for before
    // index 119.
    long shotFrame = o.screenshot.empty() ? -1 : (o.screenshotFrame > 0 ? o.screenshotFrame : totalFrames);
    // An endless run has no last frame to aim at; -2 asks for one extra frame after the loop,
    // drawn for the picture.
    if (!o.screenshot.empty() && shotFrame < 0) shotFrame = -2;
    auto before = [&](long frame) {
        if (frame + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
    };
    Boot::RunFrames(engine, display.window.get(), totalFrames, !o.screenshot.empty(), before);
    if (shotFrame == -2) {
        renderer->RequestScreenshot(o.screenshot);
        engine.Frame(engine.Config().fixedFrameTime);
    }
    Boot::Shutdown(engine);
    if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
        std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
        return 1;
    }
    return 0;
}

struct EscapeQuits : Component {
    void OnFrame() override {
        if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
    }
};

}  // namespace

int RunCharactersShow(const AppOptions& o) {
    // Kept outside the lambda so that it outlives the engine, which is local to RunScene.
    CharacterShow show;
    return RunScene(o, "Vantor characters", [&](Engine& engine, std::string& error) {
        if (!BuildCharacterShow(engine, show, error)) return false;
        engine.CreateObject("Keys")->AddComponent<EscapeQuits>();
        return true;
    });
}

int RunOnFoot(const AppOptions& o) {
    OnFootGround ground;
    CarPark park;
    return RunScene(o, "Vantor on foot", [&](Engine& engine, std::string& error) {
        if (!BuildOnFootGround(engine, ground, error, o.character) || !BuildCarPark(engine, ground, park, error)) return false;
        if (o.enterCar && !park.cars.empty()) {
            // Beside the first car's right flank, facing it: the walk goes round the front.
            const Transform& car = park.cars.front()->GetTransform();
            // The last term swaps the car's height for the platform's: with the car at 1.4 and the
            // top at 1.0 it adds -0.4, which puts the character at 1.0.
            ground.character->GetTransform().SetPosition(car.Position() + car.Right() * 3.0f + Vec3(0.0f, ground.platformTop - car.Position().y, 0.0f));
            // These frames run inside the build, so they do not count towards --frames.
            engine.RunFrames(2);
            park.keys->enterPressed = true;
            if (o.windowView) AddWindowView(engine, park);
        }
        return true;
    });
}

}  // namespace vantor
