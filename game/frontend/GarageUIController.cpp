/*
 * Runs the garage screen's car strip and the purchases made from it. SetupStrip fills the frames
 * from the catalogue and the save, and after that a click goes through CarFrameShown, which makes
 * one frame current and refreshes the name, bars and buttons. Unlock, SelectCar and UpdateButtons
 * all act on that current frame, so it must be set before they have any effect. A purchase takes
 * the payment in Unlock, records ownership in UnlockShown, then hides the screen for the
 * fly-through and brings it back when that ends.
 */
#include "game/frontend/GarageUIController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/audio/OneShotUIAudioHandler.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/GarageCameraController.h"
#include "game/services/AppEventTracker.h"
#include "game/services/AdsUtility.h"
#include "game/services/ShopAndPopups.h"

namespace vantor {

// --- one frame of the strip ---

void CarUIFrame::SetShown(bool flag, bool animation) {
    if (isShown == flag || !rectTransform) return;
    isShown = flag;
    // The old tween has to stop first, or two tweens would write the same scale.
    selectedAnimationTween.Kill();
    RectTransform* r = rectTransform;
    const Vec3 target = flag ? Vec3(selectedScaleX, selectedScaleY, 1.0f) : Vec3(1.0f);
    if (!animation) {
        r->localScale = target;
        return;
    }
    // The share of the way still to go, so a half-finished change takes less time. Growing from
    // scale 1.0 takes the full 0.4 s, from 1.05 only 0.2 s; the 0.05 floor keeps the duration
    // above zero.
    const float t = flag ? Math::InverseLerp(selectedScaleX, 1.0f, r->localScale.x) : Math::InverseLerp(1.0f, selectedScaleX, r->localScale.x);
    const float duration = (flag ? 0.4f : 0.2f) * std::max(0.05f, t);
    selectedAnimationTween = Tweens::To([r] { return r->localScale; }, [r](const Vec3& s) { r->localScale = s; }, target, duration)
                                 .SetEase(flag ? Ease::OutBack : Ease::OutQuad)
                                 .SetLink(*this);
}

// The tint changes only when the state does, but the lock object is set on each call.
void CarUIFrame::SetLocked(bool flag) {
    if (isLock != flag) {
        isLock = flag;
        if (image) image->tint = flag ? lockedTint : Color::White();
    }
    if (lockObject) lockObject->SetActive(flag);
}

void CarUIFrame::SetSelected(bool flag) {
    if (isSelected == flag) return;
    isSelected = flag;
    if (selectObject) selectObject->SetActive(flag);
}

// --- the screen ---

std::array<int, 4> GarageUIController::Stats(int index) {
    // Maps a sine of the index to 0..1, so each car gets varied but repeatable numbers with
    // nothing stored. For index 0 the top speed uses sin(1), about 0.84, which becomes 0.92 and
    // then 99 after the fraction is cut.
    auto L = [index](float o) { return (std::sin(float(index) + o) + 1.0f) * 0.5f; };
    return {int(Math::Lerp(80.0f, 101.0f, L(1))), int(Math::Lerp(70.0f, 80.0f, L(2))), int(Math::Lerp(45.0f, 62.0f, L(3))),
            int(Math::Lerp(25.0f, 42.0f, L(4)))};
}

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& id) { return std::find(v.begin(), v.end(), id) != v.end(); }
}  // namespace

