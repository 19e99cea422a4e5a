/*
 * Shows the interface's screens one at a time in a window, over track 1 with a car driving on it,
 * for looking at them or saving a picture of one. RunUIGallery checks the options, starts the
 * engine, builds the drive and the chase camera, then hands the first screen to a Gallery. From
 * then on a ticker component calls Gallery::Frame once per engine frame. Buttons and the page keys
 * only note the wanted screen in pending; Frame performs the switch, and also fires the delayed
 * checkpoint notice and ad.
 */
#include "app/vantor/UIGallery.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/vantor/Boot.h"
#include "content/builders/LevelRun.h"
#include "content/builders/ui/ShopScreens.h"
#include "content/builders/ui/TrackScreens.h"
#include "engine/services/Services.h"
#include "game/services/ShopAndPopups.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/CameraTarget.h"
#include "game/cameras/VelkCamera.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UISystem.h"
#include "game/audio/AudioMaster.h"
#include "game/character/TPSInput.h"
#include "game/frontend/LoadingUIController.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/SettingsUIController.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {

// One entry of the gallery: the name given to --screen, and the length of a screenshot run for it.
struct GalleryScreen {
    const char* name;
    int frames;  // frames to run before the picture (animations settle)
};

// The order here is the paging order. Each name must match a branch of Gallery::Show exactly,
// because a name without one would show nothing but the drive.
const GalleryScreen kScreens[] = {
    {"hud", 200},     {"onfoot", 60},  {"carousel", 60},  {"pause", 30},         {"wasted", 90},   {"fail", 90},
    {"complete", 240}, {"complete-last-chance", 240}, {"intro", 30}, {"fade", 42}, {"loading", 150}, {"settings", 60},
    {"shop", 40}, {"shop-cash", 60}, {"shop-diamond", 60}, {"cash-reward", 30}, {"rating", 30}, {"interstitial", 200},
};

// Gives -1 for an unknown name. RunUIGallery turns that into an error, while in pending the same
// value means that no switch is wanted.
int IndexOf(const std::string& name) {
    for (size_t i = 0; i < std::size(kScreens); ++i)
        if (name == kScreens[i].name) return int(i);
    return -1;
}

