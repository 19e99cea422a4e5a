/*
 * Runs the shop, the currency panel, the reward and rating popups and a swinging needle. Balances
 * live in UserData::current; code here that changes them then updates the panel, which compares
 * them with the numbers it last showed. The shop and the cash popup publish themselves through a
 * static Active pointer so other screens can open them without holding a reference. Ads, purchases
 * and tweens finish later, so their callbacks mostly hold Refs and check them before use.
 */
#include "game/services/ShopAndPopups.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/services/Services.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/audio/OneShotUIAudioHandler.h"
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"
#include "game/services/AppEventTracker.h"
#include "game/services/RemoteConfigControl.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

float ScaleForAspect(const std::vector<AspectScale>& t, float a) {
    if (t.empty()) return 1.0f;
    size_t i = 0, j = 0;
    bool found = false;
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k].aspect <= a) {
            i = k;
            found = true;
        }
    // Past the last entry j equals i, so the span is 0 and that entry's scale is used. Below the
    // first entry both stay 0, with the same effect.
    if (found) j = std::min(i + 1, t.size() - 1);
    const float span = t[j].aspect - t[i].aspect;
    const float f = span == 0.0f ? 0.0f : std::clamp((a - t[i].aspect) / span, 0.0f, 1.0f);
    return t[i].scale + (t[j].scale - t[i].scale) * f;
}

// Aspect scaler.

void ShopElementScale::Apply(float w, float h) {
    // A screen without area would make the division below meaningless, so the last scale stays.
    if (w <= 0.0f || h <= 0.0f) return;
    if (RectTransform* r = RectTransform::Of(Owner())) {
        const float k = ScaleForAspect(scalations, w / h);
        r->localScale = Vec3(k, k, 1.0f);
    }
}

void ShopElementScale::OnEnable() { OnFrame(); }

void ShopElementScale::OnFrame() {
    if (UISystem* ui = GetEngine().GetSystem<UISystem>()) Apply(float(ui->ScreenWidth()), float(ui->ScreenHeight()));
}

// Currency panel.

void CurrencyPanelUIController::OnSingletonCreate() {
    UserData::Load(false);
    UpdateData();
}

void CurrencyPanelUIController::UpdateData() {
    // Without user data the previous texts stay as they are.
    if (!UserData::current) return;
    if (UserData::current->cash != cash) {
        cash = UserData::current->cash;
        textCash = std::to_string(cash);
    }
    if (UserData::current->diamond != diamond) {
        diamond = UserData::current->diamond;
        textDiamond = std::to_string(diamond);
    }
}

void CurrencyPanelUIController::Add() { ShopUIController::ShowActive(); }

void CurrencyPanelUIController::Refresh() {
    // Tested before Instance() so that a refresh does not create a panel.
    if (IsInstanceExisting())
        if (CurrencyPanelUIController* p = Instance()) p->UpdateData();
}

// Repeated calls switch a balance between low and high: 100 or more drops to 50, and the next call
// adds a random amount.
void CurrencyPanelUIController::Hack() {
    UserData* d = UserData::current.get();
    if (!d) return;
    if (d->cash >= 100) d->cash = 50;
    else d->cash += Random::Range(10000, 50000);
    if (d->diamond >= 100) d->diamond = 50;
    else d->diamond += Random::Range(1000, 5000);
    UpdateData();
}

namespace {
void RefreshPanel() { CurrencyPanelUIController::Refresh(); }
}  // namespace

// Shop.

void ShopUIController::OnCreate() { Active = this; }
void ShopUIController::OnDestroy() {
    // A newer shop may have taken over Active, and destroying the older one must not clear it.
    if (Active == this) Active = nullptr;
    Tweens::Kill(this);
}

void ShopUIController::ShowActive() {
    if (Active && !Active->shown) Active->Show();
}

void ShopUIController::ApplyAspect(float w, float h) {
    if (w <= 0.0f || h <= 0.0f) return;
    contentScale = ScaleForAspect(scalations, w / h);
    // How far the scaled strip reaches beyond the canvas. At 16:9 the scale is 1, so 3840 - 1280 =
    // 2560, and TabX gives 0, -1280 and -2560. TabX depends on this value, so call ApplyAspect
    // before switching tabs.
    scrollSizeDeltaCanvasSize = std::abs(stripWidth * contentScale - canvasWidth);
}

