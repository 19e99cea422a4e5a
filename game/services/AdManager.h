#pragma once
// The process-wide ad manager: starts the mediation backend, keeps one interstitial and one
// rewarded ad loaded (retrying failed loads with a doubling back-off up to 64 s), enforces
// the interstitial cool-downs, shows the banner when wanted, and reports ad revenue. Game
// code goes through AdsUtility, never here.
#include <functional>
#include <string>

#include "engine/services/AdMediation.h"
#include "game/core/SceneSingleton.h"

namespace vantor {

class AdManager : public SceneSingleton<AdManager> {
public:
    using Callback = std::function<void()>;

    bool doneAdsInterval = true;
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    bool bannerVisible = false;
    bool sdkInitialized = false;
    bool bannerCreated = false;

    static inline Callback rewardedAdSucceededEvent;
    // Runs when a shown rewarded ad ends without its reward (closed early, failed to show),
    // so the caller's flow always goes on.
    static inline Callback rewardedAdDismissedEvent;
    static inline Callback interstitialAdClosedEvent, interstitialAdSucceededEvent, interstitialAdFailedEvent;

    static constexpr const char* troasCacheKey = "TroasCache";
    static constexpr const char* totalRevenueKey = "Total_Revenue";
    static constexpr float startupCoolDownSeconds = 10.0f;
    static constexpr float rewardGrantDelaySeconds = 0.25f;

    void ShowInterstitialAd(Callback closedEvent, Callback succeededEvent, Callback failedEvent);
    void ShowRewardedAd(Callback succeededEvent, Callback failedEvent, Callback dismissedEvent = nullptr);
    void SetBannerVisibility(bool flag);
    void SetAdsInterval();
    // A full-screen ad is on screen (from its display until its close is reported).
    bool FullScreenAdShown() const { return gamePaused; }

    // Seconds before the next load attempt after `attempt` consecutive failures.
    static float RetryDelay(int attempt);
    // Static callbacks back to none (tests; a new run).
    static void ClearCallbacks();

protected:
    void OnSingletonCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    AdMediation* Sdk() const;
    void OnSdkInitialized();
    void LoadInterstitial();
    void LoadRewarded();
    void CreateBanner();
    void OnAdRevenuePaid(const std::string& format, const AdInfo* info);
    Sequence CoolDown(float seconds);
    Sequence After(float seconds, std::function<void()> f);

    // The game stands still under a full-screen ad, as a phone pauses the app for one.
    void PauseGame();
    void ResumeGame();

    bool rewardEarned = false;
    bool gamePaused = false;
    float timeScaleBeforeAd = 1.0f;
};

}  // namespace vantor
