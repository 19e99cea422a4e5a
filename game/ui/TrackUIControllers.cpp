/*
 * Drives the track screens' entrances, fades and button presses with tweens. A Show method first
 * puts its widgets in their starting look and then starts tweens towards the resting look, so the
 * first frame drawn is already the start of the motion. Button methods pass the press to a
 * callback if one is set, and several also log the click. The level-complete screen depends on
 * order: OnCreate records the resting places, Show animates back to them, and SetReward supplies
 * the counts that the running tick reads. Callbacks that may run late hold a Ref and test it
 * before touching the screen.
 */
#include "game/ui/TrackUIControllers.h"

#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "game/audio/AudioMaster.h"
#include "game/services/AdsUtility.h"
#include "game/services/AppEventTracker.h"
#include "game/ui/SettingsUIController.h"

namespace vantor {
namespace {

// The getter and setter capture a bare pointer, so the tween is linked to the group it changes.
// The same holds for the two helpers below.
Tween FadeGroup(CanvasGroup* g, float to, float duration) {
    return Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, to, duration).SetLink(*g);
}

// The tween works on Vec3 while an anchored position is a Vec2, so z is filled with 0 on the way
// in and dropped on the way out.
Tween MoveRect(RectTransform* r, Vec2 to, float duration) {
    return Tweens::To([r] { return Vec3(r->anchoredPosition, 0.0f); }, [r](const Vec3& v) { r->anchoredPosition = Vec2(v); },
                      Vec3(to, 0.0f), duration)
        .SetLink(*r);
}

Tween FadeImage(Image* i, Color to, float duration) {
    return Tweens::To([i] { return i->color; }, [i](const Color& c) { i->color = c; }, to, duration).SetLink(*i);
}

}  // namespace

// ---- HUD ----------------------------------------------------------------------------------

void TrackPlayUIController::Pause() {
    if (OnPause) OnPause();
}

// Leaves the HUD showing, unlike Replay on the fail and level-complete screens, which hide first.
void TrackPlayUIController::Replay() {
    if (OnReplay) OnReplay();
    AppEventTracker::LogEntryClick("reset");
}

void TrackPlayUIController::Show() {
    BaseUIController::Show();
    if (!canvasGroup) return;
    canvasGroup->alpha = 0.0f;
    FadeGroup(canvasGroup, 1.0f, 0.35f);
}

// Zero or less hides both the label and the button; 3 shows "x3" and the button. A positive count
// also turns the button back on after an earlier SetBackButtonEnabled(false).
void TrackPlayUIController::SetResetRemainingCount(int count) {
    // Stored before anything else because SetBackButtonEnabled, called at the end, reads it.
    resetRemainingCount = count;
    if (count <= 0) {
        if (textResetCount) textResetCount->Owner().SetActive(false);
        if (backButton) backButton->SetActive(false);
        return;
    }
    if (textResetCount) {
        textResetCount->text = "x" + std::to_string(count);
        textResetCount->Owner().SetActive(true);
    }
    SetBackButtonEnabled(true);
}

// The flag alone cannot show the button: with no resets left, true still hides it. The count
// starts at 0, so a count has to be set first.
void TrackPlayUIController::SetBackButtonEnabled(bool flag) {
    if (backButton) backButton->SetActive(flag && resetRemainingCount > 0);
}

void TrackPlayUIController::ShowCheckPointNotification() {
    if (!checkPointCanvasGroup) return;
    // A second checkpoint restarts the notice rather than stacking a second one.
    if (showCheckPointTween.IsActive()) showCheckPointTween.Kill();
    CanvasGroup* g = checkPointCanvasGroup;
    g->Owner().SetActive(true);
    g->alpha = 0.0f;
    Ref<SceneObject> node(&g->Owner());
    // Fade in 0.2 s, hold 0.5 s, fade out 0.2 s: the node goes inactive about 0.9 s after the
    // checkpoint.
    showCheckPointTween = Tweens::MakeSequence();
    showCheckPointTween.Append(FadeGroup(g, 1.0f, 0.2f))
        .AppendInterval(0.5f)
        .Append(FadeGroup(g, 0.0f, 0.2f))
        .AppendCallback([node] {
            if (node) node->SetActive(false);
        });
    showCheckPointTween.SetLink(*g);
}

