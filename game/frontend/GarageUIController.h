#pragma once
// The garage screen: a strip of car frames (one per catalogue car), the shown car's name and
// stat bars, and the buttons to unlock it (cash, diamonds or watched ads), put it on the
// tracks, customize it, and leave (Ready from the home menu, Play after a track was picked).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

class CarCustomizeProperty;
class CarUnlockCameraEffect;

class CarUIFrame : public Component {
public:
    RectTransform* rectTransform = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    SceneObject* lockObject = nullptr;
    SceneObject* selectObject = nullptr;
    Button* button = nullptr;
    Image* image = nullptr;
    // Locked cars are shown dark.
    Color lockedTint{0.16f, 0.17f, 0.22f, 1.0f};
    Tween selectedAnimationTween;
    std::shared_ptr<CarCustomizeProperty> customizeProperty;
    std::string id;
    int index = 0;
    int costCash = 0, costDiamond = 0, costAds = 0;
    bool isShown = false, isSelected = false, isLock = false;

    static constexpr float selectedScaleX = 1.1f, selectedScaleY = 1.25f;

    void SetShown(bool flag, bool animation);
    void SetLocked(bool flag);
    void SetSelected(bool flag);
};

class GarageUIController : public AnimatedUIController {
public:
    CarUnlockCameraEffect* carUnlockCameraEffect = nullptr;
    Text* textCarName = nullptr;
    Image *filledImageTopSpeed = nullptr, *filledImagePower = nullptr, *filledImageBrakes = nullptr, *filledImageDrift = nullptr;
    Text *textTopSpeed = nullptr, *textPower = nullptr, *textBrakes = nullptr, *textDrift = nullptr;
    Button *buttonUnlockCash = nullptr, *buttonUnlockDiamond = nullptr, *buttonUnlockAds = nullptr;
    Text *textUnlockCash = nullptr, *textUnlockDiamond = nullptr, *textUnlockAds = nullptr;
    Button* buttonSelected = nullptr;
    SceneObject* selectedObject = nullptr;
    Button* buttonCustomize = nullptr;
    RectTransform* readyButtonRectTransform = nullptr;
    RectTransform* playButtonRectTransform = nullptr;
    RectTransform* scrollContent = nullptr;
    RectTransform* scrollViewport = nullptr;
    std::vector<CarUIFrame*> carUIFrames;
    std::function<void(int)> OnFrameSelected;
    std::function<void()> OnEnterCustomize;
    std::function<void()> OnPlay;
    float carFrameDelay = 0.5f, carFrameDuration = 0.25f, carFrameInterval = 0.1f, carFrameScale = 1.15f;
    float frameSpacing = 300.0f;
    float gradientWidth = 480.0f;

    CarUIFrame* currentCarFrame = nullptr;
    int currentCarIndex = -1;

    // Builds the strip's state from the catalogue and the save (once, when created).
    void SetupStrip();
    void CarFrameShown(int index);
    void Unlock(int currencyType);
    void SelectCar();
    void EnterCustomize();
    void Play();
    void Ready();
    void GetFreeRewards();
    void SetReadyMode(bool flag);
    void Show() override;
    void Hide() override;
    void PlayUnlockCameraEffect();

    // Stats of a catalogue index (the same for every player): top speed, power, brakes, drift.
    static std::array<int, 4> Stats(int index);
    bool IsUnlockEffectPlaying() const;

private:
    void UpdateButtons();
    void UnlockShown(int currencyType);
    void InternalShow();
    void InternalHide();
    bool pullScrollContentAnimation = false, carFrameScaleAnimation = false, propertiesAnimation = false;
    bool forceUpdateCurrentCarFrame = true;
    float contentSizeCenterVisiblePosX = 0.0f, contentSizeWidth = 0.0f, scrollSize = 0.0f;
    Tween pullScrollContentTween;
    std::array<Tween, 4> barTweens;
};

}  // namespace vantor
