/*
 * Connects the track's screens to a LevelRun and counts the respawns left. Button callbacks pause,
 * resume or ask the owner to restart the car, and Update turns each change of the run's state into
 * the right screen. The owner supplies restart and must call OnRestarted once the car is back,
 * since that is what brings back the HUD, the controls and the shown count.
 */
#include "content/builders/ui/PlayScreens.h"

#include "engine/input/Input.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "game/session/TrackCommonData.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {
// Esc and the pad's Start open the pause screen while driving.
struct PauseKeys : Component {
    std::function<void()> pause;
    TrackPlayUIController* hud = nullptr;
    int64_t resumedFrame = -1;  // the Esc that closed the pause screen does not reopen it
    // Acts only while the HUD is active, so Esc cannot pause again under the pause screen or on an
    // end screen.
    void OnFrame() override {
        if (GetEngine().GetTime().frameCount == resumedFrame) return;
        if (hud && hud->IsActive() && Input::GetKeyDown(Key::Escape) && pause) pause();
    }
};
}  // namespace

PlayScreens::PlayScreens(Engine& e, LevelRun& r, int levelNumber, std::function<void()> restartCar,
                         const std::vector<std::string>& characterNames)
    : engine(e), run(r), level(levelNumber), restart(std::move(restartCar)) {
    screens = BuildTrackScreens(engine, characterNames, "");
    respawns = run.data.resetCount;
    CarInteractorLink link;
    screens.velk->SetVelkCarController(run.controller, link);
    screens.play->OnPause = [this] { Pause(); };
    screens.play->OnReplay = [this] {
        // Nothing while a launcher spins the car, nor without respawns left.
        if (respawns <= 0 || (run.controller && run.controller->isSpinning)) return;
        --respawns;
        // The lowered count reaches the HUD through OnRestarted, which the owner's restart has to
        // call.
        restart();
    };
    screens.pause->OnContinue = [this] { Continue(); };
    screens.pause->OnBackHome = [this] { engine.RequestQuit(); };
    // A fresh attempt: it refills the respawns and drops the hold on the finish before restarting,
    // so a later fall is again followed by the automatic restart.
    auto again = [this] {
        respawns = run.data.resetCount;
        finishShown = false;
        restart();
    };
    screens.complete->OnReplay = again;
    screens.complete->OnNextLevel = again;
    screens.complete->OnNextCharacter = again;
    screens.complete->OnBackHome = [this] { engine.RequestQuit(); };
    screens.fail->OnReplay = again;
    screens.fail->OnBackHome = [this] { engine.RequestQuit(); };
    auto* keys = engine.CreateObject("PauseKeys")->AddComponent<PauseKeys>();
    pauseKeys = keys;
    keys->hud = screens.play;
    keys->pause = [this] { Pause(); };
    OnRestarted();
}

void PlayScreens::Pause() {
    screens.velk->SetActive(false);
    screens.play->SetActive(false);
    screens.pause->Show();
    Tweens::SetUnscaledByDefault(true);
}

void PlayScreens::Continue() {
    // Continue may run in the same frame as the Esc press that caused it, so that frame is marked
    // for PauseKeys to skip. The cast holds because only the constructor sets pauseKeys.
    if (auto* k = static_cast<PauseKeys*>(pauseKeys.Get())) k->resumedFrame = engine.GetTime().frameCount;
    screens.pause->SetActive(false);
    screens.play->Show();
    screens.velk->Show();
    Time::SetTimeScale(1.0f);
    Tweens::SetUnscaledByDefault(false);
}

void PlayScreens::OnRestarted() {
    // Lets the next ending count as a change even if it is the same kind as the last.
    last = LevelRunState::Driving;
    screens.wasted->SetActive(false);
    screens.complete->SetActive(false);
    screens.fail->SetActive(false);
    screens.play->Show();
    screens.play->SetResetRemainingCount(respawns);
    screens.velk->ResetInput();
    screens.velk->Show();
}

// Reacts once per state change, so a fall costs one respawn however long the state lasts. With a
// resetCount of 3 and no manual replays, the first three falls show the "wasted" banner and leave
// 2, 1 and 0; the fourth shows the fail screen.
void PlayScreens::Update(LevelRunState st) {
    if (st == last) return;
    last = st;
    if (st == LevelRunState::Driving) return;
    screens.velk->SetActive(false);
    screens.play->SetActive(false);
    if (st == LevelRunState::Finished) {
        finishShown = true;
        // Holds the car with the handbrake while the complete screen waits.
        if (run.controller) run.controller->handbrakeInput = 1.0f;
        screens.complete->SetLastChance(true);
        screens.complete->Show();
        screens.complete->SetReward(TrackCommonData::GetRewardCashForLevel(level - 1), run.data.rewardDiamond);
    } else if (respawns <= 0) {
        finishShown = true;  // waits for the fail screen's buttons
        screens.fail->Show();
    } else {
        --respawns;
        screens.wasted->Show();
    }
}

}  // namespace vantor
