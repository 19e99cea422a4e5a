/*
 * Builds a playable track scene and keeps it going from frame to frame. BuildTrackHostScene picks
 * the level and car, creates the LevelRun and then the PlayScreens that refer to it, and rewires
 * the screens' buttons to the caller's navigation callbacks. TrackSceneHost owns both objects;
 * after each frame it advances the run, passes the state to the screens, pays for a win and
 * restarts the car after a fall. On the first level of a first run the tutorial is laid over this,
 * and the screens' callbacks lead from one step to the next.
 */
#include "content/builders/frontend/TrackHost.h"

#include <algorithm>

#include "content/builders/LevelBuilder.h"
#include "content/builders/LevelRun.h"
#include "content/builders/ui/PlayScreens.h"
#include "content/builders/ui/UIKit.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/FrontEndServices.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackDataManager.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/ui/UITutorialController.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {

const Vec2 C(0.5f, 0.5f), BC(0.5f, 0), TC(0.5f, 1);

// Owns the drive for the scene's lifetime and runs it after every frame.
class TrackSceneHost : public Component {
public:
    std::unique_ptr<LevelRun> run;
    // Holds a reference to *run, so it is made after run and must be destroyed before it.
    std::unique_ptr<PlayScreens> play;
    TrackHostOptions options;
    int levelIndex = 0;
    // Time at which the current attempt ended; negative while the car is still driving.
    double endedAt = -1.0;
    bool paid = false;
    // The first-run walk-through: carousel, enter the car, drive.
    UITutorialController* tutorial = nullptr;
    bool tutorialRunning = false;

    void Restart() {
        if (!run) return;
        run->Restart();
        // Done after run->Restart, so that the camera takes its heading from the car's new
        // position and not from where the last attempt ended. chase is null when no chase camera
        // was added.
        if (run->chase) {
            run->chase->ResetState();
            run->chase->Blend(run->car->GetTransform().Forward());
        }
        if (play) play->OnRestarted();
        endedAt = -1.0;
    }

    // Pays at most once per scene: paid is not cleared by Restart, so replaying a finished level
    // here earns nothing more. The next track opens only from the newest one: with save.level 3,
    // winning index 2 raises it to 4, while winning index 0 leaves it at 3.
    void PayReward() {
        if (paid || !UserData::current || !run) return;
        paid = true;
        UserData& save = *UserData::current;
        save.cash += TrackCommonData::GetRewardCashForLevel(levelIndex + 1);
        save.diamond += run->data.rewardDiamond;
        // Winning the newest open track opens the next one.
        if (levelIndex + 1 == save.level) save.level += 1;
    }

    void OnAfterFrame() override {
        if (!run) return;
        // Read before Update, which may change the state. Comparing the two catches the single
        // frame in which driving turns into finished, so the reward and celebration are not
        // repeated while the finish screen waits.
        const LevelRunState was = run->State();
        const LevelRunState st = run->Update();
        if (play) play->Update(st);
        if (st == LevelRunState::Driving) {
            endedAt = -1.0;
            return;
        }
        if (was == LevelRunState::Driving && st == LevelRunState::Finished) {
            PayReward();
            if (options.window) run->PlayFinishCelebration();
        }
        const double now = GetEngine().GetTime().time;
        if (endedAt < 0.0) endedAt = now;
        // The screens are updated earlier in this method, so HoldsFinish already reflects this
        // frame. A finish or a fail waits for a button; a fall with respawns left goes on to the
        // timer and restarts after 1.5 s under the "wasted" banner.
        if (play && play->HoldsFinish()) return;
        if (now - endedAt > 1.5) Restart();
    }

    void OnDestroy() override {
        play.reset();
        run.reset();
    }
};

}  // namespace

// Tries the choices in order: the car last shown, if its index is in the catalogue and its id is
// among the owned ones; then the first selected id the catalogue knows; then the catalogue's first
// car. Looking at a car without owning it therefore does not let the player drive it. Without a
// save or a catalogue the answer is "car_1".
std::string PlayerCarId() {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (!UserData::current || catalogue.cars.empty()) return "car_1";
    const CarData& cars = UserData::current->carData;
    const int shown = cars.currentCarShownIndex;
    if (shown >= 0 && shown < int(catalogue.cars.size())) {
        const std::string& id = catalogue.cars[size_t(shown)].id;
        if (std::find(cars.carIds.begin(), cars.carIds.end(), id) != cars.carIds.end()) return id;
    }
    for (const std::string& id : cars.selectedCarIds)
        if (catalogue.GetCars(id)) return id;
    return catalogue.cars.front().id;
}