// Owns the built screens and decides which is visible. The button callbacks and the ticker keep
// its address, so it must stay in place while frames run.
class Gallery {
public:
    Gallery(Engine& e, LevelRun& run) : engine(e), run(run) {
        screens = BuildTrackScreens(engine, {"Mia", "Leo", "Zoe", "Max"}, "TRACK 1  ·  " + run.data.name);
        settings = BuildSettingsScreen(engine);
        loading = BuildLoadingOverlay(engine);
        shop = BuildShopScreens(engine);
        input = engine.CreateObject("OnFootInput")->AddComponent<TPSInput>();
        AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.8f);
        AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, 0.65f);
        CarInteractorLink link;
        link.exitCarSpeedThreshold = 75.0f;
        screens.velk->SetVelkCarController(run.controller, link);
        // No character walks in the gallery, so the on-foot controls get a null controller and an
        // input component of their own.
        screens.tps->SetTPSController(nullptr, input, CarInteractorLink{});
        // Buttons of the gallery's screens go to the next screen, so every one can be tried.
        auto next = [this] { pending = (current + 1) % int(std::size(kScreens)); };
        // Callbacks set pending instead of calling Show, so a screen is not hidden from inside its
        // own button's handler.
        screens.play->OnPause = [this] { pending = IndexOf("pause"); };
        screens.play->OnReplay = [this] { screens.play->ShowCheckPointNotification(); };
        screens.pause->OnContinue = [this] { pending = IndexOf("hud"); };
        screens.pause->OnBackHome = next;
        screens.fail->OnReplay = screens.fail->OnBackHome = next;
        screens.complete->OnReplay = screens.complete->OnNextLevel = screens.complete->OnBackHome = next;
        screens.complete->OnNextCharacter = next;
        screens.intro->OnSkip = next;
        // The chosen character's index is ignored: any choice leads to the on-foot screen.
        screens.scr->OnChoose = [this](int) { pending = IndexOf("onfoot"); };
        screens.scr->OnBackHome = next;
    }

    // Brings back a common starting point before each screen. Time scale returns to 1 in case the
    // screen being left had changed it, and a waiting ad is cancelled so that it can't open over
    // another screen.
    void HideAll() {
        Time::SetTimeScale(1.0f);
        for (BaseUIController* c : std::initializer_list<BaseUIController*>{
                 screens.play, screens.pause, screens.wasted, screens.fail, screens.complete, screens.intro, screens.velk,
                 screens.tps, screens.scr, settings})
            if (c && c->IsActive()) c->SetActive(false);
        if (loading && loading->canvasGroup) loading->canvasGroup->Owner().SetActive(false);
        shop.shop->shown = false;
        shop.cashPopup->shown = false;
        shop.rate->shown = false;
        shop.panelRoot->SetActive(false);  // the home scene's; shown with the shop and popups
        adAt = -1;
    }

    // Needs an index inside kScreens, which it doesn't check. HideAll has to come first, since it
    // would otherwise switch off what the branches below turn on.
    void Show(int index) {
        current = index;
        HideAll();
        const std::string name = kScreens[index].name;
        if (name == "hud") {
            screens.play->Show();
            screens.play->SetResetRemainingCount(3);
            screens.velk->ResetInput();
            screens.velk->Show();
            screens.velk->PressGas(true);
            // With 200 frames for the HUD this is 180 frames from now, so the notice has been up
            // for about 20 frames when the picture is taken.
            checkpointAt = engine.GetTime().frameCount + kScreens[index].frames - 20;
        } else if (name == "onfoot") {
            screens.play->Show();
            screens.play->SetResetRemainingCount(2);
            screens.play->SetBackButtonEnabled(false);
            screens.tps->Show();
            screens.tps->ActiveEnterCar(true);
        } else if (name == "carousel") {
            screens.scr->SetIndex(1, 4);
            screens.scr->Show();
        } else if (name == "pause") {
            screens.pause->Show();
        } else if (name == "wasted") {
            screens.wasted->Show();
        } else if (name == "fail") {
            screens.fail->Show();
        } else if (name == "complete" || name == "complete-last-chance") {
            // One branch serves both names: "complete" gives last = false and a second reward
            // value of 3, "complete-last-chance" gives true and 0.
            bool last = name != "complete";
            screens.complete->SetLastChance(last);
            screens.complete->Show();
            screens.complete->SetReward(400, last ? 0 : 3);
        } else if (name == "intro") {
            screens.intro->Show();
        } else if (name == "fade") {
            // The three durations add up to 1.0 s. The table's 42 frames at 1/60 s are 0.7 s, so
            // the picture is taken while the fade is still running.
            screens.transition->SetDurations(0.2f, 0.6f, 0.2f);
            screens.transition->PlayFade();
        } else if (name == "loading") {
            loading->PlayStartLoading(6.0f, nullptr);
        } else if (name == "settings") {
            settings->Show();
        } else if (name == "shop" || name == "shop-cash" || name == "shop-diamond") {
            // HideAll switched this root off, so it must be on again before the shop can be seen.
            // The two longer names then click on from the open shop.
            shop.panelRoot->SetActive(true);
            shop.shop->Show();
            if (name == "shop-cash") shop.shop->ClickCash();
            if (name == "shop-diamond") shop.shop->ClickDiamond();
        } else if (name == "cash-reward") {
            shop.panelRoot->SetActive(true);
            shop.cashPopup->Show();
        } else if (name == "rating") {
            shop.rate->Show();
            shop.rate->SelectStar(4);
        } else if (name == "interstitial") {
            // The HUD, then a house interstitial over it once the ad manager has one loaded.
            screens.play->Show();
            screens.velk->ResetInput();
            screens.velk->Show();
            screens.velk->PressGas(true);
            // The earliest frame for the ad, not a fixed one: Frame keeps trying from here on. In
            // a 200 frame picture run that leaves about 80 frames for it to load and appear.
            adAt = engine.GetTime().frameCount + 120;
        }
    }

    // Keys are read before pending is handled, so a page key replaces a button's request from
    // earlier and takes effect in the same frame.
    void Frame() {
        if (Input::GetKeyDown(Key::PageDown)) pending = (current + 1) % int(std::size(kScreens));
        // Adding the count before the remainder keeps the value from going negative: from screen 0
        // of 18, (0 + 18 - 1) % 18 is 17, the last one.
        if (Input::GetKeyDown(Key::PageUp)) pending = (current + int(std::size(kScreens)) - 1) % int(std::size(kScreens));
        if (pending >= 0) {
            int p = pending;
            // Cleared before Show, so that a request made while the new screen opens is kept for
            // the next frame.
            pending = -1;
            Show(p);
        }
        if (adAt >= 0 && engine.GetTime().frameCount >= adAt) {
            HouseAdProvider* house = Services::HouseAds();
            const std::string& unit = Services::Settings().interstitialAdUnitId;
            // While no ad is ready adAt stays set and the test repeats next frame; it is cleared
            // just before showing, so the ad opens once per visit.
            if (house && house->IsInterstitialReady(unit)) {
                adAt = -1;
                house->ShowInterstitial(unit, "gallery");
            }
        }
        if (checkpointAt >= 0 && engine.GetTime().frameCount >= checkpointAt) {
            checkpointAt = -1;
            // The player may have left for a screen without the play controls by now; the notice
            // is then dropped, not postponed.
            if (screens.play->IsActive()) screens.play->ShowCheckPointNotification();
        }
    }

    Engine& engine;
    LevelRun& run;
    TrackScreens screens;
    SettingsUIController* settings = nullptr;
    LoadingUIController* loading = nullptr;
    TPSInput* input = nullptr;
    int current = 0;
    // Index of the screen to switch to on the next Frame, or -1 for none.
    int pending = -1;
    // This and adAt are absolute engine frame counts, not delays; -1 means nothing is scheduled.
    long long checkpointAt = -1;
    long long adAt = -1;
    ShopScreens shop;
};

