/*
 * Runs the home menu and the hub scene behind it, switching between menu, garage, customization
 * and track map while moving one camera between their viewpoints. OnStart loads the user data,
 * does the once-per-process work, then wires each screen's callbacks to methods here, so the
 * screens do not call each other. Opening a screen sets its OnHide first, and that callback
 * decides where closing it leads; the garage, for one, returns to the menu or to the map depending
 * on who opened it. Choosing a track stores its index and opens the garage, whose play button
 * starts the track scene.
 */
#include "game/frontend/HomeSceneController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "game/core/TempGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/CustomizeUIControllers.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/GarageCameraController.h"
#include "game/frontend/GarageController.h"
#include "game/frontend/GarageUIController.h"
#include "game/frontend/MapUIController.h"
#include "game/services/AdsUtility.h"
#include "game/services/GameServices.h"
#include "game/services/ShopAndPopups.h"
#include "game/services/Tracker.h"
#include "game/ui/SettingsUIController.h"

namespace vantor {

// --- the home menu ---

std::string HomeMenuUIController::CarCounter(int owned, int total) { return std::to_string(owned) + "/" + std::to_string(total); }

std::string HomeMenuUIController::MapCounter(int level) { return std::to_string(std::min(level, 30)) + "/30"; }

// Without loaded user data the labels keep whatever text they had. OnEnable calls this, so the
// counters are read afresh each time the menu is enabled.
void HomeMenuUIController::UpdateTexts() {
    if (!UserData::current) return;
    if (textUnlockCar)
        textUnlockCar->text =
            CarCounter(int(UserData::current->carData.carIds.size()), int(ArchiveAssetCollection::Instance().cars.size()));
    if (textUnlockMap) textUnlockMap->text = MapCounter(UserData::current->level);
}

void HomeMenuUIController::OnEnable() {
    UpdateTexts();
    // The pointing hand over Play bobs again from its start.
    if (handObject) {
        RectTransform* r = RectTransform::Of(*handObject);
        // The loop below never ends by itself, so the one from an earlier enable is stopped first;
        // two of them would both write this position.
        Tweens::Kill(r);
        const Vec2 base = r->anchoredPosition;
        // One pass takes 0.6 s and shifts the hand by 14 units in y; Yoyo plays it back, so a full
        // bob lasts 1.2 s.
        Tweens::Value(0.0f, 1.0f, 0.6f, [r, base](float t) { r->anchoredPosition = base + Vec2(0.0f, -14.0f * t); })
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine)
            .SetTarget(r)
            .SetLink(*this);
    }
}

void HomeMenuUIController::OnFrame() {
    if (!buttonRowParent) return;
    const float w = buttonRowParent->Rect().width;
    // alignedWidth starts at -1, so the first positive width always differs by more than 0.5 and
    // triggers a layout. Later changes of half a unit or less are ignored.
    if (w > 0.0f && std::abs(w - alignedWidth) > 0.5f) AlignButtons();
}

void HomeMenuUIController::Play() {
    Hide();
    if (OnPlay) OnPlay();
}
void HomeMenuUIController::EnterCustomize() {
    Hide();
    if (OnEnterCustomize) OnEnterCustomize();
}
void HomeMenuUIController::EnterGarage() {
    Hide();
    if (OnEnterGarage) OnEnterGarage();
}
void HomeMenuUIController::GetFreeRewards() {
    // The cash is added in the callback, not here, and user data is checked there because the ad
    // finishes later. The panel is refreshed after the sum changes so that it shows the new
    // amount.
    AdsUtility::ShowRewarded("free_rewards_home", [] {
        if (!UserData::current) return;
        UserData::current->cash += 1000;
        CurrencyPanelUIController::Refresh();
    });
}
void HomeMenuUIController::OpenSetting() {}