float ShopUIController::TabX(Tab tab) const {
    switch (tab) {
        case Tab::Reward: return 0.0f;
        case Tab::Cash: return -0.5f * scrollSizeDeltaCanvasSize;
        case Tab::Diamond: return -scrollSizeDeltaCanvasSize;
    }
    return 0.0f;
}

void ShopUIController::Show() {
    Tweens::Kill(this);
    stripX = 0.0f;
    shown = true;
    if (OnShow) OnShow();
    for (const ShopFrame& f : shopFrames) {
        RectTransform* r = f.rectTransform.Get();
        if (!r) continue;
        // Reopening during an entrance would leave two sets of tweens writing to the same card;
        // its tweens carry r as target, so this removes the old set.
        Tweens::Kill(r);
        const float delay = frameDelay + f.delay * frameInterval;
        Ref<RectTransform> rect = f.rectTransform;
        Ref<CanvasGroup> group = f.canvasGroup;
        const Vec2 rest = f.restPosition, offset = frameTranslation;
        const float from = frameScale;
        // Poses the card for progress t: at 0 it has scale 1.15 and sits 40 below its rest
        // position, at 1 it is at rest. OutBack overshoots, so t can pass 1: at 1.1 the scale is
        // 0.985 and the card is 4 above rest.
        auto place = [rect, group, rest, offset, from](float t, float a) {
            if (RectTransform* q = rect.Get()) {
                const float k = from + (1.0f - from) * t;
                q->localScale = Vec3(k, k, 1.0f);
                q->anchoredPosition = rest + offset * (1.0f - t);
            }
            if (CanvasGroup* g = group.Get()) g->alpha = a;
        };
        // Applied at once so the card is invisible while its delay runs; the third card waits 0.5
        // + 2 * 0.1 = 0.7 seconds.
        place(0.0f, 0.0f);
        Tweens::Value(0.0f, 1.0f, frameDuration, [group](float a) {
            if (CanvasGroup* g = group.Get()) g->alpha = a;
        }).SetDelay(delay).SetTarget(r).SetLink(*this);
        // Separate from the fade so that the overshooting ease does not reach the alpha. It passes
        // the group's current alpha back in, leaving the fade's value unchanged.
        Tweens::Value(0.0f, 1.0f, frameDuration, [place, group](float t) {
            const CanvasGroup* g = group.Get();
            place(t, g ? g->alpha : 1.0f);
        }).SetDelay(delay).SetEase(ease).SetTarget(r).SetLink(*this);
    }
    if (OneShotUIAudioHandler* s = OneShotUIAudioHandler::current.Get()) s->PlayPopupShow();
    selected = Tab::Reward;
    ShowToggles();
}

void ShopUIController::ShowToggles() {
    const std::pair<ToggleButton*, Tab> toggles[3] = {
        {rewardToggleButton.Get(), Tab::Reward}, {cashToggleButton.Get(), Tab::Cash}, {diamondToggleButton.Get(), Tab::Diamond}};
    for (const auto& [toggle, tab] : toggles)
        if (toggle) toggle->SetSelected(tab == selected);
}

void ShopUIController::SelectTab(Tab tab) {
    selected = tab;
    ShowToggles();
    Tweens::Kill(this);
    // Slides from the strip's present x, so a tab picked in mid-slide causes no jump.
    Tweens::To([this] { return stripX; }, [this](float x) { stripX = x; }, TabX(tab), 0.25f).SetLink(*this);
}

void ShopUIController::Hide() {
    const UserData* d = UserData::current.get();
    // Session 1 at level 1 closes without an ad; session 1 at level 2 tries one first. Until the
    // ad's callback arrives, shown stays true and ShowActive does nothing.
    if (d && (d->session > 1 || d->level > 1)) {
        Ref<ShopUIController> self(this);
        AdsUtility::ShowInterstitial("exit_shop", [self] {
            if (ShopUIController* s = self.Get()) s->HideNow();
        });
        return;
    }
    HideNow();
}