// Builds the overlay hidden, with one full-screen dim image behind the steps and the blocker above
// them. Each step is made inactive and handed to the controller, which is told through onPress
// when the step is pressed. The targets may be null; their frame then stays in the centre.
UITutorialController* BuildTutorialOverlay(Engine& engine, SceneObject* chooseButton, SceneObject* enterCarButton, SceneObject* gasPedal) {
    UIKit k(engine);
    SceneObject* safe = nullptr;
    SceneObject* root = k.Canvas("TutorialUI", 70, &safe);
    root->SetActive(false);
    auto* t = root->AddComponent<UITutorialController>();
    SceneObject* bg = k.Fill(root, "Background", -4000.0f);
    t->background = k.AddImage(bg, "", Color(0.0f, 0.02f, 0.08f, 0.62f));
    t->background->raycastTarget = false;
    bg->GetTransform().SetAsFirstSibling();
    t->backgroundColor = t->background->color;
    t->blocker = k.Blocker(root);
    t->blocker->GetTransform().SetAsLastSibling();

    // A step: a glowing frame over the real control that presses it, a hand and a caption.
    auto step = [&](const std::string& name, SceneObject* target, const std::string& caption, const std::string& hint,
                    std::function<void()> onPress, bool tapAnywhere) {
        SceneObject* s = k.Fill(safe, name);
        if (tapAnywhere) {
            // The driving step: any tap carries on.
            k.AddImage(k.Fill(s, "TapArea", -4000.0f), "", Color(0, 0, 0, 0));
            // The button is on the step itself; the invisible TapArea below it gives the tap a
            // surface far beyond the frame.
            s->AddComponent<Button>()->onClick = onPress;
        }
        SceneObject* frame = k.Node(s, "Highlight", C, Vec2(0), Vec2(200));
        k.AddImage(frame, "rounded_outline", Palette::yellow, true, 0.6f)->raycastTarget = tapAnywhere ? false : true;
        if (!tapAnywhere) {
            k.AddImage(k.Fill(frame, "Hit"), "", Color(1, 1, 1, 0.05f));
            frame->AddComponent<Button>()->onClick = onPress;
        }
        if (target) {
            auto* f = frame->AddComponent<FollowScreenRect>();
            f->target = RectTransform::Of(*target);
            f->self = UIKit::R(frame);
            f->padding = Vec2(26.0f);
        }
        SceneObject* hand = k.Node(frame, "Hand", TC, Vec2(0, 52), Vec2(76));
        k.Picture(hand, "Icon", "arrow_down", Palette::yellow, C, Vec2(0), Vec2(70));
        RectTransform* hr = UIKit::R(hand);
        // Moves the hand between y 52 and 68 for ever, 0.55 s each way. The lambda keeps a raw
        // pointer to the hand's transform, so the tween is linked to the hand and must not outlive
        // it.
        Tweens::Value(0.0f, 1.0f, 0.55f, [hr](float v) { hr->anchoredPosition = Vec2(0, 52 + 16 * v); })
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine)
            .SetLink(*hand);
        SceneObject* box = k.Panel(s, "Caption", TC, Vec2(0, -215), Vec2(640, 150), Palette::navy);
        Text* ct = k.Label(box, "Text", caption, 44, Color::White(), C, Vec2(0, 22), Vec2(600, 60));
        ct->shadow = true;
        k.Label(box, "Hint", hint, 26, Palette::yellow, C, Vec2(0, -34), Vec2(600, 36));
        s->SetActive(false);
        return s;
    };
    t->selectCharacterTutorial =
        step("SelectCharacter", chooseButton, "PICK YOUR DRIVER", "Swipe to see everyone, then tap CHOOSE", [t] { t->OnTutorialButtonSelectCharacterClicked(); }, false);
    t->enterCarTutorial = step("EnterCar", enterCarButton, "GET IN THE CAR", "Tap ENTER beside the car", [t] { t->OnTutorialButtonEnterCarClicked(); }, false);
    t->carControlTutorial = step("CarControl", gasPedal, "HOLD TO DRIVE",
                                 "Right pedal: gas. Left: brake. Arrows steer. Tap to go!", [t] { t->OnTutorialButtonCarControlClicked(); }, true);
    if (chooseButton) t->selectCharacterButton = chooseButton->GetComponent<Button>();
    if (enterCarButton) t->enterCarButton = enterCarButton->GetComponent<Button>();
    // Activated once only now that the fields are filled, then hidden again until a step is
    // started.
    root->SetActive(true);
    root->SetActive(false);
    return t;
}

