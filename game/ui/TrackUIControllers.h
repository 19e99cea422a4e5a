/*
 * Declares screens that keep bare pointers to scene widgets and optional callbacks, both wired
 * from outside; their methods test them for null or empty before use. Show starts a screen's
 * entrance, and the setters fill in its counts and choose its buttons. Private members hold what
 * must survive between two shows: resting positions, and tween handles that let a new run stop the
 * old one.
 */
#pragma once
// The track scene's screens outside the controls: the HUD, pause, the "wasted" banner, fail,
// level complete, the intro overlay and the full-screen fade. They hold no game logic: their
// buttons call callbacks the level session sets.
#include <functional>

#include "engine/curve/Curve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

// Knows how many respawns are left only through SetResetRemainingCount; pressing the button does
// not lower the count here.
class TrackPlayUIController : public BaseUIController {
public:
    CanvasGroup* canvasGroup = nullptr;
    CanvasGroup* checkPointCanvasGroup = nullptr;
    Text* textResetCount = nullptr;
    SceneObject* backButton = nullptr;  // the respawn button
    std::function<void()> OnPause, OnReplay;
    int resetRemainingCount = 0;
    // Kept so that the next checkpoint can stop a notice still on screen.
    TweenSequence showCheckPointTween;

    void Pause();
    void Replay();
    void Show() override;
    void SetResetRemainingCount(int count);
    void SetBackButtonEnabled(bool flag);
    void ShowCheckPointNotification();
    // The pad's Start pauses too.
    void OnFrame() override;
};

// Enabling this component stops game time and disabling it starts time again, so its node should
// be active only while the game is paused.
class TrackPauseUIController : public BaseUIController {
public:
    SimpleSlider* musicSlider = nullptr;
    SimpleSlider* soundSlider = nullptr;
    Text* textMusicVolume = nullptr;
    Text* textSoundVolume = nullptr;
    Image* filledImageMusicVolume = nullptr;
    Image* filledImageSoundVolume = nullptr;
    std::function<void()> OnContinue, OnBackHome;

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void Continue();
    void BackHome();
    void OnMusicSliderUpdate(float value);
    void OnSoundSliderUpdate(float value);
};

class TrackWastedUIController : public BaseUIController {
public:
    CanvasGroup* canvasGroup = nullptr;
    void Show() override;
};

class TrackFailUIController : public BaseUIController {
public:
    CanvasGroup* titleCanvasGroup = nullptr;
    CanvasGroup* buttonCanvasGroup = nullptr;
    std::function<void()> OnBackHome, OnReplay;
    void Show() override;
    void BackHome();
    void Replay();

private:
    // Valid only once placeKnown is true; the first Show fills it.
    Vec2 buttonPlace{0.0f};
    bool placeKnown = false;
};

class TrackCompleteUIController : public BaseUIController {
public:
    RectTransform* cashReward = nullptr;
    RectTransform* diamondReward = nullptr;
    Text* textCashReward = nullptr;
    Text* textDiamondReward = nullptr;
    Text* textX3Reward = nullptr;
    SceneObject* buttonX3Reward = nullptr;
    Image* background = nullptr;
    RectTransform* imageRectTransform = nullptr;
    CanvasGroup* imageCanvasGroup = nullptr;
    // Also times the entrances of the home, retry, next-character and next-level buttons.
    float imageDuration = 0.4f;
    RectTransform* rewardRectTransform = nullptr;
    CanvasGroup* rewardCanvasGroup = nullptr;
    float rewardDuration = 0.4f;
    RectTransform* x3RectTransform = nullptr;
    CanvasGroup* x3CanvasGroup = nullptr;
    float x3Duration = 0.4f;
    Curve x3HighlightCurve = Curve::EaseInOut(0, 0, 1, 1);
    float x3HighlightDuration = 0.6f;
    RectTransform* homeRectTransform = nullptr;
    CanvasGroup* homeCanvasGroup = nullptr;
    RectTransform* nextCharacterRectTransform = nullptr;
    CanvasGroup* nextCharacterCanvasGroup = nullptr;
    RectTransform* retryRectTransform = nullptr;
    CanvasGroup* retryCanvasGroup = nullptr;
    RectTransform* nextLevelRectTransform = nullptr;
    CanvasGroup* nextLevelCanvasGroup = nullptr;
    // Used twice: as the length of the background's flash and as the delay before the image comes
    // in.
    float fadeInDuration = 0.35f;
    std::function<void()> OnX3RewardSucceeded, OnNextCharacter, OnNextLevel, OnBackHome, OnReplay;
    Vec2 cashRewardPosition{0.0f}, diamondRewardPosition{0.0f};
    // Only a fallback: when a background is wired, OnCreate replaces this with its authored
    // colour.
    Color blockerTargetColor{0, 0, 0, 0.6f};

    void OnCreate() override;
    void Show() override;
    void Hide() override;
    void SetReward(int cash, int diamond);
    void SetLastChance(bool flag);
    void X3RewardButtonClicked();
    void Replay();
    void NextCharacter();
    void NextLevel();
    void BackHome();
    // Shown counts tick up to their values while the reward block comes in.
    float tickDuration = 0.8f;

private:
    // The from argument is an offset from the resting place, not a position.
    void Entrance(RectTransform* r, CanvasGroup* g, float duration, float delay, Vec2 from, std::function<void()> moved = nullptr);
    struct Place {
        RectTransform* r;
        Vec2 p;
    };
    std::vector<Place> places;
    Vec2 PlaceOf(RectTransform* r) const;
    // Holds the tweens of the current Show so that the next one can stop them. The highlight loop
    // is not among them: it starts later, from a callback, and has its own handle in x3Loop.
    std::vector<Tween> running;
    Tween x3Loop;
    // The full amounts the tick counts up to, set by SetReward. Diamonds are held at 0 or more.
    int shownCash = 0, shownDiamond = 0;
    bool x3Claimed = false;
};

class TrackIntroUIController : public BaseUIController {
public:
    Image* imageFade = nullptr;
    std::function<void()> OnSkip;
    void Skip();
};

class TrackTransitionUIController : public BaseUIController {
public:
    Image* imageFade = nullptr;
    float fadeInDuration = 0.2f, fadeOutDuration = 0.2f, fullDarkDuration = 0.1f;
    // For a caller to poll. The first turns true when the screen is fully black, the second when
    // it is clear again, and both hold until the next PlayFade.
    bool fadeInCompleted = false, fadeOutCompleted = false;
    void SetDurations(float fadeIn, float fadeOut, float dark);
    void PlayFade();

private:
    TweenSequence sequence;
};

}  // namespace vantor