// Needs a loaded save, which is read without a null check. The first frame's position is the
// origin for the whole row: with x at 200 and a spacing of 300, the third frame lands at 800.
void GarageUIController::SetupStrip() {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    UserData& save = *UserData::current;
    if (carUIFrames.empty() || !scrollContent) return;
    const Vec2 P = carUIFrames[0]->rectTransform ? carUIFrames[0]->rectTransform->anchoredPosition : Vec2(0.0f);
    for (size_t i = 0; i < carUIFrames.size(); ++i) {
        CarUIFrame* f = carUIFrames[i];
        if (!f) continue;
        if (f->rectTransform) f->rectTransform->anchoredPosition = Vec2(P.x + frameSpacing * float(i), P.y);
        // Frames beyond the catalogue's end are hidden.
        if (i >= catalogue.cars.size()) {
            f->Owner().SetActive(false);
            continue;
        }
        const ArchiveCarTemplate& car = catalogue.cars[i];
        f->id = car.id;
        f->index = int(i);
        f->costCash = car.priceCash;
        f->costDiamond = car.priceDiamond;
        f->costAds = car.priceAds;
        f->customizeProperty = car.property;
        f->isLock = !Contains(save.carData.carIds, car.id);
        f->SetLocked(f->isLock);
        // Set by hand because isLock already holds the new value, so SetLocked sees no change and
        // skips the tint.
        if (f->image) f->image->tint = f->isLock ? f->lockedTint : Color::White();
        // Holds the opposite of the wanted state for a moment, so that SetSelected sees a change
        // and really switches the select object.
        f->isSelected = !Contains(save.carData.selectedCarIds, car.id);
        f->SetSelected(!f->isSelected);
        const int index = int(i);
        if (f->button) f->button->onClick = [this, index] { CarFrameShown(index); };
    }
    const int n = int(std::min(carUIFrames.size(), catalogue.cars.size()));
    // The strip's view must have its size before the frames are placed in it.
    if (UISystem* ui = GetEngine().GetSystem<UISystem>()) ui->Layout();
    // The first frame's x counts as the margin on both sides. With x 200, five frames, a spacing
    // of 300 and a gradientWidth of 480 this is 400 + 1200 + 480 = 2080.
    contentSizeWidth = 2.0f * P.x + float(n - 1) * frameSpacing + gradientWidth;
    scrollContent->sizeDelta.x = contentSizeWidth;
    scrollSize = scrollViewport ? scrollViewport->Rect().width : 1280.0f;
    if (scrollSize <= 0.0f && scrollViewport) scrollSize = scrollViewport->sizeDelta.x;
    // The gradient's width does not count as visible: a view of 1280 gives a centre of 400.
    contentSizeCenterVisiblePosX = (scrollSize - gradientWidth) * 0.5f;
    pullScrollContentAnimation = carFrameScaleAnimation = propertiesAnimation = false;
    // With the three flags off, the first car appears at once and the strip is not pulled. The
    // saved index is clamped to the frames in use, and the inner max keeps the range valid when
    // there are none.
    CarFrameShown(std::clamp(save.carData.currentCarShownIndex, 0, std::max(0, n - 1)));
    pullScrollContentAnimation = carFrameScaleAnimation = propertiesAnimation = true;
    forceUpdateCurrentCarFrame = false;
    InitializeAnimations();
}