void TrackPlayUIController::OnFrame() {
    if (Input::GetGamepadButtonDown(GamepadButton::Start)) Pause();
}

// ---- pause --------------------------------------------------------------------------------

void TrackPauseUIController::OnStart() {
    // The handlers must be in place before the values are set below. SetNormalizedValue calls
    // OnValueChanged, and that call is what fills in the label and the bar; in the other order
    // both would keep their authored look until the first drag.
    if (musicSlider) musicSlider->OnValueChanged = [this](float v) { OnMusicSliderUpdate(v); };
    if (soundSlider) soundSlider->OnValueChanged = [this](float v) { OnSoundSliderUpdate(v); };
    AudioMaster& m = AudioMaster::GetInstance();
    if (musicSlider) musicSlider->SetNormalizedValue(m.GetVolume(AudioGroup::Music));
    if (soundSlider) soundSlider->SetNormalizedValue(m.GetVolume(AudioGroup::Effect));
}

// Time stops and resumes with the component being enabled and disabled, not with the buttons, so
// however the screen is switched off, time runs again. The scale goes back to 1, not to a
// remembered value.
void TrackPauseUIController::OnEnable() { Time::SetTimeScale(0.0f); }
void TrackPauseUIController::OnDisable() { Time::SetTimeScale(1.0f); }

void TrackPauseUIController::Continue() {
    // The ad may end after this screen is gone, so the callback holds a Ref and does nothing if
    // the screen no longer exists.
    Ref<TrackPauseUIController> self(this);
    AdsUtility::ShowInterstitial("continue", [self] {
        if (self && self->OnContinue) self->OnContinue();
    });
}

void TrackPauseUIController::BackHome() {
    if (OnBackHome) OnBackHome();
}

// One value feeds three places: 0.25 gives the text "25%", a quarter-filled bar and a music volume
// of 0.25. OnStart reaches this too, writing the volume it has just read back unchanged.
void TrackPauseUIController::OnMusicSliderUpdate(float v) {
    if (textMusicVolume) textMusicVolume->text = VolumePercentText(v);
    if (filledImageMusicVolume) filledImageMusicVolume->fillAmount = v;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, v);
}

void TrackPauseUIController::OnSoundSliderUpdate(float v) {
    if (textSoundVolume) textSoundVolume->text = VolumePercentText(v);
    if (filledImageSoundVolume) filledImageSoundVolume->fillAmount = v;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, v);
}

// ---- wasted, fail -------------------------------------------------------------------------

void TrackWastedUIController::Show() {
    BaseUIController::Show();
    if (!canvasGroup) return;
    canvasGroup->alpha = 0.0f;
    FadeGroup(canvasGroup, 1.0f, 1.0f);
}

void TrackFailUIController::Show() {
    BaseUIController::Show();
    if (buttonCanvasGroup) {
        CanvasGroup* g = buttonCanvasGroup;
        RectTransform* r = g->Rect();
        // The resting place is read on the first Show only. A later Show can come while the
        // buttons are still sliding, and reading the position then would move the resting place
        // for good.
        if (r && !placeKnown) {
            buttonPlace = r->anchoredPosition;
            placeKnown = true;
        }
        Tweens::Kill(g);
        g->alpha = 0.0f;
        // The buttons take no presses until the fade ends, 0.5 + 0.25 = 0.75 s after Show, so a
        // tap meant for the game does not land on them.
        g->interactable = false;
        if (r) {
            Tweens::Kill(r);
            // With a resting place of (0, -200) the group waits at (0, -170) through the delay and
            // then slides 30 units to its place.
            r->anchoredPosition = buttonPlace + Vec2(0.0f, 30.0f);
            MoveRect(r, buttonPlace, 0.25f).SetDelay(0.5f);
        }
        FadeGroup(g, 1.0f, 0.25f).SetDelay(0.5f).OnComplete([g] { g->interactable = true; });
    }
    if (titleCanvasGroup) {
        titleCanvasGroup->alpha = 0.0f;
        FadeGroup(titleCanvasGroup, 1.0f, 0.4f);
    }
}

