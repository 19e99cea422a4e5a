#include "game/session/PlainDrive.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "content/builders/DebugPanelSetup.h"
#include "content/builders/LevelRun.h"
#include "content/builders/ui/PlayScreens.h"
#include "engine/audio/AudioListener.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"
#include "game/services/GameServices.h"
#include "game/session/KeyPilot.h"
#include "game/session/LevelAutopilot.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/DebugUIController.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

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

namespace {
int SaveLevel() { return UserData::current ? UserData::current->level : 1; }
}  // namespace

PlainDrive::PlainDrive() = default;
PlainDrive::~PlainDrive() = default;

bool PlainDrive::Prepare(const PlainDriveOptions& options, std::string& error, int& status) {
    o = options;
    RunTapeOptions t{o.level, o.car, o.record, o.replay, o.version};
    status = 2;
    if (!tape.Prepare(t, error)) return false;
    o.level = t.level;
    o.car = t.car.empty() ? "car_1" : t.car;

    std::vector<std::string> errors;
    tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors));
    // Each bad file once: the asked-for track's below, the others here.
    for (const auto& [number, problem] : tracks->rejected)
        if (number != o.level) std::fprintf(stderr, "vantor: level rejected: %s\n", problem.c_str());
    data = tracks->Track(o.level);
    if (!data) {
        // A bad file is a fault of the content (1); a number with no file, of the command (2).
        status = tracks->rejected.count(o.level) > 0 ? 1 : 2;
        error = "track " + std::to_string(o.level) + " cannot be played: " + tracks->Problem(o.level);
        return false;
    }
    // Before anything is built: the level and the sounds may draw on the shared generator.
    t.level = o.level;
    if (!tape.Start(t, *data, o.car, error)) return false;
    status = 0;
    return true;
}

void PlainDrive::Restart() {
    run->Restart();
    GameServices::LevelStarted(SaveLevel());
    if (chase) {
        chase->ResetState();
        chase->Blend(run->car->GetTransform().Forward());
    }
    if (play) play->OnRestarted();
}

bool PlainDrive::Build(Engine& e, bool shown, std::string& error) {
    engine = &e;
    window = shown;
    // With --record the autopilot drives through the keys, so that the record replays alone.
    const bool keyPilot = o.autopilot && tape.Recording();
    run = std::make_unique<LevelRun>(e, *data, o.car, o.autopilot, error);
    if (!run->Ok()) return false;
    if (o.trace) run->car->AddComponent<CollisionTrace>();
    // Back to the start platform: after R, a fall, a sinking car or a finish while the
    // player drives (the checkpoints and chances of a full session are the session's).
    GameServices::LevelStarted(SaveLevel());
    // Played in a window, the car is driven through the on-screen controls (which also take
    // the keys and game pads) under the HUD. Recorded and replayed drives keep the plain keys,
    // so that a record replays the same with or without a window.
    if (window && !o.autopilot && !o.picture && !o.timing && !tape.Recording() && !tape.Replaying())
        play = std::make_unique<PlayScreens>(e, *run, o.level, [this] { Restart(); });
    // The debug panel of the track: the sea, the standing scenery and the track pieces.
    DebugUIController* debug = AddTrackDebugPanel(e, run->built);
    debug->OnRestart = [this] { Restart(); };
    debug->visible = o.debugPanel;
    // The keys drive unless the autopilot does (or drives through them).
    keysDrive = !o.autopilot || keyPilot;
    auto* keys = e.CreateObject("Keyboard")->AddComponent<KeyboardDriver>();
    keys->quitOnEscape = !play;
    if (keysDrive) {
        if (!play) keys->car = run->controller;
        // A reset asks for an interstitial first; the run goes on when it is closed (or at once
        // when none is shown). A recorded or replayed drive has no ads: its input must replay
        // the same run.
        keys->onReset = [this] {
            // No respawn while a launcher spins the car: it is taken to its landing.
            if (play && run->controller && run->controller->isSpinning) return;
            if (tape.Recording() || tape.Replaying()) Restart();
            else AdsUtility::ShowInterstitial("reset", [this] { Restart(); });
        };
    }
    if (keyPilot && run->autopilot) {
        run->autopilot->drivesCar = false;
        auto* pilot = run->car->AddComponent<KeyPilot>();
        pilot->autopilot = run->autopilot;
        pilot->car = run->controller;
    }

    // A screenshot shows the first intro shot, unless a driver was asked for: then the
    // chase camera after the given frames.
    const bool introView = o.intro || (o.picture && !o.sandbox && !o.autopilot && !tape.Replaying());
    if (introView && !data->introShots.empty()) {
        const IntroShot& s = data->introShots.front();
        SceneObject* cam = e.CreateObject("IntroCamera");
        cam->GetTransform().SetPosition(s.position);
        cam->GetTransform().SetRotation(Math::LookRotation(s.lookAt - s.position));
        auto* c = cam->AddComponent<Camera>();
        c->farClipPlane = 2500.0f;
        cam->AddComponent<AudioListener>();
    } else if (window) {
        chase = run->AddChaseCamera();
    }
    // A timing run stops after its frames, wherever the car is: that is no failed run.
    deciding = o.autopilot && o.headless && !o.timing;
    // A recorded or replayed run is one drive: it ends at the finish.
    oneDrive = tape.Recording() || tape.Replaying();
    return true;
}