void GarageUIController::CarFrameShown(int index) {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (index < 0 || index >= int(carUIFrames.size()) || index >= int(catalogue.cars.size())) return;
    UserData& save = *UserData::current;
    currentCarIndex = index;
    CarUIFrame* frame = carUIFrames[size_t(index)];
    // Only an owned car is remembered, so after looking at a locked one the screen reopens on the
    // last owned car.
    if (Contains(save.carData.carIds, frame->id)) save.carData.currentCarShownIndex = index;
    // Choosing the current frame again stops here, before the bars restart or OnFrameSelected
    // fires, unless InternalShow forces a refresh.
    if (frame == currentCarFrame && !forceUpdateCurrentCarFrame) return;
    if (currentCarFrame) currentCarFrame->SetShown(false, carFrameScaleAnimation);
    frame->SetShown(true, carFrameScaleAnimation);
    currentCarFrame = frame;
    UpdateButtons();

    // Centre the frame in the strip's view, or pull the strip to an end near the ends.
    if (scrollViewport) {
        // The view may have changed size since setup, so the centre is worked out again; a width
        // of zero keeps the old values.
        const float w = scrollViewport->Rect().width;
        if (w > 0.0f) {
            scrollSize = w;
            contentSizeCenterVisiblePosX = (scrollSize - gradientWidth) * 0.5f;
        }
    }
    if (pullScrollContentAnimation && scrollContent && frame->rectTransform) {
        pullScrollContentTween.Kill();
        const float f = frame->rectTransform->anchoredPosition.x;
        const float C = contentSizeCenterVisiblePosX;
        // With a centre of 400, a content width of 2080 and a view of 1280, a frame at 800 pulls
        // the strip to -400. One at 200 lies before the centre and gives 0, and one at 1400 lies
        // past 1200 and gives the end stop, -800.
        float target = C - f;
        if (f < C) target = 0.0f;
        else if (f > contentSizeWidth - C - gradientWidth) target = -(contentSizeWidth - scrollSize);
        // A strip narrower than its view has nothing to scroll.
        if (contentSizeWidth < scrollSize) target = 0.0f;
        RectTransform* content = scrollContent;
        if (std::abs(target - content->anchoredPosition.x) > 0.01f)
            pullScrollContentTween = Tweens::To([content] { return content->anchoredPosition.x; },
                                                [content](float x) { content->anchoredPosition.x = x; }, target, 0.4f)
                                         .SetEase(Ease::OutQuad)
                                         .SetLink(*this);
    }

    const ArchiveCarTemplate& car = catalogue.cars[size_t(index)];
    if (textCarName) {
        std::string upper = car.name;
        // toupper is undefined for negative values, which a plain char can hold, hence the cast.
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        textCarName->text = upper;
    }
    const std::array<int, 4> stats = Stats(index);
    Image* bars[4] = {filledImageTopSpeed, filledImagePower, filledImageBrakes, filledImageDrift};
    Text* texts[4] = {textTopSpeed, textPower, textBrakes, textDrift};
    for (int k = 0; k < 4; ++k) {
        if (texts[k]) texts[k]->text = std::to_string(stats[size_t(k)]);
        Image* bar = bars[k];
        if (!bar) continue;
        // Stopped even when the bar is set directly, since a running tween would overwrite the new
        // value.
        barTweens[size_t(k)].Kill();
        const float v = float(stats[size_t(k)]) / 100.0f;
        if (propertiesAnimation)
            barTweens[size_t(k)] = Tweens::To([bar] { return bar->fillAmount; }, [bar](float a) { bar->fillAmount = a; }, v, 0.4f)
                                       .SetEase(Ease::OutBack)
                                       .SetLink(*this);
        else
            bar->fillAmount = v;
    }
    // Called last, so the listener finds the screen already showing the new car.
    if (OnFrameSelected) OnFrameSelected(index);
}

void GarageUIController::UpdateButtons() {
    CarUIFrame* f = currentCarFrame;
    if (!f) return;
    auto show = [](Component* c, bool on) {
        if (c) c->Owner().SetActive(on);
    };
    // Cash takes precedence over ads, while diamonds can stand beside either. A car priced at 5000
    // cash, 50 diamonds and 3 ads shows the cash and diamond buttons only.
    if (f->isLock) {
        const bool cash = f->costCash > 0;
        const bool ads = f->costAds > 0 && !cash;
        show(buttonUnlockCash, cash);
        show(buttonUnlockAds, ads);
        show(buttonUnlockDiamond, f->costDiamond > 0);
        if (textUnlockCash) textUnlockCash->text = Text::FormatNumber(f->costCash);
        if (textUnlockDiamond) textUnlockDiamond->text = Text::FormatNumber(f->costDiamond);
        if (textUnlockAds && UserData::current)
            textUnlockAds->text = std::to_string(UserData::current->adsData.GetRewardedAdsCount(f->id)) + "/" + std::to_string(f->costAds);
        if (selectedObject) selectedObject->SetActive(false);
        show(buttonSelected, false);
    } else {
        show(buttonUnlockCash, false);
        show(buttonUnlockAds, false);
        show(buttonUnlockDiamond, false);
        // The select button and the selected mark swap places, so just one of them shows.
        if (selectedObject) selectedObject->SetActive(f->isSelected);
        show(buttonSelected, !f->isSelected);
    }
    // Locked cars have nothing to customize; the diamond price takes that place.
    show(buttonCustomize, !f->isLock);
}