// Hide comes before the callback, so the callback runs with this screen already told to close.
void TrackFailUIController::BackHome() {
    Hide();
    if (OnBackHome) OnBackHome();
    AppEventTracker::LogEntryClick("home_fail");
}

void TrackFailUIController::Replay() {
    Hide();
    if (OnReplay) OnReplay();
    AppEventTracker::LogEntryClick("retry");
}

// ---- level complete -----------------------------------------------------------------------

void TrackCompleteUIController::OnCreate() {
    if (cashReward) cashRewardPosition = cashReward->anchoredPosition;
    if (diamondReward) diamondRewardPosition = diamondReward->anchoredPosition;
    if (background) blockerTargetColor = background->color;
    // Recorded before any entrance shifts these rects. Entrance offsets from these places and
    // slides back to them, so repeated shows do not drift.
    for (RectTransform* r : {imageRectTransform, rewardRectTransform, x3RectTransform, homeRectTransform,
                             nextCharacterRectTransform, retryRectTransform, nextLevelRectTransform})
        if (r) places.push_back({r, r->anchoredPosition});
}

// A rect that was not recorded counts its current position as its place, and null gives zero.
Vec2 TrackCompleteUIController::PlaceOf(RectTransform* r) const {
    for (const Place& p : places)
        if (p.r == r) return p.p;
    return r ? r->anchoredPosition : Vec2(0.0f);
}

// Fades and slides one block with a shared duration and delay; either part may be null. For a
// place of (0, 100) and a from of (0, -50), the block waits unseen at (0, 50) and then moves up to
// (0, 100). The moved callback hangs on the slide, so without a rect it is not called.
void TrackCompleteUIController::Entrance(RectTransform* r, CanvasGroup* g, float duration, float delay, Vec2 from,
                                         std::function<void()> moved) {
    if (g) {
        Tweens::Kill(g);
        g->alpha = 0.0f;
        running.push_back(FadeGroup(g, 1.0f, duration).SetEase(Ease::OutCubic).SetDelay(delay));
    }
    if (r) {
        Tweens::Kill(r);
        Vec2 place = PlaceOf(r);
        r->anchoredPosition = place + from;
        Tween t = MoveRect(r, place, duration).SetEase(Ease::OutCubic).SetDelay(delay);
        if (moved) t.OnComplete(std::move(moved));
        running.push_back(t);
    }
}

