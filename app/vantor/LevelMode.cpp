// `vantor --level N [--sandbox | --autopilot] [--headless] [--car ID] [--screenshot FILE]`
#include "app/vantor/LevelMode.h"

#include "app/vantor/Boot.h"
#include "app/vantor/FrameBench.h"
#include "app/vantor/StartupClock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/builders/LevelRun.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraTarget.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/water/OceanRendering.h"
#include "game/session/LevelAutopilot.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {


// The chase camera follows anything that reports its pose; the car does through this.
class CarCameraTarget : public Component, public CameraTargetSource {
public:
    Ref<RigidBody> body;
    CameraTargetState ReadCameraTarget() const override {
        CameraTargetState s;
        const Transform& t = GetTransform();
        s.position = t.Position();
        s.localPosition = t.LocalPosition();
        s.velocity = body ? body->Velocity() : Vec3(0.0f);
        s.right = t.Right();
        s.speed = Math::Magnitude(s.velocity) * 3.6f;
        s.groundedNormal = t.Up();
        return s;
    }
};

// With --trace, names what the car body runs into.
class CollisionTrace : public Component {
public:
    void OnCollisionBegin(const Collision& c) override {
        if (!c.collider) return;
        const Transform* parent = c.collider->GetTransform().Parent();
        std::printf("  contact %s/%s at %.1f %.1f %.1f, %.1f m/s\n", parent ? parent->Owner().name.c_str() : "",
                    c.collider->Owner().name.c_str(), c.contacts.empty() ? 0.0f : c.contacts[0].point.x,
                    c.contacts.empty() ? 0.0f : c.contacts[0].point.y, c.contacts.empty() ? 0.0f : c.contacts[0].point.z,
                    Math::Magnitude(c.relativeVelocity));
    }
};

// Keyboard driving for --sandbox.
class KeyboardDriver : public Component {
public:
    Ref<Velk_CarController> car;
    std::function<void()> onReset;  // R: back to the start platform
    void OnFrame() override {
        if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
        if (Input::GetKeyDown(Key::R) && onReset) onReset();
        Velk_CarController* c = car.Get();
        if (!c) return;
        const float v = Input::GetAxis("Vertical");
        c->GasInput(std::max(0.0f, v));
        c->BrakeInput(std::max(0.0f, -v));
        c->handSteerInput = Input::GetAxis("Horizontal");
        c->inputSteerBlend = c->isFollowingPath ? 0.6f : 0.0f;
        c->handbrakeInput = Input::GetKey(Key::Space) ? 1.0f : 0.0f;
    }
};

}  // namespace