bool BuildTrackHostScene(Engine& engine, const TrackDataManager& tracks, int levelIndex, const TrackHostOptions& options,
                         TrackHost& out, std::string& error) {
    const int count = std::max(1, tracks.Count());
    // Wraps any index into the list, negative ones too: with 5 tracks, 5 becomes 0 and -1 becomes
    // (-1 + 5) % 5 = 4. The count is at least 1, so an empty list does not divide by zero.
    levelIndex = ((levelIndex % count) + count) % count;
    const LevelData* data = tracks.ForLevelIndex(levelIndex);
    if (!data) {
        error = "track " + std::to_string(levelIndex + 1) + " cannot be played: " + tracks.Problem(levelIndex + 1);
        return false;
    }
    // Must come before PlayerCarId, which reads the loaded save.
    UserData::Load(false);
    if (Renderer* r = engine.GetSystem<Renderer>()) ApplyLevelLook(*r, *data);
    SceneObject* hostObj = engine.CreateObject("TrackScene");
    auto* host = hostObj->AddComponent<TrackSceneHost>();
    host->options = options;
    host->levelIndex = levelIndex;
    out.carId = PlayerCarId();
    host->run = std::make_unique<LevelRun>(engine, *data, out.carId, options.autopilot, error);
    if (!host->run->Ok()) return false;
    LevelRun* run = host->run.get();
    if (options.startMusic) options.startMusic();
    if (options.window) run->AddChaseCamera();
    out.run = run;
    out.levelIndex = levelIndex;

    UISystem::Ensure(engine);
    std::vector<std::string> heroes;
    for (const auto& h : ArchiveAssetCollection::Instance().heros) heroes.push_back(h.name);
    // Until the characters join the catalogue, the carousel shows the crew by name.
    if (heroes.empty()) heroes = {"Mia", "Leo", "Zoe", "Max"};
    host->play = std::make_unique<PlayScreens>(engine, *run, levelIndex + 1, [host] { host->Restart(); }, heroes);
    PlayScreens* play = host->play.get();
    out.play = play;
    TrackScreens& s = play->screens;
    // The autopilot's own hands on the wheel: the on-screen controls show but do not drive.
    if (options.autopilot) s.velk->SetVelkCarController(nullptr, CarInteractorLink{});
    auto home = options.goHome;
    auto toHome = [home] {
        if (home) home();
    };
    // Replaces the PlayScreens defaults, which quit the program; without a goHome callback these
    // buttons do nothing.
    s.pause->OnBackHome = toHome;
    s.complete->OnBackHome = toHome;
    s.fail->OnBackHome = toHome;
    const int next = levelIndex + 1;
    auto goLevel = options.goLevel;
    // After the first level of a first session the remote flag may send the player home
    // (to meet the garage) instead of on to the next track.
    const bool backHome = FrontEndServices::forceBackHomeFromFirstSession && UserData::current &&
                          UserData::current->session <= 1 && levelIndex == 0;
    // Going home takes priority over goLevel. next is a 0-based index and may be one past the end
    // of the list.
    s.complete->OnNextLevel = [goLevel, next, host, backHome, toHome] {
        if (backHome) toHome();
        else if (goLevel) goLevel(next);
        else host->Restart();
    };

    // The first level of the first run teaches choosing a driver, getting in and driving.
    const UserData* save = UserData::current.get();
    if (save && levelIndex == 0 && UITutorialController::ShouldRun(FrontEndServices::tutorialEnabled, save->session, save->level)) {
        SceneObject* choose = s.scr ? &s.scr->Owner().GetTransform().FindDeep("Choose")->Owner() : nullptr;
        SceneObject* gas = s.velk ? &s.velk->Owner().GetTransform().FindDeep("Gas")->Owner() : nullptr;
        UITutorialController* t = BuildTutorialOverlay(engine, choose, s.tps ? s.tps->enterCarButton : nullptr, gas);
        host->tutorial = t;
        out.tutorial = t;
        // The PlayScreens constructor has already shown the controls and HUD; they are hidden
        // until the player has picked a driver and entered the car.
        s.velk->SetActive(false);
        s.play->SetActive(false);
        s.scr->SetIndex(0, int(heroes.size()));
        s.scr->Show();
        t->StartTutorial_SelectCharacter(0.5f);
        // Points into host->play, as play does, so these callbacks are valid only until the host's
        // OnDestroy.
        TrackScreens* sp = &s;
        s.scr->OnChoose = [sp, t](int) {
            sp->scr->SetActive(false);
            sp->tps->Show();
            sp->tps->ActiveEnterCar(true);
            t->StartTutorial_EnterCar(0.5f);
        };
        if (s.tps && s.tps->enterCarButton)
            if (auto* b = s.tps->enterCarButton->GetComponent<Button>())
                b->onClick = [sp, t, play] {
                    sp->tps->SetActive(false);
                    // Brings the HUD and controls back without moving the car, which has been
                    // waiting on the start.
                    play->OnRestarted();
                    t->StartTutorial_CarControl(3.25f);
                };
    }
    return true;
}

}  // namespace vantor