// Lets the chase camera follow the car by reading its transform and rigid body afresh on each
// request.
class GalleryCarTarget : public Component, public CameraTargetSource {
public:
    Ref<RigidBody> body;
    CameraTargetState ReadCameraTarget() const override {
        CameraTargetState s;
        const Transform& t = GetTransform();
        s.position = t.Position();
        s.localPosition = t.LocalPosition();
        s.velocity = body ? body->Velocity() : Vec3(0.0f);
        s.right = t.Right();
        // Metres per second to km/h: a velocity of length 10 gives 36.
        s.speed = Math::Magnitude(s.velocity) * 3.6f;
        // The car's own up direction stands in for the ground normal; no ground test is made here.
        s.groundedNormal = t.Up();
        return s;
    }
};

// Links the engine's frame callback to the Gallery, which is not a component itself. The pointer
// is not owned, and is null until RunUIGallery sets it.
struct GalleryTicker : Component {
    Gallery* gallery = nullptr;
    void OnFrame() override {
        if (gallery) gallery->Frame();
    }
};

}  // namespace

// Returns 0 on success, 2 for a request it can't serve (unknown screen, headless), and 1 when
// starting, loading or writing the picture fails. Listing and the option checks come first, so
// they need no window.
int RunUIGallery(const AppOptions& o) {
    if (o.listScreens) {
        for (const GalleryScreen& s : kScreens) std::printf("%s\n", s.name);
        return 0;
    }
    int first = 0;
    if (!o.screen.empty()) {
        first = IndexOf(o.screen);
        if (first < 0) {
            std::fprintf(stderr, "vantor: there is no screen %s (vantor --ui-gallery --list names them)\n", o.screen.c_str());
            return 2;
        }
    }
    if (o.headless) {
        std::fprintf(stderr, "vantor: --ui-gallery shows a window (use SDL_VIDEODRIVER=offscreen for pictures)\n");
        return 2;
    }
    std::vector<std::string> errors;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors);
    const LevelData* data = tracks.Track(1);
    if (!data) {
        std::fprintf(stderr, "vantor: the gallery needs track 1\n");
        return 1;
    }
    std::string error;
    // Declared before the engine so that it is destroyed after it, and the window outlives the
    // renderer that draws to it.
    Display display;
    if (!Boot::OpenDisplay(o, "Vantor - interface gallery", display, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    Window* window = display.window.get();
    Engine engine;
    if (!Boot::Start(engine, o, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    auto* physics = engine.AddSystem<PhysicsWorld>();
    physics->SetGravity(Vec3(0, -9.8f, 0));
    Renderer* renderer = Boot::AddRenderer(engine, display);
    ApplyLevelLook(*renderer, *data);
    LevelRun run(engine, *data, "car_1", true, error);
    if (!run.Ok()) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    // The chase camera behind the car that the autopilot drives, as in play.
    auto* target = run.car->AddComponent<GalleryCarTarget>();
    target->body = run.car->GetComponent<RigidBody>();
    VelkCamera* chase = VelkCamera::CreateRig(engine);
    chase->SetTarget(target);
    chase->Blend(run.car->GetTransform().Forward());
    UISystem::Ensure(engine);
    Gallery gallery(engine, run);
    engine.CreateObject("Gallery")->AddComponent<GalleryTicker>()->gallery = &gallery;
    gallery.Show(first);

    const bool shot = !o.screenshot.empty();
    // A picture run lasts as long as the first screen needs to settle, unless --screenshot-frame
    // style options set screenshotFrame above 0. Without a picture the general frame limit
    // applies.
    long frames = shot ? kScreens[first].frames : o.frames;
    if (shot && o.screenshotFrame > 0) frames = o.screenshotFrame;
    MainLoopOptions lo;
    lo.maxFrames = frames;
    lo.shouldStop = Boot::StopRequested;
    if (shot) {
        // A fixed step makes the pictured moment independent of the machine's speed: 200 frames
        // are always 3.33 s of game time.
        lo.fixedFrameTime = 1.0f / 60.0f;
        lo.beforeFrame = [&](long f) {
            // Frames count from 0, so for a run of 60 the request is made before frame 59, the
            // last one drawn.
            if (f + 1 == frames) renderer->RequestScreenshot(o.screenshot);
        };
    }
    lo.afterFrame = [&](long) { run.Update(); };
    RunMainLoop(engine, *window, lo);
    Boot::Shutdown(engine);
    if (shot && !renderer->LastScreenshotWritten()) {
        std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vantor
