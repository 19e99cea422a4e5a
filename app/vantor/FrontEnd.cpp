/*
 * Runs the front end as two scenes, home and track, that take turns in one engine. RunFrontEnd
 * opens the display and the store, registers FrontEndApp's two build methods under the scene
 * indices and loads the home scene; later changes go through the loading overlay, which is given
 * the index of the next scene. After each frame a callback notes when the home menu first becomes
 * usable and moves a scripted visit on by at most one step. The scene builders hold a reference to
 * the app object, so it has to outlive the loop.
 */
#include "app/vantor/FrontEnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/vantor/Boot.h"
#include "content/builders/frontend/HomeScene.h"
#include "content/builders/frontend/SessionTutorial.h"
#include "content/builders/frontend/FrontEndTrack.h"
#include "content/builders/LevelBuilder.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"
#include "game/character/TPSConfig.h"
#include "game/vehicle/Velk_CarController.h"
#include "content/builders/LevelRun.h"
#include "content/builders/ui/PlayScreens.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/audio/SoundBank.h"
#include "game/core/SceneIndex.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/FrontEndServices.h"
#include "game/services/RemoteConfigControl.h"
#include "game/frontend/GarageCameraController.h"
#include "game/frontend/GarageController.h"
#include "game/frontend/GarageUIController.h"
#include "game/frontend/HomeSceneController.h"
#include "game/frontend/LoadingUIController.h"
#include "game/frontend/MapUIController.h"
#include "game/services/ShopAndPopups.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/DebugUIController.h"
#include "game/ui/UITutorialController.h"

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;