void PlainDrive::TraceLine() {
    // Each second of game time, whatever the frame rate.
    while (nextTrace <= run->Elapsed()) nextTrace += 1.0;
    RigidBody* b = run->car->GetComponent<RigidBody>();
    Vec3 p = b->Position();
    // The surface under each wheel (front left, front right, rear left, rear right) as the
    // ground-material table names it; "-" in the air.
    std::string ground;
    for (const auto& w : run->controller->allWheelColliders) {
        const Velk_WheelCollider* wc = w.Get();
        const std::string name = wc && wc->isGrounded ? wc->GroundName() : "";
        ground += " " + (name.empty() ? std::string(wc && wc->isGrounded ? "?" : "-") : name);
    }
    std::printf("t %6.2f pos %7.1f %6.1f %7.1f speed %5.1f line %3.0f%% seg %d follow %d grounded %d ground%s\n",
                run->Elapsed(), p.x, p.y, p.z, Math::Magnitude(b->Velocity()) * 3.6f, run->Progress() * 100.0f,
                run->autopilot ? run->autopilot->CurrentSegment() : -1, run->controller->isFollowingPath ? 1 : 0,
                run->controller->isGrounded ? 1 : 0, ground.c_str());
}

void PlainDrive::AfterFrame(long) {
    if (o.trace && run->Elapsed() >= nextTrace) TraceLine();
    const LevelRunState was = run->State();
    LevelRunState st = run->Update();
    if (was == LevelRunState::Driving && st != LevelRunState::Driving)
        GameServices::LevelFinished(SaveLevel(), st == LevelRunState::Finished);
    if (play) play->Update(st);
    if (st == LevelRunState::Driving) endedAt = -1.0;
    if (tape.LiveQuit()) engine->RequestQuit();
    // The finish celebration, where someone watches: confetti and the win shot.
    if (window && was == LevelRunState::Driving && st == LevelRunState::Finished) run->PlayFinishCelebration();
    // A watched autopilot run stays three seconds for the win shot before it ends; a
    // recorded or replayed drive ends at the finish.
    const double now = engine->GetTime().time;
    const bool watchedFinish = window && o.autopilot && !oneDrive && st == LevelRunState::Finished;
    if (watchedFinish && endedAt < 0.0) endedAt = now;
    const bool over = st != LevelRunState::Driving && (!watchedFinish || now - endedAt > 3.0);
    if (over && (deciding || o.autopilot)) engine->RequestQuit();
    if (st == LevelRunState::Finished && oneDrive) {
        std::printf("Finished in %.2f s\n", run->FinishTime());
        engine->RequestQuit();
    } else if (st != LevelRunState::Driving && keysDrive && !o.autopilot) {
        if (endedAt < 0.0) {
            endedAt = now;
            if (st == LevelRunState::Finished) std::printf("Finished in %.2f s\n", run->FinishTime());
            else std::printf("The car %s: back to the start\n", LevelRunStateName(st));
            std::fflush(stdout);
        } else if (play && play->HoldsFinish()) {
            // The result screen's buttons restart.
        } else if (now - endedAt > (st == LevelRunState::Finished ? 3.0 : 1.5) && !waitingForAd) {
            // After a wreck the interstitial comes first ("wasted"); the start platform after it.
            if (st == LevelRunState::Finished || oneDrive) {
                endedAt = -1.0;
                Restart();
            } else {
                waitingForAd = true;
                AdsUtility::ShowInterstitial("wasted", [this] {
                    waitingForAd = false;
                    endedAt = -1.0;
                    Restart();
                });
            }
        }
    }
}

int PlainDrive::Finish(long frames, double headlessWall, bool saved, int status) {
    int rc = status;
    const LevelRunState st = run->State();
    if (tape.Recording() || tape.Replaying()) {
        // What the run came to, exactly: floats as JSON numbers read back to the same bits.
        RigidBody* body = run->car->GetComponent<RigidBody>();
        const Vec3 p = body ? body->Position() : run->car->GetTransform().Position();
        const Quat q = body ? body->Rotation() : run->car->GetTransform().Rotation();
        nlohmann::json end = {{"frames", frames},
                              {"time", run->Elapsed()},
                              {"state", LevelRunStateName(st)},
                              {"finishTime", run->FinishTime()},
                              {"position", {double(p.x), double(p.y), double(p.z)}},
                              {"rotation", {double(q.w), double(q.x), double(q.y), double(q.z)}}};
        std::printf("Run end: %s\n", end.dump().c_str());
        // Stopped by --frames, Esc, a closed window or a signal before the record ran out.
        const bool stoppedEarly = !tape.ReplayDone() && st != LevelRunState::Finished;
        if (int trc = tape.Finish(end, stoppedEarly)) rc = trc;
    }
    if (o.autopilot) {
        if (st == LevelRunState::Finished) {
            std::printf("Track %d \"%s\" finished in %.2f s (par %.0f s)\n", o.level, data->name.c_str(), run->FinishTime(),
                        data->parTime);
        } else {
            std::printf("Track %d \"%s\": the car %s after %.2f s at %.0f%% of the line\n", o.level, data->name.c_str(),
                        st == LevelRunState::Driving ? "was still driving" : LevelRunStateName(st), run->Elapsed(),
                        run->Progress() * 100.0f);
            if (deciding) rc = 1;
        }
        if (o.headless && headlessWall > 0.0)
            std::printf("Simulated %.2f s in %.4f s: %.0fx real time\n", engine->GetTime().time, headlessWall,
                        engine->GetTime().time / headlessWall);
    }
    // Headless runs are scripts and tests: one whose progress was not stored fails.
    if (!saved && o.headless && rc == 0) rc = 3;
    return rc;
}

}  // namespace vantor
