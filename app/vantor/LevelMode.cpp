// `vantor --level N [--sandbox | --autopilot] [--headless] [--car ID] [--screenshot FILE]`
#include "app/vantor/LevelMode.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "app/vantor/Boot.h"
#include "app/vantor/FrameBench.h"
#include "engine/core/StartupClock.h"
#include "app/vantor/Version.h"
#include "content/builders/LevelBuilder.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/session/LevelData.h"
#include "game/session/PlainDrive.h"

namespace vantor {

// Runs one level from start to exit status. The command line is copied into the drive's options,
// and Prepare comes first because the window title and the renderer's look are taken from the
// level data it leaves in the drive. The engine is then started, given physics and a renderer, and
// filled by Build. With a window RunMainLoop calls back into the lambdas here; without one a plain
// loop steps the engine itself, and both end each frame in the same after step. Finish turns the
// frame count, loop time, save result and rc into the exit status.
int RunLevelMode(const AppOptions& o) {
    PlainDriveOptions po;
    po.level = o.level;
    po.car = o.car;
    po.autopilot = o.autopilot;
    po.trace = o.trace;
    po.intro = o.intro;
    po.sandbox = o.sandbox;
    po.headless = o.headless;
    po.picture = !o.screenshot.empty();
    po.timing = o.benchFrames > 0;
    po.debugPanel = o.debugPanel;
    po.record = o.record;
    po.replay = o.replay;
    po.version = kVantorVersion;
    PlainDrive drive;
    std::string error;
    int status = 0;
    // Prepare chooses the exit status of its own failure through status, while the later steps
    // return fixed values.
    if (!drive.Prepare(po, error, status)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return status;
    }
    const LevelData& data = drive.Data();

    Display display;
    if (!Boot::OpenDisplay(o, "Vantor - " + data.name, display, &error)) {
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
    if (!o.headless) Boot::StartTrackMusic(engine);
    auto* physics = engine.AddSystem<PhysicsWorld>();
    physics->SetGravity(Vec3(0, -9.8f, 0));
    Renderer* renderer = Boot::AddRenderer(engine, display, o);
    if (renderer) ApplyLevelLook(*renderer, data);

    if (!drive.Build(engine, window != nullptr, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }

    // The collision shapes of the level are built with it, not in the first step.
    physics->SyncTransforms();

    // Benchmark: a warm-up, then the measured frames of the autopilot's run.
    const bool bench = o.benchFrames > 0;
    // Left empty unless a benchmark was asked for, so each hook tests it first. The 30 warm-up
    // frames must match the 30 added to limit below.
    std::optional<FrameBench> timing;
    if (bench) timing.emplace(*renderer, 30);
    long limit = o.frames;
    // --bench-frames 600 gives 30 + 600 = 630 frames, and replaces whatever --frames asked for.
    if (bench) limit = 30 + o.benchFrames;
    // Only a run without a limit gets one here: --screenshot-frame 45 stops it after 45 frames,
    // and no frame number stops it after 30.
    if (!o.screenshot.empty() && limit < 0) limit = o.screenshotFrame > 0 ? o.screenshotFrame : 30;
    const long shotFrame = o.screenshotFrame > 0 ? o.screenshotFrame : limit;
    long frame = 0;
    int rc = 0;
    double headlessWall = -1.0;  // seconds the headless loop took
    // Shared by both loops so that a headless run does the same work after a frame as a windowed
    // one. It captures locals by reference and must not outlive this function.
    auto after = [&](long f) {
        if (timing) timing->AfterFrame(f);
        if (o.startupTime && f == 0) {
            // Finish is called before the clock is read, so the time it takes is part of the
            // printed figure.
            if (renderer) renderer->Finish();
            std::printf("First frame drawn %.0f ms after launch\n", SecondsSinceProcessStart() * 1000.0);
            std::fflush(stdout);
        }
        drive.AfterFrame(f);
    };
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = limit;
        // Screenshots and benchmarks run the same simulated time on every machine.
        if (!o.screenshot.empty() || bench) {
            lo.fixedFrameTime = 1.0f / 60.0f;
            lo.beforeFrame = [&](long f) {
                // f counts from 0 and shotFrame from 1, so picture 30 is requested just before the
                // frame with f = 29.
                if (!o.screenshot.empty() && f + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
                if (timing) timing->BeforeFrame(f);
            };
        }
        lo.afterFrame = after;
        lo.shouldStop = [&] { return Boot::StopRequested() || drive.ReplayDone(); };
        if (drive.Replaying()) lo.frameTime = [&] { return drive.NextDt(); };
        frame = RunMainLoop(engine, *window, lo);
        // A missing picture only sets rc, so the run still goes through Shutdown and Finish.
        if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        const auto loopStart = std::chrono::steady_clock::now();
        // Every stop condition is tested before a frame begins, so frame ends as the number of
        // frames completed. A negative limit means no limit, and 0 runs none.
        while (!engine.QuitRequested() && !Boot::StopRequested() && !drive.ReplayDone() && (limit < 0 || frame < limit)) {
            if (timing) timing->BeforeFrame(frame);
            engine.Frame(drive.Replaying() ? drive.NextDt() : ec.fixedFrameTime);
            after(frame);
            ++frame;
        }
        headlessWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    }
    if (timing) timing->Print("LevelFrame");
    const bool saved = Boot::Shutdown(engine);
    return drive.Finish(frame, headlessWall, saved, rc);
}

}  // namespace vantor