// The state both scene builders share. At most one of home and track is filled, because each
// builder clears the other's handles before it builds; scene tells which was built last.
struct FrontEndApp {
    FrontEndApp(const AppOptions& options, Engine& e) : o(options), engine(e) {}
    const AppOptions& o;
    Engine& engine;
    // The level list, read when the map or a track first needs it.
    std::shared_ptr<const TrackDataManager> tracks;
    // Reads the folder on the first call and hands out the same list afterwards, so the map and
    // the track agree on the levels. Load errors are only logged, and the list that came back is
    // used.
    std::shared_ptr<const TrackDataManager> Tracks() {
        if (!tracks) {
            std::vector<std::string> errors;
            tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors));
            for (const auto& e : errors) Log::Warn(e);
        }
        return tracks;
    }
    HomeScene home;
    FrontEndTrack track;
    int scene = -1;
    Clock::time_point start = Clock::now();
    bool homeInteractiveSeen = false;

    // Scripted visits for pictures: the steps after the home menu is up.
    std::string visit;
    // The next step Visit will take; 0 waits for the home menu.
    int step = 0;
    // Visit does nothing before this frame index; -1 means no wait.
    long waitUntil = -1;
    bool shotReady = false;

    bool OverlayBusy() const {
        LoadingUIController* l = LoadingUIController::IsInstanceExisting() ? LoadingUIController::Instance() : nullptr;
        return l && l->IsRunning();
    }
    // The menu can be active while the loading screen still covers it, so the overlay must have
    // finished as well.
    bool HomeInteractive() const {
        return scene == SceneIndex::garageSceneIndex && home.menu && home.menu->IsActive() && !OverlayBusy();
    }

    void BuildHome(Engine& e) {
        scene = SceneIndex::garageSceneIndex;
        // Drops the handles into the track scene, so that nothing here reaches for objects of a
        // scene that was left.
        track = FrontEndTrack{};
        HomeSceneOptions ho;
        ho.music = !o.headless;
        // Handed over as a function, so the level list is not read merely because the home scene
        // is built.
        ho.tracks = [this] { return Tracks(); };
        // The map's and the garage's pictures, made on the first run and kept with the save.
        if (KeyValueStore* store = KeyValueStore::Current()) ho.picturesDir = store->Path().parent_path() / "pictures";
        ho.loadTrackScene = [] {
            if (LoadingUIController* l = LoadingUIController::Instance())
                l->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
        };
        const float hold = o.startupHold;
        // A hold of 0 skips the start-up loading screen altogether.
        if (hold > 0.0f) ho.playStartLoading = [hold](AudioSource* music) {
            LoadingUIController* l = LoadingUIController::Instance();
            if (!l) return;
            // Set before the transition starts, so that an index the loading screen hands back
            // lands where the track's selection is kept.
            l->setSelectedLevelIndex = [](int i) { LevelSelection::selectedLevelIndex = i; };
            l->PlayStartLoadingWithSceneTransition(hold, SceneIndex::trackSceneIndex, music);
        };
        home = BuildHomeScene(e, ho);
    }

    void BuildTrack(Engine& e) {
        scene = SceneIndex::trackSceneIndex;
        home = HomeScene{};
        FrontEndTrackOptions to;
        to.sound = !o.headless;
        // The session plays a new music variant at every load, fading in.
        if (!o.headless)
            to.onSession = [&e](Vantor& session) {
                AudioSource* music = Boot::CreateMusicSource(e);
                session.musicSource = music;
                session.musicVolume = music->volume;
            };
        std::string error;
        // A failed build must not strand the player in an empty scene: the partly filled track is
        // dropped, the selection goes back to 0 and the home scene is loaded again.
        if (!BuildFrontEndTrack(e, Tracks(), to, track, error)) {
            Log::Warn("vantor: the track cannot be played (" + error + "); back to the home scene");
            track = FrontEndTrack{};
            LevelSelection::selectedLevelIndex = 0;
            GoHomeBehindLoading();
        }
    }

    // One frame of a scripted visit: open the screen, then let it settle for the picture.
    void Visit(long frame) {
        // Called after each frame: step tells what has been done, waitUntil holds back the next
        // action and shotReady ends the script. With settle(60) at frame 200, frames 201 to 259
        // return at the wait check and frame 260 goes on.
        if (visit.empty() || shotReady) return;
        if (waitUntil >= 0 && frame < waitUntil) return;
        auto settle = [&](long frames) { waitUntil = frame + frames; };
        if (step == 0) {
            if (!HomeInteractive()) return;
            // Raised before the visit's name is looked at, so whichever return is taken below, the
            // first screen is opened only once.
            ++step;
            if (visit.rfind("tutorial", 0) == 0) {
                // Set, like the level index, before the transition begins, so that the track's
                // build finds both in place.
                RemoteConfigControl::tutorialEnabled = true;
                LevelSelection::selectedLevelIndex = 0;
                if (LoadingUIController* l = LoadingUIController::Instance())
                    l->PlayLoadingSceneTransition(SceneIndex::trackSceneIndex, "load_track");
                settle(150);
                return;
            }
            if (visit == "home") return settle(60);
            if (visit == "garage" || visit == "garage-locked" || visit == "unlock") {
                home.menu->EnterGarage();
                if (visit == "garage-locked") {
                    // Shows the first car that has a cash price and is not owned; if there is
                    // none, the garage stays as it opened.
                    const auto& cars = ArchiveAssetCollection::Instance().cars;
                    for (size_t i = 0; i < cars.size(); ++i)
                        if (std::find(UserData::current->carData.carIds.begin(), UserData::current->carData.carIds.end(), cars[i].id) ==
                            UserData::current->carData.carIds.end() && cars[i].priceCash > 0) {
                            home.garageUI->CarFrameShown(int(i));
                            break;
                        }
                }
                return settle(110);
            }
            if (visit == "map") {
                home.menu->Play();
                return settle(100);
            }
            // The prefix takes in shop-cash and shop-diamond too; their click follows in step 1,
            // once the shop has settled.
            if (visit.rfind("shop", 0) == 0) {
                ShopUIController::ShowActive();
                return settle(50);
            }
            if (visit == "cash-reward") {
                // Short of cash for a locked car in the garage.
                home.menu->EnterGarage();
                // The car must be unowned and cost more than the player has, or Unlock would not
                // find the cash short. With 500 in hand, an unowned car at 400 is passed over and
                // one at 900 is taken.
                const auto& cars = ArchiveAssetCollection::Instance().cars;
                for (size_t i = 0; i < cars.size(); ++i)
                    if (cars[i].priceCash > UserData::current->cash &&
                        std::find(UserData::current->carData.carIds.begin(), UserData::current->carData.carIds.end(), cars[i].id) ==
                            UserData::current->carData.carIds.end()) {
                        home.garageUI->CarFrameShown(int(i));
                        home.garageUI->Unlock(0);
                        break;
                    }
                return settle(90);
            }
            // Customize, paint, decals and wheels are left. The last three wait only 45 frames
            // because they open a further panel next.
            home.menu->EnterCustomize();
            return settle(visit == "customize" ? 90 : 45);
        }
        if (step == 1 && visit.rfind("tutorial", 0) == 0) {
            // The 150 frames are only a minimum: this is asked again every frame until the track
            // is up, the overlay is gone and the tutorial stands at its step 1.
            if (scene != SceneIndex::trackSceneIndex || OverlayBusy() || !track.tutorial || track.tutorial->CurrentStep() != 1) return;
            ++step;
            return settle(60);
        }
        if (step == 1 && visit == "unlock") {
            // The fly-through round a newly bought car, in its first shot's glow.
            ++step;
            // A negative index, should the car not be found, is turned into the first car below.
            const int index = ArchiveAssetCollection::Instance().GetCarIndex("car_6");
            // Added to the loaded save data before Unlock, which needs the money there.
            if (UserData::current) UserData::current->cash += 3000;
            home.garageUI->CarFrameShown(std::max(0, index));
            home.garageUI->Unlock(0);
            return settle(75);
        }
        if (step == 1 && (visit == "shop-cash" || visit == "shop-diamond")) {
            ++step;
            if (home.shop) visit == "shop-cash" ? home.shop->ClickCash() : home.shop->ClickDiamond();
            return settle(40);
        }
        // Visits with no further screen, such as home, garage, map and shop, are ready as soon as
        // their first wait is over. Paint, decals and wheels open their panel, wait 70 frames and
        // become ready through the last line of this method.
        if (step == 1) {
            ++step;
            if (visit == "paint") home.customize->OpenCustomizeColor();
            else if (visit == "decals") home.customize->OpenCustomizeDecal();
            else if (visit == "wheels") home.customize->OpenCustomizeRim();
            else { shotReady = true; return; }
            return settle(70);
        }
        // tutorial-1 has its picture at this point and falls through to the end; only tutorial-3
        // goes on to the car.
        if (step == 2 && (visit == "tutorial-2" || visit == "tutorial-3")) {
            ++step;
            if (track.tutorial) track.tutorial->OnTutorialButtonSelectCharacterClicked();
            return settle(70);
        }
        if (step == 3 && visit == "tutorial-3") {
            // Into the car in reach (the bot's way), then the driving step.
            if (Vantor* session = track.session; session && session->state == SessionState::OnFoot) {
                // With no car in reach the nearest one is passed straight to the session, so the
                // script does not have to walk the character there.
                if (!session->CarInReach()) {
                    if (Velk_CarController* car = session->NearestCar(session->currentTPSController->Owner().GetTransform().Position()))
                        session->OnInteractorEnterCar(car);
                } else {
                    session->EnterCarInReach();
                }
            }
            if (track.tutorial) track.tutorial->OnTutorialButtonEnterCarClicked();
            ++step;
            return settle(300);
        }
        shotReady = true;
    }
};

