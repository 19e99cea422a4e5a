/*
 * Covers the screen during start-up, scene loads and level changes, each run as a sequence that
 * waits across frames. Every sequence notes whether the banner was visible, hides it, calls Begin,
 * does its work under the cover, fades out and calls End with the noted banner state. Start-up
 * begins opaque with a progress bar, while the two transitions begin transparent, fade to dark and
 * may hold for an interstitial ad. They share one canvas group and one set of flags, so they are
 * meant to run one at a time.
 */
#include "game/frontend/LoadingUIController.h"

#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"

namespace vantor {

void LoadingUIController::OnSingletonCreate() { FitImage(); }

// Scales each axis on its own, so the picture fills the canvas but may stretch: a 640 x 480
// picture on a 1280 x 720 canvas gets scales 2 and 1.5. A size of zero, as before layout, is
// skipped to avoid dividing by it.
void LoadingUIController::FitImage() {
    if (!canvasRectTransform || !imageRectTransform) return;
    Vec2 c = canvasRectTransform->Rect().Size(), i = imageRectTransform->Rect().Size();
    if (c.x <= 0 || c.y <= 0 || i.x <= 0 || i.y <= 0) return;
    imageRectTransform->localScale = Vec3(c.x / i.x, c.y / i.y, 1.0f);
}

void LoadingUIController::SetDurations(float in, float out, float dark) {
    fadeInDuration = in;
    fadeOutDuration = out;
    fullDarkDuration = dark;
}

void LoadingUIController::SetProgress(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    if (progressFill) progressFill->fillAmount = f;
    // The small addition stops truncation from losing a percent when rounding leaves the product
    // just short: 28.99998 shows as 29.
    if (textProgress) textProgress->text = "Loading " + std::to_string(int(f * 100.0f + 1e-4f)) + "%";
}

// alpha is the starting cover: 1 hides the screen at once, 0 lets a fade-in follow. The state
// flags are reset even when there is no canvas group.
void LoadingUIController::Begin(float alpha) {
    fadeInCompleted = false;
    fadeOutCompleted = false;
    running = true;
    if (!canvasGroup) return;
    Tweens::Kill(canvasGroup);
    canvasGroup->Owner().SetActive(true);
    canvasGroup->alpha = alpha;
}

void LoadingUIController::End(bool bannerWasVisible) {
    fadeOutCompleted = true;
    running = false;
    if (canvasGroup) canvasGroup->Owner().SetActive(false);
    // Puts the banner back as the sequence found it, which is why callers read its visibility
    // before hiding it.
    if (bannerWasVisible)
        AdsUtility::ShowBanner();
    else
        AdsUtility::HideBanner();
}

Sequence LoadingUIController::Fade(float to, float duration) {
    // With no canvas group the fade finishes at once and the calling sequence carries on.
    if (!canvasGroup) co_return;
    CanvasGroup* g = canvasGroup;
    Tween t = Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, to, duration).SetEase(Ease::Linear).SetLink(*g);
    // The wait captures only a pointer into this frame: temporaries with destructors inside a
    // co_await expression are mishandled by some compilers.
    const Tween* tp = &t;
    co_await WaitUntil([tp] { return !tp->IsActive(); });
}

Sequence LoadingUIController::Progress(float delay, float from, float to) {
    // The bar fills over the start-up wait, so the player sees the game getting ready.
    Tween t = Tweens::Value(from, to, delay, [this](float f) { SetProgress(f); }).SetEase(Ease::OutQuad).SetLink(*this);
    // The wait captures only a pointer into this frame: temporaries with destructors inside a
    // co_await expression are mishandled by some compilers.
    const Tween* tp = &t;
    co_await WaitUntil([tp] { return !tp->IsActive(); });
}

void LoadingUIController::PlayStartLoading(float delay, std::function<void()> OnComplete) {
    StartSequence(StartLoading(delay, std::move(OnComplete)));
}

Sequence LoadingUIController::StartLoading(float delay, std::function<void()> onComplete) {
    // Has to be read before HideBanner, or End would always leave the banner hidden.
    bool banner = AdsUtility::IsBannerVisible();
    AdsUtility::HideBanner();
    Begin(1.0f);
    SetProgress(0.0f);
    if (delay > 0.0f) {
        Tween t = Tweens::Value(0.0f, 1.0f, delay, [this](float f) { SetProgress(f); }).SetLink(*this);
        co_await WaitSeconds(delay);
        (void)t;
    }
    SetProgress(1.0f);
    co_await Fade(0.0f, fadeOutDuration);
    End(banner);
    if (onComplete) onComplete();
}

void LoadingUIController::PlayStartLoadingWithSceneTransition(float delay, int sceneIndex, AudioSource* music) {
    // The Ref lets the sequence find out at its end whether the audio source still exists.
    StartSequence(StartWithScene(delay, sceneIndex, Ref<AudioSource>(music)));
}

