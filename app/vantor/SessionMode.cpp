#include "app/vantor/SessionMode.h"
#include "engine/core/StartupClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/vantor/Boot.h"
#include "content/builders/LevelBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/SoundBank.h"
#include "game/core/UserData.h"
#include "game/session/SessionBot.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "game/ui/DebugUIController.h"
#include "game/ui/TrackUIControllers.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/character/TPSConfig.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

bool UsesSession(const AppOptions& o) {
    if (o.autoplay) return true;
    // A named car (--car) is a plain drive of that one car.
    return o.level > 0 && !o.autopilot && !o.sandbox && !o.intro && !o.trace && o.record.empty() && o.replay.empty() &&
           o.benchFrames == 0 && o.screenshot.empty() && o.car.empty();
}

int RunSessionMode(const AppOptions& options) {
    AppOptions o = options;
    auto tracks = std::make_shared<TrackDataManager>(TrackDataManager::OpenFolder(TrackDataManager::DefaultFolder()));
    // No track asked for: the save's newest one, once the save is read.
    const LevelData* data = o.level > 0 ? tracks->Track(o.level) : nullptr;
    if (o.level > 0 && !data) {
        const bool bad = tracks->rejected.count(o.level) > 0;
        std::fprintf(stderr, "vantor: track %d cannot be played: %s\n", o.level, tracks->Problem(o.level).c_str());
        return bad ? 1 : 2;
    }
    std::string error;
    // Until the first frame is drawn the sounds are made only on a processor the start does
    // not want: the level and the frame need both (a sound asked for meanwhile is made on the
    // spot, as ever).
    if (!o.headless) SoundBank::Instance().SetYieldFully(true);
    // Before the engine, so the engine (and the renderer's GL objects) goes first.
    Display display;
    EngineConfig ec;
    Engine engine(ec);
    if (!Boot::Start(engine, o, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    if (!data) {
        const int newest = UserData::current ? UserData::current->level : 1;
        for (int n = std::clamp(newest, 1, std::max(1, tracks->Count())); n >= 1 && !data; --n)
            if ((data = tracks->Track(n))) o.level = n;
        if (!data) {
            std::fprintf(stderr, "vantor: no track can be played\n");
            Boot::Shutdown(engine);
            return 1;
        }
    }
    // The session plays the variants, one per level load.
    AudioSource* music = o.headless ? nullptr : Boot::CreateMusicSource(engine);
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    // In a window the level is built first and the window opened after: the GL driver is
    // loaded in the background meanwhile (StartDriverPreload), so the two overlap.
    Renderer* renderer = o.headless ? Boot::AddRenderer(engine, display) : Boot::AddRendererBeforeDisplay(engine, o);
    ApplyLevelLook(*renderer, *data);
    if (o.headless) UISystem::Ensure(engine).SetScreenSize(1280, 720);

    DebugUIController::openAtStart = o.debugPanel;
    TrackSceneOptions so;
    so.levelIndex = o.level - 1;
    so.autoplay = o.autoplay;
    so.playToLose = o.lose;
    so.frontEnd = true;
    TrackScene scene;
    if (!BuildTrackScene(engine, tracks, so, scene, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }
    Vantor* session = scene.session;
    if (music) {
        session->musicSource = music;
        session->musicVolume = music->volume;
    }
    // No home scene in this mode: home quits behind the dark screen, with the save written on
    // the way out.
    Ref<LoadingUIController> loading = session->loading;
    session->onBackHome = [&engine, loading] {
        if (LoadingUIController* l = loading.Get()) {
            if (!l->IsRunning()) l->PlayLoadingLevelTransition([&engine] { engine.RequestQuit(); }, "load_garage");
        } else {
            engine.RequestQuit();
        }
    };
    session->onLevelLoaded = [&engine, renderer, &tracks](int index) {
        if (const LevelData* d = tracks->ForLevelIndex(index)) {
            ApplyLevelLook(*renderer, *d);
            (void)engine;
        }
    };
    const SessionState initialState = session->state;
    if (!o.headless) {
        // What the first frame would start with (the level among it), before the window.
        engine.StartPendingComponents();
        if (!Boot::OpenDisplay(o, "Vantor - " + data->name, display, &error)) {
            std::fprintf(stderr, "vantor: %s\n", error.c_str());
            Boot::Shutdown(engine);
            return 1;
        }
        Boot::AttachDisplay(*renderer, display);
    }
    Window* window = display.window.get();
    const std::shared_ptr<UserData> save = UserData::current;
    const int cashBefore = save ? save->cash : 0, diamondBefore = save ? save->diamond : 0, levelBefore = save ? save->level : 1;

    int rc = 0;
    bool reported = false;
    // The bot's run ends on the result: the win (0) or the fail screen (1). A watched run
    // stays on the result screen for its buttons.
    SessionState lastState = initialState;
    const bool traceStates = std::getenv("VANTOR_SESSION_TRACE") != nullptr;
    auto after = [&](long frame) {
        if (frame == 0) SoundBank::Instance().SetYieldFully(false);
        if (o.startupTime && frame == 0) {
            MarkStartupStep("frame submitted");
            if (renderer) renderer->Finish();
            std::printf("First frame drawn %.0f ms after launch\n", SecondsSinceProcessStart() * 1000.0);
            std::printf("  (ms after launch: %s)\n", StartupSteps().c_str());
            std::fflush(stdout);
        }
        if (traceStates && session->state != lastState) {
            std::printf("frame %ld: %s -> %s\n", frame, SessionStateName(lastState), SessionStateName(session->state));
            std::fflush(stdout);
        }
        lastState = session->state;
        if (traceStates && frame % 60 == 0 && session->currentTPSController) {
            const Vec3 p = session->currentTPSController->Owner().GetTransform().Position();
            Velk_CarController* car = session->NearestCar(p);
            const Vec3 c = car ? car->GetTransform().Position() : Vec3(0.0f);
            const Vec2 stick = session->ui.tps && session->ui.tps->joyStick ? session->ui.tps->joyStick->Direction() : Vec2(0.0f);
            std::printf("  at %.1f %.1f %.1f, car at %.1f %.1f %.1f, stick %.2f %.2f\n", p.x, p.y, p.z, c.x, c.y, c.z, stick.x, stick.y);
        }
        if (!o.autoplay || reported) return;
        if (session->state == SessionState::Won && session->ui.complete && session->ui.complete->IsActive()) {
            reported = true;
            std::printf("Track %d \"%s\" won in %.2f s\n", o.level, data->name.c_str(), session->lastWinTime);
            if (save)
                std::printf("Rewards: cash %d -> %d, diamond %d -> %d, level %d -> %d\n", cashBefore, save->cash, diamondBefore,
                            save->diamond, levelBefore, save->level);
            std::fflush(stdout);
            engine.RequestQuit();
        } else if (session->state == SessionState::Failed) {
            reported = true;
            std::printf("Track %d \"%s\" failed: no character and no respawn left\n", o.level, data->name.c_str());
            std::fflush(stdout);
            rc = 1;
            engine.RequestQuit();
        }
    };
    long limit = o.frames;
    if (o.autoplay && limit < 0) limit = static_cast<long>((data->parTime * 3.0f + 400.0f) * 60.0f);
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = limit;
        lo.afterFrame = after;
        // A picture of the session (with --autoplay, after the given frames).
        const long shotFrame = o.screenshotFrame > 0 ? o.screenshotFrame : limit;
        if (!o.screenshot.empty()) {
            lo.fixedFrameTime = 1.0f / 60.0f;
            lo.beforeFrame = [&](long f) {
                if (f + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
            };
        }
        lo.shouldStop = [] { return Boot::StopRequested(); };
        RunMainLoop(engine, *window, lo);
        if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        long frame = 0;
        while (!engine.QuitRequested() && !Boot::StopRequested() && (limit < 0 || frame < limit)) {
            engine.Frame(ec.fixedFrameTime);
            after(frame);
            ++frame;
        }
    }
    if (o.autoplay && !reported) {
        std::printf("Track %d \"%s\": the bot neither won nor failed (%s)\n", o.level, data->name.c_str(),
                    SessionStateName(session->state));
        std::fflush(stdout);
        rc = 1;
    }
    if (traceStates) {
        std::printf("interstitials asked:");
        for (const auto& p : session->interstitialsAsked) std::printf(" %s", p.c_str());
        std::printf("; closed by the bot: %d\n", scene.bot ? scene.bot->adsClosed : 0);
    }
    Boot::Shutdown(engine);
    return rc;
}

}  // namespace vantor