// The names frontEndScreen may hold. Visit compares strings and would take an unknown one for a
// customize screen, so RunFrontEnd checks this list first.
const char* const kVisits[] = {"home",      "garage",     "garage-locked", "unlock",       "customize",  "paint",
                               "decals",    "wheels",     "map",           "shop",         "shop-cash",  "shop-diamond",
                               "cash-reward", "tutorial-1", "tutorial-2",  "tutorial-3"};

}  // namespace

// Returns 1 when the display, the start or the screenshot fails, 2 for an unknown screen name and
// 3 when the last save did not reach the disk and nothing else had failed.
int RunFrontEnd(const AppOptions& o) {
    if (!o.frontEndScreen.empty() && std::find(std::begin(kVisits), std::end(kVisits), o.frontEndScreen) == std::end(kVisits)) {
        std::fprintf(stderr, "vantor: there is no front-end screen %s\n", o.frontEndScreen.c_str());
        return 2;
    }
    const Clock::time_point t0 = Clock::now();
    auto since = [t0] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    std::string error;
    Display display;
    if (!Boot::OpenDisplay(o, "Vantor", display, &error)) {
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
    const double displayMs = since();
    auto* physics = engine.AddSystem<PhysicsWorld>();
    physics->SetGravity(Vec3(0, -9.8f, 0));
    // The overload without options: the default render quality, and a renderer even for a headless
    // run.
    Renderer* renderer = Boot::AddRenderer(engine, display);
    UISystem& ui = UISystem::Ensure(engine);
    // With no window to take the size from, each side falls back by itself: a width of 800 alone
    // gives 800 by 720.
    if (!window) ui.SetScreenSize(o.windowWidth > 0 ? o.windowWidth : 1280, o.windowHeight > 0 ? o.windowHeight : 720);

    FrontEndApp app(o, engine);
    DebugUIController::openAtStart = o.debugPanel;
    app.visit = o.frontEndScreen;
    // Boot::Start has already loaded a bare scene under this index; the home builder now takes its
    // place, and the load below runs it.
    engine.RegisterScene(SceneIndex::garageSceneIndex, [&app](Engine& e) { app.BuildHome(e); });
    engine.RegisterScene(SceneIndex::trackSceneIndex, [&app](Engine& e) { app.BuildTrack(e); });
    engine.LoadSceneNow(SceneIndex::garageSceneIndex);
    const double sceneMs = since();
    // Counts from the entry of RunFrontEnd rather than from the app's construction, so the printed
    // time includes the window and the store.
    app.start = t0;

    const bool shot = !o.screenshot.empty();
    long frame = 0;
    // Both loops call this once per frame with the 0-based index.
    auto after = [&](long f) {
        frame = f;
        // The sound effects are made behind the start-up loading screen, on its second frame.
        if (f == 1 && !o.headless) SoundBank::Instance();
        // Latched, so the time is that of the first usable frame and is printed once.
        if (!app.homeInteractiveSeen && app.HomeInteractive()) {
            app.homeInteractiveSeen = true;
            if (o.untilHome) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - app.start).count();
                std::printf("home menu interactive after %.0f ms (%ld frames, start-up hold %.1f s; window and store %.0f ms, "
                            "home scene built at %.0f ms)\n",
                            ms, f + 1, double(o.startupHold), displayMs, sceneMs);
                std::fflush(stdout);
                engine.RequestQuit();
            }
        }
        app.Visit(f);
    };
    int rc = 0;
    bool requested = false;
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = o.frames;
        lo.shouldStop = Boot::StopRequested;
        if (shot) {
            lo.fixedFrameTime = 1.0f / 60.0f;
            // The limit ends a picture run whose visit never becomes ready.
            lo.maxFrames = o.frames >= 0 ? o.frames : 20000;
            lo.beforeFrame = [&](long f) {
                // A set frame number wins, then the visit's own readiness, then the last frame:
                // with 120 frames the picture is asked for before index 119. A negative count
                // gives max(1, -1), the first frame.
                const bool ready = o.screenshotFrame > 0 ? f + 1 == o.screenshotFrame
                                                         : (app.visit.empty() ? f + 1 == std::max<long>(1, o.frames) : app.shotReady);
                if (ready && !requested) {
                    // shotReady stays true once set, so without this flag every later frame would
                    // ask for the picture again.
                    requested = true;
                    renderer->RequestScreenshot(o.screenshot);
                }
            };
            lo.afterFrame = [&](long f) {
                after(f);
                // Quits only when the picture is no longer pending; leaving right after the
                // request could lose it.
                if (requested && !renderer->ScreenshotPending()) engine.RequestQuit();
            };
        } else {
            lo.afterFrame = after;
        }
        RunMainLoop(engine, *window, lo);
        if (shot && !renderer->LastScreenshotWritten()) {
            std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
            rc = 1;
        }
    } else {
        long n = 0;
        // The same ends as in a window: a quit, a stop signal or the frame limit, where a negative
        // limit means none.
        while (!engine.QuitRequested() && !Boot::StopRequested() && (o.frames < 0 || n < o.frames)) {
            engine.Frame(ec.fixedFrameTime);
            // Runs before the callback, and in this function only in the headless loop.
            Boot::AfterFrame(engine, o);
            after(n);
            ++n;
        }
    }
    // A run whose progress was not stored did not do what it was asked.
    if (!Boot::Shutdown(engine) && rc == 0) rc = 3;
    return rc;
}

}  // namespace vantor