// Spreads the four buttons over the row with equal gaps and a margin of 130 at each end. With a
// row of 1280 and buttons 180 wide, S is 720 and the gap (1280 - 260 - 720) / 3 = 100, which puts
// the centres at 220, 500, 780 and 1060. The positions count from the row's left edge to each
// button's centre, so anchors and pivots have to match that.
void HomeMenuUIController::AlignButtons() {
    if (!buttonRowParent || !rewardButtonRectTransform || !shopButtonRectTransform || !vippackButtonRectTransform ||
        !garageButtonRecetTransform)
        return;
    // Before the first layout the row has no width yet: the first frame aligns it.
    const float W = buttonRowParent->Rect().width;
    if (W <= 0.0f) return;
    alignedWidth = W;
    const float wr = rewardButtonRectTransform->sizeDelta.x, ws = shopButtonRectTransform->sizeDelta.x;
    const float wv = vippackButtonRectTransform->sizeDelta.x, wg = garageButtonRecetTransform->sizeDelta.x;
    const float S = wr + ws + wv + wg;
    float gap = (W - 260.0f - S) / 3.0f;
    float margin = 130.0f;
    // A row too narrow for the margins gives up the gaps and centres the buttons edge to edge:
    // width 900 with S = 720 leaves a margin of 90. Below S the margin turns negative and the row
    // overhangs equally on both sides.
    if (gap < 0.0f) {
        margin = (W - S) * 0.5f;
        gap = 0.0f;
    }
    // All four buttons take the reward button's height; only x is computed.
    const float y = rewardButtonRectTransform->anchoredPosition.y;
    Log::Info("home menu buttons laid out across " + std::to_string(int(W)));
    const float reward = margin + wr / 2, shop = reward + wr / 2 + gap + ws / 2, vip = shop + ws / 2 + gap + wv / 2,
                garage = vip + wv / 2 + gap + wg / 2;
    rewardButtonRectTransform->anchoredPosition = Vec2(reward, y);
    shopButtonRectTransform->anchoredPosition = Vec2(shop, y);
    vippackButtonRectTransform->anchoredPosition = Vec2(vip, y);
    garageButtonRecetTransform->anchoredPosition = Vec2(garage, y);
}

// --- the scene ---

void HomeSceneController::ResetProcessFlags() {
    // The flags are static and outlive the scene object. These are their initial values, so the
    // next OnStart behaves like the first one in the process. Note that the first flag means
    // "still to do" while the others mean "done".
    userDataFirstLoaded = true;
    playSceneLoaded = false;
    loadRemoteConfigCachedData = false;
    analyticsReadyInvoked = false;
}

void HomeSceneController::OnAnalyticsReady() {
    if (analyticsReadyInvoked) return;
    // Set before the call, so a second notification returns early. That can happen because every
    // scene start before the tracker is ready subscribes another handler.
    analyticsReadyInvoked = true;
    // The run's services do the work once, whichever asks first.
    GameServices::OnAnalyticsReady();
}

// The order matters: user data is loaded before anything reads UserData::current, callbacks are
// wired before their screens can be used, and the garage is initialized before the camera is
// placed and the car loaded.
void HomeSceneController::OnStart() {
    if (shopUIController) ShopUIController::Active = shopUIController;
    if (rewardCashPopup) RewardCashPopup::Active = rewardCashPopup;
    UserData::Load(false);
    TempGlobalEvent::garageReady = false;
    // Only the first start in the process goes through the loading screen, which is handed the
    // music. Coming back from a track starts the music here directly.
    if (playSceneLoaded) {
        if (musicAudioSource) musicAudioSource->Play();
    } else {
        AdsUtility::ShowBanner();
        if (playStartLoading) playStartLoading(musicAudioSource);
        playSceneLoaded = true;
    }
    if (!loadRemoteConfigCachedData) {
        FrontEndServices::LoadRemoteFlags();
        loadRemoteConfigCachedData = true;
    }
    if (Tracker::IsReady()) OnAnalyticsReady();
    else Tracker::SubscribeReady([] { OnAnalyticsReady(); });
    // The flag is cleared only once user data exists; if there is none yet, the next scene start
    // tries again.
    if (userDataFirstLoaded && UserData::current) {
        ArchiveAssetCollection::Instance().AdoptSavedRecords(UserData::current->carData);
        userDataFirstLoaded = false;
    }
    if (homeMenuUIController) {
        homeMenuUIController->Owner().SetActive(true);
        homeMenuUIController->OnEnterCustomize = [this] {
            // Remembers the way in, because ExitCustomize uses it to choose between the menu and
            // the garage.
            enterCustomizeFromHome = true;
            EnterCustomize();
        };
        homeMenuUIController->OnEnterGarage = [this] {
            // Must be set before EnterGarage, which passes it on to SetReadyMode. Choosing a track
            // leaves it false, so a later visit from the menu has to raise it again.
            TempGlobalEvent::garageReady = true;
            EnterGarage();
        };
        homeMenuUIController->OnPlay = [this] { EnterTrackView(); };
        homeMenuUIController->OnSettings = [this] { ShowSettings(); };
        homeMenuUIController->AlignButtons();
        homeMenuUIController->Show();
    }
    if (garageUIController) {
        garageUIController->OnEnterCustomize = [this] {
            enterCustomizeFromHome = false;
            EnterCustomize();
        };
        garageUIController->OnPlay = [this] { OnPlay(); };
    }
    if (mapUIController) mapUIController->OnTrackSelected = [this](int i) { OnTrackSelected(i); };
    if (customizeUIController) {
        customizeUIController->OnCustomizeColorShow = [this] { OpenCustomizeColor(); };
        customizeUIController->OnCustomizeDecalShow = [this] { OpenCustomizeDecal(); };
        customizeUIController->OnCustomizeRimShow = [this] { OpenCustomizeRim(); };
    }
    if (garageController) {
        garageController->Initialize();
        // A camera already assigned takes precedence over the garage's own. This has to be settled
        // before the camera is placed below.
        if (!cameraController) cameraController = garageController->garageCamera;
    }
    if (cameraController)
        cameraController->SetTransform(startCameraLocalPos, startCameraRotation.x, startCameraRotation.y, 0.0f);
    if (garageController && UserData::current) garageController->LoadCarModel(UserData::current->carData.currentCarShownIndex);
    TempGlobalEvent::garageReady = true;
}

