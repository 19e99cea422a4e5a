#pragma once
// The home scene: the hub the game starts in and comes back to after a level. The home menu
// with the progress counters, the garage, customization and the level map, the garage camera
// moved between their viewpoints, the once-per-process start-up work, and the hand-over of the
// chosen track to the track scene behind the loading screen.
#include <functional>

#include "engine/math/Math.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

class AudioSource;
class CustomizeColorUIController;
class CustomizeDecalUIController;
class CustomizeRimUIController;
class CustomizeUIController;
class GarageCameraController;
class GarageController;
class GarageUIController;
class MapUIController;
class RewardCashPopup;
class ShopUIController;
class SettingsUIController;
class Text;

class HomeMenuUIController : public AnimatedUIController {
public:
    std::function<void()> OnEnterCustomize, OnEnterGarage, OnPlay, OnSettings;
    Text* textUnlockCar = nullptr;
    Text* textUnlockMap = nullptr;
    RectTransform *garageButtonRecetTransform = nullptr, *vippackButtonRectTransform = nullptr,
                  *shopButtonRectTransform = nullptr, *rewardButtonRectTransform = nullptr;
    RectTransform* buttonRowParent = nullptr;
    SceneObject* handObject = nullptr;  // the pointing hand over Play
    float alignedWidth = -1.0f;

    void Play();
    void EnterCustomize();
    void EnterGarage();
    void GetFreeRewards();
    void OpenSetting();
    void AlignButtons();
    void OnEnable() override;
    // Lays the row out again when its width changes (first layout, a turned screen).
    void OnFrame() override;
    void UpdateTexts();
    // "4/14": owned over catalogue cars; "2/30": unlocked tracks (at most 30) over 30.
    static std::string CarCounter(int owned, int total);
    static std::string MapCounter(int level);
};

class HomeSceneController : public Component {
public:
    AudioSource* musicAudioSource = nullptr;
    Transform* cameraTransform = nullptr;  // the node that bobs
    HomeMenuUIController* homeMenuUIController = nullptr;
    RewardCashPopup* rewardCashPopup = nullptr;
    ShopUIController* shopUIController = nullptr;
    MapUIController* mapUIController = nullptr;
    GarageUIController* garageUIController = nullptr;
    SettingsUIController* settingsUIController = nullptr;
    CustomizeUIController* customizeUIController = nullptr;
    CustomizeColorUIController* customizeColorUIController = nullptr;
    CustomizeDecalUIController* customizeDecalUIController = nullptr;
    CustomizeRimUIController* customizeRimUIController = nullptr;
    GarageController* garageController = nullptr;
    GarageCameraController* cameraController = nullptr;
    bool enterCustomizeFromHome = false;
    Vec3 startCameraLocalPos{1.32f, 0.0f, -5.0f};
    Vec2 startCameraRotation{22.0f, -43.0f};
    Vec3 garageCameraLocalPos{-1.5f, -0.4f, -6.4f};
    Vec2 garageCameraRotation{20.0f, -126.0f};
    float time = 0.0f;
    // Starts the track scene (the loading screen's scene transition); set by the scene.
    std::function<void()> loadTrackScene;
    // Starts the start-up loading screen with the scene's music; set by the scene.
    std::function<void(AudioSource* music)> playStartLoading;

    // Process-wide flags.
    static inline bool userDataFirstLoaded = true;
    static inline bool playSceneLoaded = false;
    static inline bool loadRemoteConfigCachedData = false;
    static inline bool analyticsReadyInvoked = false;
    static void ResetProcessFlags();

    void OnStart() override;
    void OnFrame() override;

    void EnterGarage();
    void LeaveGarage();
    void BackToHomeView();
    void EnterCustomize();
    void ExitCustomize();
    void OpenCustomizeColor();
    void ExitCustomizeColor();
    void OpenCustomizeDecal();
    void ExitCustomizeDecal();
    void OpenCustomizeRim();
    void ExitCustomizeRim();
    void EnterTrackView();
    void ExitTrackView();
    void OnCarFrameSelected(int index);
    void OnTrackSelected(int index);
    void ShowSettings();
    void OnPlay();
    static void OnAnalyticsReady();

private:
    void OpenGarageInPlayMode();
    void ReloadShownCarIfChanged();
};

}  // namespace vantor
