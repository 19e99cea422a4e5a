#pragma once
// The small screens around the two currencies: their state and rules. The widgets that show
// them sit on the interface toolkit; these components hold what the widgets display (texts,
// the tab strip's position, the stars) and do what their buttons ask.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"
#include "game/core/SceneSingleton.h"

namespace vantor {

struct AspectScale {
    float aspect = 1.0f;
    float scale = 1.0f;
};
// The scale for a screen aspect (width / height) from a table sorted by aspect: between the
// last entry at or below it and the next one; below the table, the first entry's scale.
float ScaleForAspect(const std::vector<AspectScale>& table, float aspect);

// Scales its own rectangle by the screen's aspect (a wide panel fits a phone held upright);
// again whenever the screen changes shape.
class ShopElementScale : public Component {
public:
    std::vector<AspectScale> scalations;
    void Apply(float screenWidth, float screenHeight);

protected:
    void OnEnable() override;
    void OnFrame() override;
};

class CurrencyPanelUIController : public SceneSingleton<CurrencyPanelUIController> {
public:
    std::string textCash, textDiamond;
    int cash = -1, diamond = -1;  // last shown; -1 so the first update always writes

    void UpdateData();
    // The plus button: the scene's shop, unless it is open already.
    void Add();
    void Hack();
    // UpdateData on the panel if there is one (a currency changed); makes none.
    static void Refresh();

protected:
    void OnSingletonCreate() override;
};

class CanvasGroup;
class RectTransform;
class ToggleButton;

// A pack card of the shop, with its place in the entrance order.
struct ShopFrame {
    Ref<RectTransform> rectTransform;
    Ref<CanvasGroup> canvasGroup;
    float delay = 0.0f;  // the entrance order: 0, 1, 2 ...
    Vec2 restPosition{0.0f};
};

class ShopUIController : public Component {
public:
    enum class Tab { Reward, Cash, Diamond };
    static inline ShopUIController* Active = nullptr;

    // The tab strip: three pages side by side, scaled for the screen.
    float stripX = 0.0f;
    float scrollSizeDeltaCanvasSize = 0.0f;
    float contentScale = 1.0f;
    float stripWidth = 3 * 1280.0f, canvasWidth = 1280.0f;
    std::vector<AspectScale> scalations{{4.0f / 3.0f, 0.8f}, {16.0f / 9.0f, 1.0f}, {2.2f, 1.1f}};
    Tab selected = Tab::Reward;
    bool shown = false;
    // The tabs' own buttons: the open one shows its selected sprite.
    Ref<ToggleButton> rewardToggleButton, cashToggleButton, diamondToggleButton;
    // The cards come in one after the other each time the shop opens: faded in, settling from
    // a larger size and an offset.
    std::vector<ShopFrame> shopFrames;
    float frameDelay = 0.5f, frameDuration = 0.3f, frameInterval = 0.1f, frameScale = 1.15f;
    Ease ease = Ease::OutBack;
    Vec2 frameTranslation{0.0f, -40.0f};
    std::function<void()> OnShow, OnHide;

    static constexpr const char* productIds[6] = {"cash_pack_1", "cash_pack_2", "cash_pack_3",
                                                   "diamond_pack_1", "diamond_pack_2", "diamond_pack_3"};

    // The strip's scale for a screen of width x height.
    void ApplyAspect(float screenWidth, float screenHeight);
    void Show();
    void Hide();
    void ClickReward() { SelectTab(Tab::Reward); }
    void ClickCash() { SelectTab(Tab::Cash); }
    void ClickDiamond() { SelectTab(Tab::Diamond); }
    void GetFreeRewards();
    void PurchaseCash1() { Purchase(0); }
    void PurchaseCash2() { Purchase(1); }
    void PurchaseCash3() { Purchase(2); }
    void PurchaseDiamond1() { Purchase(3); }
    void PurchaseDiamond2() { Purchase(4); }
    void PurchaseDiamond3() { Purchase(5); }
    // The strip's x for a tab.
    float TabX(Tab tab) const;
    // Any screen short of diamonds: the scene's shop, unless it is open already.
    static void ShowActive();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void SelectTab(Tab tab);
    void ShowToggles();
    void Purchase(int pack);
    void HideNow();
};

class RewardCashPopup : public Component {
public:
    static inline RewardCashPopup* Active = nullptr;
    static constexpr int reward = 1000;
    bool shown = false;
    void Show() { shown = true; }
    void Close() { shown = false; }
    void WatchRewardedAds();
    // Any screen short of cash: the scene's popup, unless it is open already.
    static void ShowActive();

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

class RateGamePopup : public Component {
public:
    std::function<void()> CloseAction;
    int starScore = 5;
    bool shown = false;
    std::array<bool, 5> starGold{}, starGray{};  // which image of each star shows

    void Show();
    void SelectStar(int index);
    void Submit();
    void Close();

private:
    void UpdateStars();
};

// The swinging needle: left to right over the duration, again from the left, for as long as
// it is enabled.
class SpinUIController : public Component {
public:
    float needleLeftAngle = 91.58301f;
    float needleRightAngle = -91.734f;
    float needleRotateDuration = 1.0f;
    Ref<RectTransform> needleRectTranform;  // turned to the angle at every step
    float angle = 0.0f;  // the needle's z angle now

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vantor