void TrackCompleteUIController::Show() {
    BaseUIController::Show();
    // Tweens left from the previous Show would write to the same colours, texts and positions as
    // the new ones, so they are stopped first.
    for (Tween& t : running)
        if (t.IsActive()) t.Kill();
    running.clear();
    // Stays on until the x3 block has landed, which with the default times is 0.6 + 0.4 = 1.0 s
    // after Show.
    if (blocker) blocker->SetActive(true);
    if (x3Loop.IsActive()) x3Loop.Kill();
    if (x3RectTransform) {
        // The highlight loop may have been stopped part-way through its turn. The next loop starts
        // from whatever rotation it finds, so the rotation is put back to 0 here.
        Tweens::Kill(x3RectTransform);
        x3RectTransform->localScale = Vec3(1.0f);
        x3RectTransform->localRotation = 0.0f;
    }
    if (background) {
        background->color = Color::White();
        running.push_back(FadeImage(background, blockerTargetColor, fadeInDuration));
    }
    // The image waits for fadeInDuration, so it starts moving just as the white flash has settled
    // into the background colour.
    Entrance(imageRectTransform, imageCanvasGroup, imageDuration, fadeInDuration, Vec2(0, -50));
    Entrance(rewardRectTransform, rewardCanvasGroup, rewardDuration, 0.3f, Vec2(0, -50));
    // The reward counts tick up as the block arrives (the values come with SetReward,
    // which the session calls right after Show).
    {
        Ref<TrackCompleteUIController> me(this);
        // The counts are read from the members on each step instead of being captured, which is
        // how values set after Show still reach the tick. A count of 150 at f = 0.25 is 37.5 and
        // shows as 38.
        running.push_back(Tweens::Value(0.0f, 1.0f, tickDuration, [me](float f) {
                              if (!me) return;
                              // Once the tripled reward is claimed its text must stand, so the
                              // tick stops writing the cash.
                              if (me->textCashReward && !me->x3Claimed)
                                  me->textCashReward->text = std::to_string(int(std::lround(float(me->shownCash) * f)));
                              if (me->textDiamondReward)
                                  me->textDiamondReward->text = std::to_string(int(std::lround(float(me->shownDiamond) * f)));
                          })
                              .SetEase(Ease::OutCubic)
                              .SetDelay(0.3f)
                              .SetLink(*this));
    }
    Ref<SceneObject> block = blocker;
    RectTransform* x3 = x3RectTransform;
    Ref<TrackCompleteUIController> self(this);
    Entrance(x3RectTransform, x3CanvasGroup, x3Duration, 0.6f, Vec2(0, -50), [self, block, x3] {
        if (!self) return;
        if (x3) {
            Curve c = self->x3HighlightCurve;
            // Turns from 0 to 10 along the curve, jumps back and repeats until Show or Hide kills
            // it. It starts only after the slide ends, so the block does not turn while it is
            // arriving.
            self->x3Loop = Tweens::To([x3] { return x3->localRotation; }, [x3](float a) { x3->localRotation = a; }, 10.0f,
                                      self->x3HighlightDuration)
                               .SetEase(c)
                               .SetDelay(0.5f)
                               .SetLoops(-1, LoopType::Restart)
                               .SetLink(*x3);
        }
        if (block) block->SetActive(false);
    });
    const Vec2 right(150.0f, 0.0f);
    Entrance(homeRectTransform, homeCanvasGroup, imageDuration, 2.5f, right);
    // Only the one of these two buttons that is active at this moment gets an entrance, so
    // SetLastChance has to be called before Show for its choice to slide in.
    if (retryRectTransform && retryRectTransform->Owner().ActiveSelf())
        Entrance(retryRectTransform, retryCanvasGroup, imageDuration, 2.75f, right);
    if (nextCharacterRectTransform && nextCharacterRectTransform->Owner().ActiveSelf())
        Entrance(nextCharacterRectTransform, nextCharacterCanvasGroup, imageDuration, 2.75f, right);
    Entrance(nextLevelRectTransform, nextLevelCanvasGroup, imageDuration, 3.0f, right);
}

void TrackCompleteUIController::Hide() {
    BaseUIController::Hide();
    if (x3Loop.IsActive()) x3Loop.Kill();
    // Also stops the entrance slide, whose completion would otherwise start the highlight loop on
    // a hidden screen.
    if (x3RectTransform) Tweens::Kill(x3RectTransform);
}

void TrackCompleteUIController::SetLastChance(bool flag) {
    if (retryRectTransform) retryRectTransform->Owner().SetActive(flag);
    if (nextCharacterRectTransform) nextCharacterRectTransform->Owner().SetActive(!flag);
}

