/*
 * Builds and animates the horizontal strip of track cards, and handles locking, unlocking by
 * rewarded ad and leaving the map. SetupCards lays the cards out and derives each one's state from
 * the player's level; Show then reuses the stored start position and card size to bring the
 * visible cards in one after another. A tap on an open card closes the map and reports its index
 * through OnTrackSelected. An ad unlock raises the level and passes the offer on to the next card.
 */
#include "game/frontend/MapUIController.h"

#include "game/audio/OneShotUIAudioHandler.h"
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"
#include "game/session/TrackCommonData.h"

namespace vantor {

void TrackViewUIController::SetLock(bool flag) {
    // An unchanged state returns early, so tint, icons and button are touched only on a real
    // change.
    if (locked == flag) return;
    locked = flag;
    if (image) image->tint = flag ? lockedTint : Color::White();
    if (lockObject) lockObject->SetActive(flag);
    if (rewardObject) rewardObject->SetActive(!flag);
    if (button) button->interactable = !flag;
}

void TrackViewUIController::SetUnlockable(bool flag) {
    if (adsObject) adsObject->SetActive(flag);
    // The reward and the ad offer do not show together, and a locked card shows no reward. This
    // reads locked, so SetLock has to run first.
    if (rewardObject) rewardObject->SetActive(!flag && !locked);
}

void TrackViewUIController::SetData(const std::string& name, int rewardCash, int rewardDiamond) {
    if (textTitle) textTitle->text = name;
    if (textCash) textCash->text = Text::FormatNumber(rewardCash);
    if (textDiamond) textDiamond->text = Text::FormatNumber(rewardDiamond);
    // Each number sits in a row with its icon: the rows are what move and hide.
    auto row = [](Text* t) -> SceneObject* {
        if (!t) return nullptr;
        Transform* p = t->GetTransform().Parent();
        return p ? &p->Owner() : &t->Owner();
    };
    auto place = [&](Text* t, Vec2 p) {
        if (SceneObject* r = row(t)) RectTransform::Of(*r)->anchoredPosition = p;
    };
    auto show = [&](Text* t, bool on) {
        if (SceneObject* r = row(t)) r->SetActive(on);
    };
    // Two rewards sit side by side at -70 and 70; a single one is centred and the other row
    // hidden. If both are zero the rows stay as they are.
    if (rewardCash > 0 && rewardDiamond > 0) {
        show(textCash, true);
        show(textDiamond, true);
        place(textCash, Vec2(-70.0f, 0.0f));
        place(textDiamond, Vec2(70.0f, 0.0f));
    } else if (rewardCash > 0) {
        show(textDiamond, false);
        place(textCash, Vec2(0.0f, 0.0f));
    } else if (rewardDiamond > 0) {
        show(textCash, false);
        place(textDiamond, Vec2(0.0f, 0.0f));
    }
}

void TrackViewUIController::UnlockByRewardAds() {
    Ref<TrackViewUIController> self(this);
    AdsUtility::ShowRewarded("unlock_track", [self] {
        TrackViewUIController* card = self.Get();
        // Checked when the ad ends: the card may be gone, or already unlocked, and then the level
        // must not rise a second time.
        if (!card || !card->locked || !UserData::current) return;
        // The offer belongs to the card whose index equals the level, so adding one opens exactly
        // that card. At level 3, card 3 opens, the level becomes 4 and card 4 gets the offer, just
        // as SetupCards would decide.
        UserData::current->level += 1;
        card->SetLock(false);
        if (card->next) card->next->SetUnlockable(true);
    });
}

void MapUIController::SetupCards(const std::vector<std::string>& names, const std::vector<int>& rewardDiamonds) {
    if (trackViews.empty() || !trackViews[0]->rectTransform) return;
    const int level = UserData::current ? UserData::current->level : 1;
    trackViewStartPos = trackViews[0]->rectTransform->anchoredPosition.x;
    // The width is stored already scaled, because the cards are drawn at trackTargetScale and
    // spacing must use their visible size.
    trackViewSize = trackViews[0]->rectTransform->sizeDelta * trackTargetScale;
    const int n = int(trackViews.size());
    // The left margin is repeated on the right. With start 100, scaled width 200, padding 20 and
    // three cards, the strip is 600 + 40 + 200 = 840 wide.
    if (scrollContent)
        scrollContent->sizeDelta.x = trackViewSize.x * n + trackViewPadding * (n - 1) + 2.0f * trackViewStartPos;
    for (int i = 0; i < n; ++i) {
        TrackViewUIController* card = trackViews[size_t(i)];
        card->rectTransform->anchoredPosition = Vec2(trackViewStartPos + (trackViewPadding + trackViewSize.x) * i, 0.0f);
        card->rectTransform->localScale = Vec3(trackTargetScale, trackTargetScale, 1.0f);
        // At level 3, cards 0 to 2 are open, card 3 is locked with an ad offer, and the later ones
        // are just locked.
        card->SetLock(i >= level);
        card->SetUnlockable(i == level);
        card->SetData("TRACK " + std::to_string(i + 1), TrackCommonData::GetRewardCashForLevel(i + 1),
                      i < int(rewardDiamonds.size()) ? rewardDiamonds[size_t(i)] : 0);
        if (card->textName) card->textName->text = i < int(names.size()) ? names[size_t(i)] : std::string();
        card->next = i + 1 < n ? trackViews[size_t(i + 1)] : nullptr;
        if (card->button)
            card->button->onClick = [this, i] {
                SetActive(false);
                if (OnTrackSelected) OnTrackSelected(i);
            };
        if (card->adsButton) card->adsButton->onClick = [card] { card->UnlockByRewardAds(); };
    }
    InitializeAnimations();
}

void MapUIController::Show() {
    // The cards are built on the first Show, before the layout below reads them. The function is
    // taken out and cleared before it runs, so it cannot run twice.
    if (populate) {
        auto make = std::move(populate);
        populate = nullptr;
        make();
    }
    Owner().SetActive(true);
    if (fadeOutAnimation && fadeOutAnimation->canvasGroup) fadeOutAnimation->canvasGroup->alpha = 1.0f;
    if (OnShow) OnShow();
    Block(showBlockDuration);
    for (UIAnimationBase* a : showAnimations)
        if (a) a->PlayTween();
    // The cards in view come in one after another; those out of view are left as they are.
    const float canvasW = canvasRectTransform ? canvasRectTransform->Rect().width : 1280.0f;
    const float stripX = scrollContent ? scrollContent->anchoredPosition.x : 0.0f;
    float d = trackFrameDelay;
    for (size_t i = 0; i < trackViews.size(); ++i) {
        TrackViewUIController* card = trackViews[i];
        RectTransform* r = card ? card->rectTransform : nullptr;
        if (!r) continue;
        const Vec2 home(trackViewStartPos + (trackViewPadding + trackViewSize.x) * float(i), 0.0f);
        // Every card is put back at its place, even those out of view, so one left displaced by an
        // earlier entrance is corrected.
        r->anchoredPosition = home;
        const float x = stripX + home.x;
        // Treats x as the card's left edge; a card partly in view counts as visible. Skipped cards
        // add no delay, so the first visible one always starts at trackFrameDelay +
        // trackFrameInterval.
        if (!(x + trackViewSize.x > 0.0f && x < canvasW)) continue;
        d += trackFrameInterval;
        if (CanvasGroup* g = card->canvasGroup) {
            // The starting pose is applied now rather than when the tween begins, so a card stays
            // invisible during its delay.
            g->alpha = 0.0f;
            Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.0f, trackFrameDuration).SetDelay(d).SetLink(*card);
        }
        r->localScale = Vec3(trackFrameScale, trackFrameScale, 1.0f);
        Tweens::To([r] { return r->localScale; }, [r](const Vec3& s) { r->localScale = s; }, Vec3(trackTargetScale, trackTargetScale, 1.0f),
                   trackFrameDuration)
            .SetDelay(d)
            .SetEase(Ease::OutBack)
            .SetLink(*card);
        r->anchoredPosition = home + trackFrameTranslation;
        Tweens::To([r] { return Vec3(r->anchoredPosition, 0.0f); }, [r](const Vec3& p) { r->anchoredPosition = Vec2(p.x, p.y); },
                   Vec3(home, 0.0f), trackFrameDuration)
            .SetDelay(d)
            .SetEase(Ease::OutBack)
            .SetLink(*card);
    }
    if (OneShotUIAudioHandler* s = OneShotUIAudioHandler::current.Get()) s->PlayPopupShow();
}

void MapUIController::HideButtonClicked() {
    // A player in the first session below level 2, or one without user data, leaves without an ad.
    // This is the same condition LeaveGarage uses.
    const bool first = !UserData::current || (UserData::current->session <= 1 && UserData::current->level < 2);
    if (first) {
        Hide();
        return;
    }
    // The ad closes later, so the map is looked up again through the Ref before it is hidden.
    Ref<MapUIController> self(this);
    AdsUtility::ShowInterstitial("exit_trackview", [self] {
        if (MapUIController* m = self.Get()) m->Hide();
    });
}

}  // namespace vantor