Sequence LoadingUIController::StartWithScene(float delay, int sceneIndex, Ref<AudioSource> music) {
    bool banner = AdsUtility::IsBannerVisible();
    AdsUtility::HideBanner();
    Begin(1.0f);
    SetProgress(0.0f);
    if (delay > 0.0f) {
        // The bar stops at 90% so that a possible scene load still has something left to fill; it
        // jumps to 100% afterwards.
        Tweens::Value(0.0f, 0.9f, delay, [this](float f) { SetProgress(f); }).SetEase(Ease::OutQuad).SetLink(*this);
        co_await WaitSeconds(delay);
    }
    // Taken after the wait, so that it is the user data current at this moment.
    UserData* u = UserData::current.get();
    // A brand-new player (session 1, level 1) can be sent straight into the first track. The level
    // index is set before the load starts, so it is in place when the scene comes up.
    if (forcePlayFirstSession && forcePlayFirstSession() && u && u->session == 1 && u->level == 1) {
        if (setSelectedLevelIndex) setSelectedLevelIndex(0);
        auto load = GetEngine().LoadSceneAsync(sceneIndex);
        const SceneLoad* lp = load.get();
        co_await WaitUntil([lp] { return lp->isDone; });
    }
    SetProgress(1.0f);
    co_await Fade(0.0f, fadeOutDuration);
    End(banner);
    // Music starts only after the cover is gone.
    if (AudioSource* m = music.Get()) m->Play();
}

void LoadingUIController::PlayLoadingSceneTransition(int loadSceneIndex, const std::string& position) {
    StartSequence(SceneTransition(loadSceneIndex, position));
}

// The position is taken by value because the sequence outlives the call, and a reference to the
// caller's string could dangle after the first wait.
Sequence LoadingUIController::SceneTransition(int sceneIndex, std::string position) {
    bool banner = AdsUtility::IsBannerVisible();
    AdsUtility::HideBanner();
    Begin(0.0f);
    // The bar belongs to the start-up screen; it is hidden here and switched back on after End.
    if (progressFill) progressFill->Owner().SetActive(false);
    co_await Fade(1.0f, fadeInDuration);
    fadeInCompleted = true;
    auto load = GetEngine().LoadSceneAsync(sceneIndex);
    const SceneLoad* lp = load.get();
        co_await WaitUntil([lp] { return lp->isDone; });
    // This hold comes on top of the load time, so even an instant load stays dark for
    // fullDarkDuration.
    co_await WaitSeconds(fullDarkDuration);
    UserData* u = UserData::current.get();
    // Session 1 gets no ad on the way into a track, but a load of scene 0 always shows one.
    if ((u && u->session > 1) || sceneIndex == 0) {
        // The flag is shared with the ad callback, so it stays valid even if the callback outlives
        // this sequence.
        auto closed = std::make_shared<bool>(false);
        AdsUtility::ShowInterstitial(position, [closed] { *closed = true; });
        const bool* cp = closed.get();
        co_await WaitUntil([cp] { return *cp; });
    }
    co_await Fade(0.0f, fadeOutDuration);
    End(banner);
    if (progressFill) progressFill->Owner().SetActive(true);
}

void LoadingUIController::PlayLoadingLevelTransition(std::function<void()> OnTransition, const std::string& position) {
    StartSequence(LevelTransition(std::move(OnTransition), position));
}

Sequence LoadingUIController::LevelTransition(std::function<void()> onTransition, std::string position) {
    bool banner = AdsUtility::IsBannerVisible();
    AdsUtility::HideBanner();
    Begin(0.0f);
    if (progressFill) progressFill->Owner().SetActive(false);
    if (canvasGroup) {
        CanvasGroup* g = canvasGroup;
        Ref<LoadingUIController> self(this);
        Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.0f, fadeInDuration)
            .SetEase(Ease::Linear)
            .SetLink(*g)
            .OnComplete([self] {
                if (self) self->fadeInCompleted = true;
            });
    }
    // The dark hold counts from the start, whatever the fade does.
    co_await WaitSeconds(fadeInDuration + fullDarkDuration);
    auto closed = std::make_shared<bool>(false);
    AdsUtility::ShowInterstitial(position, [closed] { *closed = true; });
    const bool* cp = closed.get();
        co_await WaitUntil([cp] { return *cp; });
    // The level is swapped after the ad has closed and before the fade-out, so the change happens
    // behind the cover.
    if (onTransition) onTransition();
    co_await Fade(0.0f, fadeOutDuration);
    End(banner);
    if (progressFill) progressFill->Owner().SetActive(true);
}

}  // namespace vantor