int RunLevelMode(const AppOptions& o) {
    const std::string carId = o.car.empty() ? "car_1" : o.car;

    std::vector<std::string> errors;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors);
    for (const auto& e : errors) std::fprintf(stderr, "vantor: level rejected: %s\n", e.c_str());
    const LevelData* data = tracks.Track(o.level);
    if (!data) {
        std::fprintf(stderr, "vantor: there is no track %d (%d loaded)\n", o.level, tracks.Count());
        return 2;
    }

    std::string error;
    Display display;
    if (!Boot::OpenDisplay(o, "Vantor - " + data->name, display, &error)) {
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
    if (renderer) ApplyLevelLook(*renderer, *data);

    LevelRun run(engine, *data, carId, o.autopilot, error);
    if (!run.Ok()) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }
    if (o.trace) run.car->AddComponent<CollisionTrace>();
    VelkCamera* chase = nullptr;
    // Back to the start platform: after R, a fall, a sinking car or a finish while the
    // player drives (the checkpoints and chances of a full session come with it later).
    auto restart = [&]() {
        run.Restart();
        if (chase) {
            chase->ResetState();
            chase->Blend(run.car->GetTransform().Forward());
        }
    };
    if (o.sandbox) {
        auto* keys = engine.CreateObject("Keyboard")->AddComponent<KeyboardDriver>();
        keys->car = run.controller;
        keys->onReset = restart;
    }

    // A screenshot shows the first intro shot, unless a driver was asked for: then the
    // chase camera after the given frames.
    const bool introView = o.intro || (!o.screenshot.empty() && !o.sandbox && !o.autopilot);
    if (introView && !data->introShots.empty()) {
        const IntroShot& s = data->introShots.front();
        SceneObject* cam = engine.CreateObject("IntroCamera");
        cam->GetTransform().SetPosition(s.position);
        cam->GetTransform().SetRotation(Math::LookRotation(s.lookAt - s.position));
        auto* c = cam->AddComponent<Camera>();
        c->farClipPlane = 2500.0f;
    } else if (window) {
        auto* target = run.car->AddComponent<CarCameraTarget>();
        target->body = run.car->GetComponent<RigidBody>();
        chase = VelkCamera::CreateRig(engine);
        chase->SetTarget(target);
        chase->Blend(run.car->GetTransform().Forward());
        CameraHandleManager::velkCamera = chase;
        if (run.built.level && chase->cameraTransform) ConnectOceanToCamera(*run.built.level, *chase->cameraTransform.Get());
    }

    // A timing run stops after its frames, wherever the car is: that is no failed run.
    const bool deciding = o.autopilot && o.headless && o.benchFrames == 0;
    // Benchmark: a warm-up, then the measured frames of the autopilot's run.
    const bool bench = o.benchFrames > 0;
    std::optional<FrameBench> timing;
    if (bench) timing.emplace(*renderer, 30);
    long limit = o.frames;
    if (bench) limit = 30 + o.benchFrames;
    if (!o.screenshot.empty() && limit < 0) limit = o.screenshotFrame > 0 ? o.screenshotFrame : 30;
    const long shotFrame = o.screenshotFrame > 0 ? o.screenshotFrame : limit;
    long frame = 0;
    int rc = 0;
    double headlessWall = -1.0;  // seconds the headless loop took
    double endedAt = -1.0;
    auto after = [&](long f) {
        if (timing) timing->AfterFrame(f);
        if (o.startupTime && f == 0) {
            if (renderer) renderer->Finish();
            std::printf("First frame drawn %.0f ms after launch\n", SecondsSinceProcessStart() * 1000.0);
            std::fflush(stdout);
        }
        if (o.trace && f % 60 == 0) {
            RigidBody* b = run.car->GetComponent<RigidBody>();
            Vec3 p = b->Position();
            std::printf("t %6.2f pos %7.1f %6.1f %7.1f speed %5.1f line %3.0f%% seg %d follow %d grounded %d\n", run.Elapsed(), p.x, p.y,
                        p.z, Math::Magnitude(b->Velocity()) * 3.6f, run.Progress() * 100.0f,
                        run.autopilot ? run.autopilot->CurrentSegment() : -1, run.controller->isFollowingPath ? 1 : 0,
                        run.controller->isGrounded ? 1 : 0);
        }
        LevelRunState st = run.Update();
        if (st != LevelRunState::Driving && (deciding || o.autopilot)) engine.RequestQuit();
        if (st != LevelRunState::Driving && o.sandbox) {
            const double now = engine.GetTime().time;
            if (endedAt < 0.0) {
                endedAt = now;
                if (st == LevelRunState::Finished) std::printf("Finished in %.2f s\n", run.FinishTime());
                else std::printf("The car %s: back to the start\n", LevelRunStateName(st));
                std::fflush(stdout);
            } else if (now - endedAt > (st == LevelRunState::Finished ? 3.0 : 1.5)) {
                endedAt = -1.0;
                restart();
            }
        }
    };
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = limit;
        // Screenshots and benchmarks run the same simulated time on every machine.
        if (!o.screenshot.empty() || bench) {
            lo.fixedFrameTime = 1.0f / 60.0f;
            lo.beforeFrame = [&](long f) {
                if (!o.screenshot.empty() && f + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
                if (timing) timing->BeforeFrame(f);
            };
        }
        lo.afterFrame = after;
        lo.shouldStop = Boot::StopRequested;
        frame = RunMainLoop(engine, *window, lo);
        if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        const auto loopStart = std::chrono::steady_clock::now();
        while (!engine.QuitRequested() && !Boot::StopRequested() && (limit < 0 || frame < limit)) {
            if (timing) timing->BeforeFrame(frame);
            engine.Frame(ec.fixedFrameTime);
            after(frame);
            ++frame;
        }
        headlessWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    }
    if (timing) timing->Print("LevelFrame");
    Boot::Shutdown(engine);
    const LevelRunState st = run.State();
    if (o.autopilot) {
        if (st == LevelRunState::Finished) {
            std::printf("Track %d \"%s\" finished in %.2f s (par %.0f s)\n", o.level, data->name.c_str(), run.FinishTime(),
                        data->parTime);
        } else {
            std::printf("Track %d \"%s\": the car %s after %.2f s at %.0f%% of the line\n", o.level, data->name.c_str(),
                        st == LevelRunState::Driving ? "was still driving" : LevelRunStateName(st), run.Elapsed(),
                        run.Progress() * 100.0f);
            if (deciding) rc = 1;
        }
        if (o.headless && headlessWall > 0.0)
            std::printf("Simulated %.2f s in %.3f s: %.0fx real time\n", engine.GetTime().time, headlessWall,
                        engine.GetTime().time / headlessWall);
    }
    return rc;
}

}  // namespace vantor
