// `vantor --level N [--sandbox | --autopilot] [--headless] [--car ID] [--screenshot FILE]`
#include "app/vantor/LevelMode.h"

#include "app/vantor/Boot.h"
#include "app/vantor/FrameBench.h"
#include "app/vantor/StartupClock.h"
#include "app/vantor/KeyPilot.h"
#include "app/vantor/RunTape.h"
#include "content/builders/ui/PlayScreens.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/builders/DebugPanelSetup.h"
#include "content/builders/LevelRun.h"
#include "engine/audio/AudioListener.h"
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
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"
#include "game/services/GameServices.h"
#include "game/session/LevelAutopilot.h"
#include "game/ui/DebugUIController.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {
namespace {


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

// The keyboard: Esc leaves in every mode; with a car to drive, the keys drive it.
class KeyboardDriver : public Component {
public:
    Ref<Velk_CarController> car;
    std::function<void()> onReset;  // R: back to the start platform
    bool quitOnEscape = true;        // with the HUD, Esc pauses instead
    void OnFrame() override {
        if (quitOnEscape && Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
        Velk_CarController* c = car.Get();
        // No respawn while a launcher spins the car: it is taken to its landing.
        if (Input::GetKeyDown(Key::R) && onReset && !(c && c->isSpinning)) onReset();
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

int RunLevelMode(const AppOptions& options) {
    AppOptions o = options;
    RunTape tape;
    std::string tapeError;
    if (!tape.Prepare(o, tapeError)) {
        std::fprintf(stderr, "vantor: %s\n", tapeError.c_str());
        return 2;
    }
    const std::string carId = o.car.empty() ? "car_1" : o.car;

    std::vector<std::string> errors;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors);
    // Each bad file once: the asked-for track's below, the others here.
    for (const auto& [number, problem] : tracks.rejected)
        if (number != o.level) std::fprintf(stderr, "vantor: level rejected: %s\n", problem.c_str());
    const LevelData* data = tracks.Track(o.level);
    if (!data) {
        // A bad file is a fault of the content (1); a number with no file, of the command (2).
        const bool bad = tracks.rejected.count(o.level) > 0;
        std::fprintf(stderr, "vantor: track %d cannot be played: %s\n", o.level, tracks.Problem(o.level).c_str());
        return bad ? 1 : 2;
    }
    // Before anything is built: the level and the sounds may draw on the shared generator.
    if (!tape.Start(o, *data, carId, tapeError)) {
        std::fprintf(stderr, "vantor: %s\n", tapeError.c_str());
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

    // With --record the autopilot drives through the keys, so that the record replays alone.
    const bool keyPilot = o.autopilot && tape.Recording();
    LevelRun run(engine, *data, carId, o.autopilot, error);
    if (!run.Ok()) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }
    if (o.trace) run.car->AddComponent<CollisionTrace>();
    VelkCamera* chase = nullptr;
    // Back to the start platform: after R, a fall, a sinking car or a finish while the
    // player drives (the checkpoints and chances of a full session come with it later).
    auto saveLevel = []() { return UserData::current ? UserData::current->level : 1; };
    GameServices::LevelStarted(saveLevel());
    auto restart = [&]() {
        run.Restart();
        GameServices::LevelStarted(saveLevel());
        if (chase) {
            chase->ResetState();
            chase->Blend(run.car->GetTransform().Forward());
        }
    };
    // Played in a window, the car is driven through the on-screen controls (which also take
    // the keys and game pads) under the HUD. Recorded and replayed drives keep the plain keys,
    // so that a record replays the same with or without a window.
    std::unique_ptr<PlayScreens> play;
    if (window && !o.autopilot && o.screenshot.empty() && o.benchFrames == 0 && !tape.Recording() && !tape.Replaying()) {
        play = std::make_unique<PlayScreens>(engine, run, o.level, [&] {
            restart();
            if (play) play->OnRestarted();
        });
    }
    // The debug panel of the track: the sea, the standing scenery and the track pieces.
    DebugUIController* debug = AddTrackDebugPanel(engine, run.built);
    debug->OnRestart = [&]() {
        restart();
        if (play) play->OnRestarted();
    };
    debug->visible = o.debugPanel;
    // The keys drive unless the autopilot does (or drives through them).
    const bool keysDrive = !o.autopilot || keyPilot;
    auto* keys = engine.CreateObject("Keyboard")->AddComponent<KeyboardDriver>();
    keys->quitOnEscape = !play;
    if (keysDrive) {
        if (!play) keys->car = run.controller;
        // A reset asks for an interstitial first; the run goes on when it is closed (or at once
        // when none is shown). A recorded or replayed drive has no ads: its input must replay
        // the same run.
        keys->onReset = [&] {
            // No respawn while a launcher spins the car: it is taken to its landing.
            if (play && run.controller && run.controller->isSpinning) return;
            auto back = [&] {
                restart();
                if (play) play->OnRestarted();
            };
            if (tape.Recording() || tape.Replaying()) back();
            else AdsUtility::ShowInterstitial("reset", back);
        };
    }
    if (keyPilot && run.autopilot) {
        run.autopilot->drivesCar = false;
        auto* pilot = run.car->AddComponent<KeyPilot>();
        pilot->autopilot = run.autopilot;
        pilot->car = run.controller;
    }

    // A screenshot shows the first intro shot, unless a driver was asked for: then the
    // chase camera after the given frames.
    const bool introView = o.intro || (!o.screenshot.empty() && !o.sandbox && !o.autopilot && !tape.Replaying());
    if (introView && !data->introShots.empty()) {
        const IntroShot& s = data->introShots.front();
        SceneObject* cam = engine.CreateObject("IntroCamera");
        cam->GetTransform().SetPosition(s.position);
        cam->GetTransform().SetRotation(Math::LookRotation(s.lookAt - s.position));
        auto* c = cam->AddComponent<Camera>();
        c->farClipPlane = 2500.0f;
        cam->AddComponent<AudioListener>();
    } else if (window) {
        chase = run.AddChaseCamera();
    }

    // The collision shapes of the level are built with it, not in the first step.
    physics->SyncTransforms();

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
    bool waitingForAd = false;
    double nextTrace = 0.0;
    // A recorded or replayed run is one drive: it ends at the finish.
    const bool oneDrive = tape.Recording() || tape.Replaying();
    auto after = [&](long f) {
        if (timing) timing->AfterFrame(f);
        if (o.startupTime && f == 0) {
            if (renderer) renderer->Finish();
            std::printf("First frame drawn %.0f ms after launch\n", SecondsSinceProcessStart() * 1000.0);
            std::fflush(stdout);
        }
        if (o.trace && run.Elapsed() >= nextTrace) {
            // Each second of game time, whatever the frame rate.
            while (nextTrace <= run.Elapsed()) nextTrace += 1.0;
            RigidBody* b = run.car->GetComponent<RigidBody>();
            Vec3 p = b->Position();
            // The surface under each wheel (front left, front right, rear left, rear right)
            // as the ground-material table names it; "-" in the air.
            std::string ground;
            for (const auto& w : run.controller->allWheelColliders) {
                const Velk_WheelCollider* wc = w.Get();
                const std::string name = wc && wc->isGrounded ? wc->GroundName() : "";
                ground += " " + (name.empty() ? std::string(wc && wc->isGrounded ? "?" : "-") : name);
            }
            std::printf("t %6.2f pos %7.1f %6.1f %7.1f speed %5.1f line %3.0f%% seg %d follow %d grounded %d ground%s\n",
                        run.Elapsed(), p.x, p.y, p.z, Math::Magnitude(b->Velocity()) * 3.6f, run.Progress() * 100.0f,
                        run.autopilot ? run.autopilot->CurrentSegment() : -1, run.controller->isFollowingPath ? 1 : 0,
                        run.controller->isGrounded ? 1 : 0, ground.c_str());
        }
        const LevelRunState was = run.State();
        LevelRunState st = run.Update();
        if (was == LevelRunState::Driving && st != LevelRunState::Driving)
            GameServices::LevelFinished(saveLevel(), st == LevelRunState::Finished);
        if (play) play->Update(st);
        if (st == LevelRunState::Driving) endedAt = -1.0;
        if (tape.LiveQuit()) engine.RequestQuit();
        // The finish celebration, where someone watches: confetti and the win shot.
        if (window && was == LevelRunState::Driving && st == LevelRunState::Finished) run.PlayFinishCelebration();
        // A watched autopilot run stays three seconds for the win shot before it ends; a
        // recorded or replayed drive ends at the finish.
        const bool watchedFinish = window && o.autopilot && !oneDrive && st == LevelRunState::Finished;
        if (watchedFinish && endedAt < 0.0) endedAt = engine.GetTime().time;
        const bool over = st != LevelRunState::Driving && (!watchedFinish || engine.GetTime().time - endedAt > 3.0);
        if (over && (deciding || o.autopilot)) engine.RequestQuit();
        if (st == LevelRunState::Finished && oneDrive) {
            std::printf("Finished in %.2f s\n", run.FinishTime());
            engine.RequestQuit();
        } else if (st != LevelRunState::Driving && keysDrive && !o.autopilot) {
            const double now = engine.GetTime().time;
            if (endedAt < 0.0) {
                endedAt = now;
                if (st == LevelRunState::Finished) std::printf("Finished in %.2f s\n", run.FinishTime());
                else std::printf("The car %s: back to the start\n", LevelRunStateName(st));
                std::fflush(stdout);
            } else if (play && play->HoldsFinish()) {
                // The result screen's buttons restart.
            } else if (now - endedAt > (st == LevelRunState::Finished ? 3.0 : 1.5) && !waitingForAd) {
                // After a wreck the interstitial comes first ("wasted"); the start platform after it.
                if (st == LevelRunState::Finished || oneDrive) {
                    endedAt = -1.0;
                    restart();
                    if (play) play->OnRestarted();
                } else {
                    waitingForAd = true;
                    AdsUtility::ShowInterstitial("wasted", [&]() {
                        waitingForAd = false;
                        endedAt = -1.0;
                        restart();
                        if (play) play->OnRestarted();
                    });
                }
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
        lo.shouldStop = [&] { return Boot::StopRequested() || tape.ReplayDone(); };
        if (tape.Replaying()) lo.frameTime = [&] { return tape.NextDt(); };
        frame = RunMainLoop(engine, *window, lo);
        if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        const auto loopStart = std::chrono::steady_clock::now();
        while (!engine.QuitRequested() && !Boot::StopRequested() && !tape.ReplayDone() && (limit < 0 || frame < limit)) {
            if (timing) timing->BeforeFrame(frame);
            engine.Frame(tape.Replaying() ? tape.NextDt() : ec.fixedFrameTime);
            after(frame);
            ++frame;
        }
        headlessWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    }
    if (timing) timing->Print("LevelFrame");
    const bool saved = Boot::Shutdown(engine);
    const LevelRunState st = run.State();
    if (tape.Recording() || tape.Replaying()) {
        // What the run came to, exactly: floats as JSON numbers read back to the same bits.
        RigidBody* body = run.car->GetComponent<RigidBody>();
        const Vec3 p = body ? body->Position() : run.car->GetTransform().Position();
        const Quat q = body ? body->Rotation() : run.car->GetTransform().Rotation();
        nlohmann::json end = {{"frames", frame},
                              {"time", run.Elapsed()},
                              {"state", LevelRunStateName(st)},
                              {"finishTime", run.FinishTime()},
                              {"position", {double(p.x), double(p.y), double(p.z)}},
                              {"rotation", {double(q.w), double(q.x), double(q.y), double(q.z)}}};
        std::printf("Run end: %s\n", end.dump().c_str());
        // Stopped by --frames, Esc, a closed window or a signal before the record ran out.
        const bool stoppedEarly = !tape.ReplayDone() && st != LevelRunState::Finished;
        if (int trc = tape.Finish(end, stoppedEarly)) rc = trc;
    }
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
    // Headless runs are scripts and tests: one whose progress was not stored fails.
    if (!saved && o.headless && rc == 0) rc = 3;
    return rc;
}

}  // namespace vantor