// Takes 0 for cash, 1 for diamonds and 2 for ads. Cash and diamonds are charged here before
// UnlockShown runs; a price of zero or less means the car is not sold for that currency. A balance
// equal to the price is enough, and a smaller one opens a popup and charges nothing.
void GarageUIController::Unlock(int currencyType) {
    CarUIFrame* f = currentCarFrame;
    if (!f || !f->isLock || !UserData::current) return;
    UserData& save = *UserData::current;
    switch (currencyType) {
        case 2: {
            const std::string id = f->id;
            // The player may have moved to another car by the time the ad ends, so the callback
            // keeps its own id and frame reference.
            Ref<CarUIFrame> frame(f);
            AdsUtility::ShowRewarded("unlock_car", [this, frame, id] {
                if (!UserData::current) return;
                UserData& s = *UserData::current;
                // The count including this ad: with 2 watched and a price of 3, n is 3 and the car
                // unlocks. It is saved before the frame is checked, so the ad counts even if the
                // frame is gone.
                const int n = s.adsData.GetRewardedAdsCount(id) + 1;
                s.adsData.AddRewardedAdsCount(id, 1);
                CarUIFrame* fr = frame.Get();
                if (!fr || !fr->isLock) return;
                if (n >= fr->costAds) {
                    // UnlockShown works on the current frame, so it may run only while that is
                    // still the car the ad was for.
                    if (fr == currentCarFrame) UnlockShown(2);
                } else if (fr == currentCarFrame && textUnlockAds) {
                    textUnlockAds->text = std::to_string(n) + "/" + std::to_string(fr->costAds);
                }
            });
            return;
        }
        case 1:
            if (f->costDiamond <= 0) return;
            if (save.diamond < f->costDiamond) {
                ShopUIController::ShowActive();
                return;
            }
            save.diamond -= f->costDiamond;
            UnlockShown(1);
            return;
        case 0:
            if (f->costCash <= 0) return;
            if (save.cash < f->costCash) {
                RewardCashPopup::ShowActive();
                return;
            }
            save.cash -= f->costCash;
            UnlockShown(0);
            return;
        default:
            return;
    }
}

void GarageUIController::UnlockShown(int currencyType) {
    CarUIFrame* f = currentCarFrame;
    UserData& save = *UserData::current;
    // Ownership comes first, because SelectCar refuses a car that is not in carIds.
    if (!Contains(save.carData.carIds, f->id)) save.carData.carIds.push_back(f->id);
    save.carData.currentCarShownIndex = f->index;
    SelectCar();
    // Added only when the save has no record for this car, which avoids duplicates.
    if (f->customizeProperty && !save.carData.GetCustomizeProperty(f->id)) save.carData.carCustomizeKeepers.push_back(f->customizeProperty);
    CurrencyPanelUIController::Refresh();
    f->SetLocked(false);
    // SelectCar refreshed the buttons while the frame still counted as locked, so they are
    // refreshed again now.
    UpdateButtons();
    PlayUnlockCameraEffect();
    AppEventTracker::PushEvent_UnlockCar(currencyType, f->id);
}

void GarageUIController::SelectCar() {
    CarUIFrame* f = currentCarFrame;
    if (!f || !UserData::current) return;
    // Only owned cars go onto the tracks (a car being unlocked is owned already).
    if (!Contains(UserData::current->carData.carIds, f->id)) return;
    auto& selected = UserData::current->carData.selectedCarIds;
    if (Contains(selected, f->id)) {
        f->SetSelected(true);
        UpdateButtons();
        return;
    }
    // A full list drops its oldest entry: with a limit of 2, choosing c after a and b leaves b and
    // c. The id is copied before the erase, which would invalidate a reference to it.
    if (int(selected.size()) >= CarData::maxSelectedCarCount) {
        const std::string oldest = selected.front();
        selected.erase(selected.begin());
        for (CarUIFrame* other : carUIFrames)
            if (other && other->id == oldest) other->SetSelected(false);
    }
    selected.push_back(f->id);
    f->SetSelected(true);
    UpdateButtons();
}

void GarageUIController::EnterCustomize() {
    if (!currentCarFrame || currentCarFrame->isLock) return;
    SetActive(false);
    if (OnEnterCustomize) OnEnterCustomize();
}

void GarageUIController::Play() {
    if (OnPlay) OnPlay();
}

void GarageUIController::Ready() { Hide(); }

