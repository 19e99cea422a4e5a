// `vantor --level N [--sandbox | --autopilot] [--headless] [--car ID] [--screenshot FILE]`
#include "app/vantor/LevelMode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "game/session/LevelAutopilot.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {

struct Options {
    int level = 0;
    bool sandbox = false, autopilot = false, headless = false, intro = false, trace = false;
    std::string car = "car_1";
    std::string screenshot;
    long frames = -1;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantor --level N [options]\n"
                 "  --sandbox           drive level N with the keyboard from its start platform\n"
                 "  --autopilot         let the autopilot drive the level's driving line\n"
                 "  --headless          no window, null renderer, fixed frame time; with --autopilot\n"
                 "                      exits 0 on the finish (printing the time), 1 on a fall, a\n"
                 "                      sinking car or twice the par time\n"
                 "  --car ID            car to drive (default car_1)\n"
                 "  --intro             look through the level's first intro shot instead of the chase camera\n"
                 "  --screenshot FILE   write a PNG of the last frame (default 30) and quit: the first\n"
                 "                      intro shot, or with --sandbox/--autopilot the chase camera\n"
                 "  --frames N          stop after N frames\n"
                 "  --trace             print the car's position, speed and line progress every second\n"
                 "keys: arrows or WASD drive, space handbrake, Esc quit\n");
}

bool ParseLong(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || !end || *end || end == s || v < lo || v > hi) return false;
    out = v;
    return true;
}

int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--level") {
            const char* v = next();
            long n = 0;
            if (!v || !ParseLong(v, 1, 999, n)) {
                std::fprintf(stderr, "vantor: --level needs a track number from 1\n");
                return 2;
            }
            o.level = static_cast<int>(n);
        } else if (a == "--sandbox") {
            o.sandbox = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--intro") {
            o.intro = true;
        } else if (a == "--car") {
            const char* v = next();
            if (!v) {
                std::fprintf(stderr, "vantor: --car needs a car id\n");
                return 2;
            }
            o.car = v;
        } else if (a == "--screenshot") {
            const char* v = next();
            if (!v) {
                std::fprintf(stderr, "vantor: --screenshot needs a file name\n");
                return 2;
            }
            o.screenshot = v;
        } else if (a == "--frames") {
            const char* v = next();
            if (!v || !ParseLong(v, 0, 100000000, o.frames)) {
                std::fprintf(stderr, "vantor: --frames needs a non-negative number\n");
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "vantor: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (o.sandbox && o.autopilot) {
        std::fprintf(stderr, "vantor: choose --sandbox or --autopilot, not both\n");
        return 2;
    }
    if (o.headless && !o.autopilot && o.frames < 0) {
        std::fprintf(stderr, "vantor: --headless without --autopilot needs --frames N\n");
        return 2;
    }
    return -1;
}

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
    void OnFrame() override {
        if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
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

bool WantsLevel(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--level") == 0) return true;
    return false;
}

int RunLevelMode(int argc, char** argv) {
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;

    std::vector<std::string> errors;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors);
    for (const auto& e : errors) std::fprintf(stderr, "vantor: level rejected: %s\n", e.c_str());
    const LevelData* data = tracks.Track(o.level);
    if (!data) {
        std::fprintf(stderr, "vantor: there is no track %d (%d loaded)\n", o.level, tracks.Count());
        return 2;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<RenderBackend> backend;
    std::string error;
    if (!o.headless) {
        WindowConfig cfg;
        cfg.title = "Vantor - " + data->name;
        cfg.vsync = o.screenshot.empty();
        window = Window::Create(cfg, &error);
        if (!window) {
            std::fprintf(stderr, "vantor: cannot open a window (%s); use --headless\n", error.c_str());
            return 1;
        }
        std::vector<std::string> shaderErrors;
        ShaderLibrary::LoadFolder(std::string(VANTOR_CONTENT_DIR) + "/shaders", &shaderErrors);
        for (const auto& e : shaderErrors) std::fprintf(stderr, "vantor: %s\n", e.c_str());
        backend = CreateGLRenderBackend(window->IsGles());
        if (!backend) {
            std::fprintf(stderr, "vantor: the GL renderer could not start (see the log above)\n");
            return 1;
        }
    }

    EngineConfig ec;
    Engine engine(ec);
    engine.AddSystem<InputSystem>();
    auto* physics = engine.AddSystem<PhysicsWorld>();
    physics->SetGravity(Vec3(0, -9.8f, 0));
    Renderer* renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
    if (window) renderer->SetScreenSize(window->Width(), window->Height());
    ApplyLevelLook(*renderer, *data);

    LevelRun run(engine, *data, o.car, o.autopilot, error);
    if (!run.Ok()) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }
    if (o.trace) run.car->AddComponent<CollisionTrace>();
    if (o.sandbox)
        engine.CreateObject("Keyboard")->AddComponent<KeyboardDriver>()->car = run.controller;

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
        VelkCamera* chase = VelkCamera::CreateRig(engine);
        chase->SetTarget(target);
        chase->Blend(run.car->GetTransform().Forward());
    }

    const bool deciding = o.autopilot && o.headless;
    long limit = o.frames;
    if (!o.screenshot.empty() && limit < 0) limit = 30;
    long frame = 0;
    int rc = 0;
    auto after = [&](long f) {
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
    };
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = limit;
        if (!o.screenshot.empty()) {
            lo.fixedFrameTime = 1.0f / 60.0f;
            lo.beforeFrame = [&](long f) {
                if (f + 1 == limit) renderer->RequestScreenshot(o.screenshot);
            };
        }
        lo.afterFrame = after;
        frame = RunMainLoop(engine, *window, lo);
        if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        while (!engine.QuitRequested() && (limit < 0 || frame < limit)) {
            engine.Frame(ec.fixedFrameTime);
            after(frame);
            ++frame;
        }
        engine.NotifyQuit();
    }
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
    }
    return rc;
}

}  // namespace vantor