// The camera node sways by 0.05 either way, one cycle taking about 8.4 s (2 pi / 0.75). Time
// advances only while the menu or garage is active, so the sway resumes where it paused. The whole
// local position is overwritten, so any other offset on this node would be lost.
void HomeSceneController::OnFrame() {
    const bool menu = homeMenuUIController && homeMenuUIController->IsActive();
    const bool garage = garageUIController && garageUIController->IsActive();
    if (!menu && !garage) return;
    time += Time::DeltaTime();
    if (cameraTransform) cameraTransform->SetLocalPosition(Vec3(0.0f, std::sin(time * 0.75f) * 0.05f, 0.0f));
}

void HomeSceneController::EnterGarage() {
    if (!garageUIController) return;
    garageUIController->SetReadyMode(TempGlobalEvent::garageReady);
    // Set on every entry, since OpenGarageInPlayMode points the same callback at the track map.
    garageUIController->OnHide = [this] { LeaveGarage(); };
    garageUIController->OnFrameSelected = [this](int i) { OnCarFrameSelected(i); };
    garageUIController->Show();
    if (cameraController) cameraController->SetTransform(garageCameraLocalPos, garageCameraRotation.x, garageCameraRotation.y, 1.0f);
}

// Browsing frames can leave a different model loaded than the saved choice. With saved index 2 and
// model 5 loaded, car 2 is loaded again; when they match, nothing is reloaded.
void HomeSceneController::ReloadShownCarIfChanged() {
    if (!garageController || !UserData::current) return;
    if (UserData::current->carData.currentCarShownIndex != garageController->currentCarIndex)
        garageController->LoadCarModel(UserData::current->carData.currentCarShownIndex);
}

void HomeSceneController::LeaveGarage() {
    auto rest = [this] {
        ReloadShownCarIfChanged();
        BackToHomeView();
    };
    // No ad in session 1 at level 1, nor without user data. In either case the rest runs at once
    // instead of after the ad.
    const bool pastFirst = UserData::current && (UserData::current->session > 1 || UserData::current->level > 1);
    if (pastFirst)
        AdsUtility::ShowInterstitial("exit_garage", rest);
    else
        rest();
}

void HomeSceneController::BackToHomeView() {
    if (homeMenuUIController) homeMenuUIController->Show();
    if (cameraController) cameraController->SetTransform(startCameraLocalPos, startCameraRotation.x, startCameraRotation.y, 0.5f);
}

void HomeSceneController::OnCarFrameSelected(int index) {
    if (garageController && index != garageController->currentCarIndex) garageController->LoadCarModel(index);
}

void HomeSceneController::EnterCustomize() {
    if (homeMenuUIController && homeMenuUIController->IsActive()) homeMenuUIController->SetActive(false);
    if (customizeUIController) {
        customizeUIController->OnHide = [this] { ExitCustomize(); };
        customizeUIController->Show();
    }
    if (cameraController) cameraController->SetTransform(Vec3(0.0f, 0.0f, -5.0f), 23.0f, -22.0f, 0.5f);
    Log::Info("enter customize");
}

// On the way back to the garage, EnterGarage reads garageReady again, so the garage reopens in the
// mode that was last set.
void HomeSceneController::ExitCustomize() {
    if (enterCustomizeFromHome)
        BackToHomeView();
    else
        EnterGarage();
    Log::Info("exit customize");
}

void HomeSceneController::OpenCustomizeColor() {
    if (customizeColorUIController) {
        customizeColorUIController->OnHide = [this] { ExitCustomizeColor(); };
        customizeColorUIController->Show();
    }
    // Only the position changes here; the rotation set by EnterCustomize stays.
    if (cameraController) cameraController->SetCameraLocalPosition(Vec3(0.5f, 0.0f, -4.25f), 0.5f);
}