void GarageUIController::GetFreeRewards() {
    // The reward is paid in the callback and touches only the save and the currency panel, so it
    // does not depend on this screen still existing.
    AdsUtility::ShowRewarded("free_rewards_garage", [] {
        if (!UserData::current) return;
        UserData::current->diamond += 40;
        CurrencyPanelUIController::Refresh();
    });
}

void GarageUIController::SetReadyMode(bool flag) {
    if (readyButtonRectTransform) readyButtonRectTransform->Owner().SetActive(flag);
    if (playButtonRectTransform) playButtonRectTransform->Owner().SetActive(!flag);
}

void GarageUIController::Show() {
    if (OnShow) OnShow();
    InternalShow();
    if (OneShotUIAudioHandler* s = OneShotUIAudioHandler::current.Get()) s->PlayPopupShow();
}

// The part of showing that the return from the fly-through shares with Show, without OnShow or the
// popup sound.
void GarageUIController::InternalShow() {
    Owner().SetActive(true);
    if (fadeOutAnimation && fadeOutAnimation->canvasGroup) fadeOutAnimation->canvasGroup->alpha = 1.0f;
    Block(showBlockDuration);
    for (UIAnimationBase* a : showAnimations)
        if (a) a->PlayTween();
    if (UISystem* ui = GetEngine().GetSystem<UISystem>()) ui->Layout();
    const int shown = UserData::current ? UserData::current->carData.currentCarShownIndex : 0;
    for (size_t i = 0; i < carUIFrames.size(); ++i) {
        CarUIFrame* f = carUIFrames[i];
        if (!f || !f->rectTransform) continue;
        // Frames appear one after another: with the default values the third starts at 0.5 + 0.2 =
        // 0.7 s.
        const float delay = carFrameDelay + carFrameInterval * float(i);
        if (CanvasGroup* g = f->canvasGroup) {
            g->alpha = 0.0f;
            Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.0f, carFrameDuration).SetDelay(delay).SetLink(*f);
        }
        RectTransform* r = f->rectTransform;
        f->selectedAnimationTween.Kill();
        r->localScale = Vec3(carFrameScale, carFrameScale, 1.0f);
        const bool isShownFrame = int(i) == shown;
        // Set directly to match the tween below. If another frame was current before, both
        // SetShown calls in CarFrameShown then find nothing to change and leave these tweens
        // running.
        f->isShown = isShownFrame;
        const Vec3 to = isShownFrame ? Vec3(CarUIFrame::selectedScaleX, CarUIFrame::selectedScaleY, 1.0f) : Vec3(1.0f);
        f->selectedAnimationTween =
            Tweens::To([r] { return r->localScale; }, [r](const Vec3& s) { r->localScale = s; }, to, carFrameDuration).SetDelay(delay).SetLink(*f);
    }
    // Forced, so the bars, buttons and listener are refreshed even when the same car is shown
    // again.
    forceUpdateCurrentCarFrame = true;
    CarFrameShown(shown);
    forceUpdateCurrentCarFrame = false;
}

void GarageUIController::Hide() { AnimatedUIController::Hide(); }

void GarageUIController::InternalHide() {
    // OnHide is taken out while the base class hides the screen, then put back for the next
    // ordinary Hide. It is cleared explicitly because a moved-from std::function has no guaranteed
    // state.
    auto keep = std::move(OnHide);
    OnHide = nullptr;
    AnimatedUIController::Hide();
    OnHide = std::move(keep);
}

bool GarageUIController::IsUnlockEffectPlaying() const { return carUnlockCameraEffect && carUnlockCameraEffect->IsPlaying(); }

void GarageUIController::PlayUnlockCameraEffect() {
    // Without an effect, or on an inactive screen, nothing is hidden and the garage stays as it
    // is.
    if (!IsActive() || !carUnlockCameraEffect) return;
    // The screen steps aside (no hide callback) while the camera flies round the new car.
    InternalHide();
    // The callback runs at the end of the flight and holds a Ref, so it does nothing if the screen
    // has been destroyed meanwhile.
    Ref<GarageUIController> self(this);
    carUnlockCameraEffect->Play([self] {
        if (GarageUIController* g = self.Get()) g->InternalShow();
    });
}

}  // namespace vantor
