#pragma once
// The level map: a strip of track cards, one per track of the level list, each locked,
// unlocked or unlockable by one rewarded ad. Pressing an unlocked card closes the map and
// reports the track to the home scene, which opens the garage to pick the car.
#include <functional>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

class TrackViewUIController : public Component {
public:
    RectTransform* rectTransform = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    Image* image = nullptr;
    Color lockedTint{0.34f, 0.36f, 0.42f, 1.0f};
    Button* button = nullptr;
    Text *textTitle = nullptr, *textName = nullptr, *textCash = nullptr, *textDiamond = nullptr;
    SceneObject* rewardObject = nullptr;
    SceneObject* lockObject = nullptr;
    SceneObject* adsObject = nullptr;
    Button* adsButton = nullptr;
    bool locked = false;
    TrackViewUIController* next = nullptr;

    void SetLock(bool flag);
    void SetUnlockable(bool flag);
    void SetData(const std::string& name, int rewardCash, int rewardDiamond);
    void UnlockByRewardAds();
    bool IsUnlockable() const { return adsObject && adsObject->ActiveSelf(); }
};

class MapUIController : public AnimatedUIController {
public:
    RectTransform* scrollContent = nullptr;
    RectTransform* canvasRectTransform = nullptr;
    std::vector<TrackViewUIController*> trackViews;
    std::function<void(int)> OnTrackSelected;
    // Makes the cards the first time the map is shown (the level list is read then).
    std::function<void()> populate;
    float trackFrameDelay = 0.5f, trackFrameDuration = 0.3f, trackFrameInterval = 0.1f, trackFrameScale = 1.15f;
    Vec2 trackFrameTranslation{0.0f, -60.0f};
    float trackTargetScale = 1.0f;
    float trackViewPadding = 30.0f;

    // Lays the cards out and sets their states from the save (once, when created). names: the
    // tracks' names; rewardDiamonds: each track's diamond reward.
    void SetupCards(const std::vector<std::string>& names, const std::vector<int>& rewardDiamonds);
    void Show() override;
    void HideButtonClicked();

private:
    float trackViewStartPos = 0.0f;
    Vec2 trackViewSize{0.0f};
};

}  // namespace vantor