void HomeSceneController::ExitCustomizeColor() {
    if (customizeUIController) {
        customizeUIController->OnHide = [this] { ExitCustomize(); };
        customizeUIController->Show();
    }
    if (cameraController) cameraController->SetCameraLocalPosition(Vec3(0.0f, 0.0f, -4.25f), 0.5f);
}

void HomeSceneController::OpenCustomizeDecal() {
    if (customizeDecalUIController) {
        customizeDecalUIController->OnHide = [this] { ExitCustomizeDecal(); };
        customizeDecalUIController->Show();
    }
    if (cameraController) cameraController->SetCameraLocalPosition(Vec3(0.55f, 0.0f, -4.5f), 0.5f);
}

// Colour and decal panels return to the same customize screen and camera position, so one exit
// serves both.
void HomeSceneController::ExitCustomizeDecal() { ExitCustomizeColor(); }

void HomeSceneController::OpenCustomizeRim() {
    if (customizeRimUIController) {
        customizeRimUIController->OnHide = [this] { ExitCustomizeRim(); };
        customizeRimUIController->Show();
    }
}

// Opening the rim panel does not move the camera, so unlike the colour exit this one leaves it
// alone.
void HomeSceneController::ExitCustomizeRim() {
    if (customizeUIController) {
        customizeUIController->OnHide = [this] { ExitCustomize(); };
        customizeUIController->Show();
    }
}

void HomeSceneController::EnterTrackView() {
    if (!mapUIController) return;
    mapUIController->OnHide = [this] { ExitTrackView(); };
    mapUIController->Show();
}

void HomeSceneController::ExitTrackView() {
    if (!cameraController) {
        if (homeMenuUIController) homeMenuUIController->Show();
        return;
    }
    const Vec3 pos = cameraController->GetCameraLocalPos();
    const Vec2 rot = cameraController->GetCameraPitchYawRotation();
    // After the play-mode garage the camera stands about 3.2 units from the start point, so it
    // glides back in 0.5 s; straight from the menu it is within 0.1 and is simply set in place.
    // The angles are compared as plain numbers, so a yaw of 317 would not match -43.
    const bool away = Math::Distance(pos, startCameraLocalPos) > 0.1f || glm::length(rot - startCameraRotation) > 0.1f;
    if (away) {
        if (homeMenuUIController) homeMenuUIController->Show();
        cameraController->SetTransform(startCameraLocalPos, startCameraRotation.x, startCameraRotation.y, 0.5f);
    } else {
        cameraController->SetTransform(startCameraLocalPos, startCameraRotation.x, startCameraRotation.y, 0.0f);
        if (homeMenuUIController) homeMenuUIController->Show();
    }
    // The garage opened from the map closes without LeaveGarage, so the saved car is restored here
    // instead.
    ReloadShownCarIfChanged();
}

void HomeSceneController::OpenGarageInPlayMode() {
    TempGlobalEvent::garageReady = false;
    if (!garageUIController) return;
    garageUIController->SetReadyMode(false);
    // Closing the garage here goes back to the map, not to the menu.
    garageUIController->OnHide = [this] { EnterTrackView(); };
    garageUIController->OnFrameSelected = [this](int i) { OnCarFrameSelected(i); };
    garageUIController->Show();
}

void HomeSceneController::OnTrackSelected(int index) {
    // The index is the zero-based card number and is stored first, so it is set on every path
    // below.
    LevelSelection::selectedLevelIndex = index;
    if (!cameraController) {
        OpenGarageInPlayMode();
        return;
    }
    const Vec3 pos = cameraController->GetCameraLocalPos();
    const Vec2 rot = cameraController->GetCameraPitchYawRotation();
    const bool away = Math::Distance(pos, garageCameraLocalPos) > 0.1f || glm::length(rot - garageCameraRotation) > 0.1f;
    if (away) {
        // The move ends half a second later, so the callback holds a Ref and does nothing if the
        // scene has gone by then. The garage opens only once the camera has arrived.
        Ref<HomeSceneController> self(this);
        cameraController->SetTransform(garageCameraLocalPos, garageCameraRotation.x, garageCameraRotation.y, 0.5f).OnComplete([self] {
            if (HomeSceneController* h = self.Get()) h->OpenGarageInPlayMode();
        });
    } else {
        cameraController->SetTransform(garageCameraLocalPos, garageCameraRotation.x, garageCameraRotation.y, 0.0f);
        OpenGarageInPlayMode();
    }
}

void HomeSceneController::ShowSettings() {
    if (settingsUIController) settingsUIController->Show();
}

void HomeSceneController::OnPlay() {
    if (loadTrackScene) loadTrackScene();
}

}  // namespace vantor