// Starts a new reward, so it also clears the last claim and brings the x3 button back. A cash of
// 150 shows "150", with "450" on the x3 text.
void TrackCompleteUIController::SetReward(int cash, int diamond) {
    if (buttonX3Reward) buttonX3Reward->SetActive(true);
    x3Claimed = false;
    shownCash = cash;
    shownDiamond = std::max(0, diamond);
    if (textCashReward) textCashReward->text = std::to_string(cash);
    if (textX3Reward) textX3Reward->text = std::to_string(3 * cash);
    if (textDiamondReward) textDiamondReward->text = std::to_string(diamond);
    if (diamond <= 0) {
        if (diamondReward) diamondReward->Owner().SetActive(false);
        // With no diamonds the cash stands alone, so it moves to x = 0 and keeps its height. The
        // other branch restores the place recorded in OnCreate.
        if (cashReward) cashReward->anchoredPosition = Vec2(0.0f, cashReward->anchoredPosition.y);
    } else {
        if (cashReward) cashReward->anchoredPosition = cashRewardPosition;
        if (diamondReward) diamondReward->Owner().SetActive(true);
    }
}

void TrackCompleteUIController::X3RewardButtonClicked() {
    Ref<TrackCompleteUIController> self(this);
    AdsUtility::ShowRewarded("x3_complete_reward", [self] {
        if (!self) return;
        // Set before the text is swapped, since the tick may still be running and would write the
        // single amount over the tripled one.
        self->x3Claimed = true;
        if (self->buttonX3Reward) self->buttonX3Reward->SetActive(false);
        if (self->textCashReward && self->textX3Reward) self->textCashReward->text = self->textX3Reward->text;
        // This class changes only what is shown; granting the extra reward is left to the
        // callback.
        if (self->OnX3RewardSucceeded) self->OnX3RewardSucceeded();
    });
}

void TrackCompleteUIController::Replay() {
    Hide();
    if (OnReplay) OnReplay();
    AppEventTracker::LogEntryClick("replay");
}

void TrackCompleteUIController::NextCharacter() {
    Hide();
    if (OnNextCharacter) OnNextCharacter();
    AppEventTracker::LogEntryClick("next_character");
}

void TrackCompleteUIController::NextLevel() {
    Hide();
    if (OnNextLevel) OnNextLevel();
    AppEventTracker::LogEntryClick("next_level");
}

void TrackCompleteUIController::BackHome() {
    Hide();
    if (OnBackHome) OnBackHome();
    AppEventTracker::LogEntryClick("home_win");
}

// ---- intro, fade --------------------------------------------------------------------------

void TrackIntroUIController::Skip() {
    if (OnSkip) OnSkip();
}

// PlayFade reads these when it builds its sequence, so a change made during a fade applies from
// the next one.
void TrackTransitionUIController::SetDurations(float in, float out, float dark) {
    fadeInDuration = in;
    fadeOutDuration = out;
    fullDarkDuration = dark;
}

// With the default times the screen is black at 0.2 s, starts clearing at 0.3 s and is clear at
// 0.5 s, when the image's node is switched off. Both flags are cleared first, so a caller does not
// see the result of an earlier fade.
void TrackTransitionUIController::PlayFade() {
    fadeInCompleted = false;
    fadeOutCompleted = false;
    if (!imageFade) return;
    // Without this, the old sequence's last callback could switch the image off in the middle of
    // the new fade.
    if (sequence.IsActive()) sequence.Kill();
    Image* img = imageFade;
    img->Owner().SetActive(true);
    img->color = Color(0, 0, 0, 0);
    Ref<TrackTransitionUIController> self(this);
    sequence = Tweens::MakeSequence();
    if (fadeInDuration > 0.0f) {
        sequence.Append(FadeImage(img, Color(0, 0, 0, 1), fadeInDuration)).AppendCallback([self] {
            if (self) self->fadeInCompleted = true;
        });
    } else {
        // At once, so a caller waiting for the dark screen goes on in this same frame.
        img->color = Color(0, 0, 0, 1);
        fadeInCompleted = true;
    }
    Ref<SceneObject> node(&img->Owner());
    sequence.AppendInterval(fullDarkDuration)
        .Append(FadeImage(img, Color(0, 0, 0, 0), fadeOutDuration))
        .AppendCallback([self, node] {
            if (self) self->fadeOutCompleted = true;
            if (node) node->SetActive(false);
        });
    sequence.SetLink(*img);
}

}  // namespace vantor