void ShopUIController::HideNow() {
    // Runs while shown is still true, so calling ShowActive from OnHide will not reopen the shop.
    if (OnHide) OnHide();
    shown = false;
}

// The callback captures nothing from the shop, so the diamonds are credited even if it has been
// destroyed meanwhile.
void ShopUIController::GetFreeRewards() {
    AdsUtility::ShowRewarded(
        "free_rewards_shop",
        [] {
            if (UserData::current) UserData::current->diamond += 40;
            RefreshPanel();
        },
        nullptr);
}

// pack indexes both amounts and productIds, so their order must agree: 0 to 2 are cash, 3 to 5
// diamonds. Pack 3 is "diamond_pack_1" and pays 350 diamonds.
void ShopUIController::Purchase(int pack) {
    // Cash packs pay cash and diamond packs pay diamonds.
    static constexpr int amounts[6] = {37500, 10500, 220000, 350, 100, 2000};
    PurchaseStore* store = Services::Store();
    if (!store || pack < 0 || pack >= 6) return;
    store->Purchase(productIds[pack], [pack](PurchaseResult r) {
        // Nothing is logged or credited for a result other than Granted.
        if (r != PurchaseResult::Granted || !UserData::current) return;
        AppEventTracker::PushEvent_Iap(productIds[pack]);
        if (pack < 3) UserData::current->cash += amounts[pack];
        else UserData::current->diamond += amounts[pack];
        RefreshPanel();
    });
}

// Cash reward popup.

void RewardCashPopup::OnCreate() { Active = this; }
void RewardCashPopup::OnDestroy() {
    if (Active == this) Active = nullptr;
}

void RewardCashPopup::ShowActive() {
    if (Active && !Active->shown) Active->Show();
}

void RewardCashPopup::WatchRewardedAds() {
    Ref<RewardCashPopup> self(this);
    AdsUtility::ShowRewarded(
        "free_rewards_cash",
        [self] {
            // Paid whether or not the popup still exists; only closing it needs the Ref.
            if (UserData::current) UserData::current->cash += reward;
            RefreshPanel();
            if (RewardCashPopup* p = self.Get()) p->Close();
        },
        nullptr);
}

// Rating popup.

void RateGamePopup::Show() {
    starScore = 5;
    UpdateStars();
    shown = true;
}

void RateGamePopup::SelectStar(int index) {
    // index is a count of stars, not a position: 3 turns the first three gold and the last two
    // gray, and 0 turns all gray.
    starScore = std::clamp(index, 0, 5);
    UpdateStars();
}

void RateGamePopup::UpdateStars() {
    for (int i = 0; i < 5; ++i) {
        starGray[i] = i >= starScore;
        starGold[i] = i < starScore;
    }
}

void RateGamePopup::Submit() {
    // With the default minimum of 4, scores 4 and 5 mark the game as rated and open the store page
    // if one is configured. A lower score just closes the popup, leaving rated as it was.
    if (starScore >= RemoteConfigControl::minRatingScore) {
        if (UserData::current) UserData::current->rated = true;
        const std::string& url = Services::Settings().storePageUrl;
        if (!url.empty()) Services::OpenUrl(url);
    }
    Close();
}

void RateGamePopup::Close() {
    // Cleared before CloseAction, so an action that shows the popup again is not undone.
    shown = false;
    if (CloseAction) CloseAction();
}

// Needle.

void SpinUIController::OnEnable() {
    auto turn = [this](float a) {
        angle = a;
        if (RectTransform* r = needleRectTranform.Get()) r->localRotation = a;
    };
    // Puts the needle at the left at once, so enabling it again does not briefly show the angle
    // where it stopped.
    turn(needleLeftAngle);
    Tweens::Value(needleLeftAngle, needleRightAngle, needleRotateDuration, turn)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Restart)
        .SetLink(*this);
}

// The endless tween writes through a raw this pointer, so it must not go on running after the
// component is disabled.
void SpinUIController::OnDisable() { Tweens::Kill(this); }

}  // namespace vantor
