/*
 * Drives the ads backend through callbacks: a request is checked for readiness, its callbacks are
 * stored, and the backend's later reports run them, pause or resume the game and start the next
 * load. doneAdsInterval gates interstitials only; showing one closes the gate and a cool-down
 * opens it again. The pending callbacks are static, one set per ad kind, so the next shown request
 * replaces them. The backend must report itself initialised before the ad callbacks are installed
 * and the first loads begin. With no backend, requests are still answered through their failure or
 * close callbacks.
 */
#include "game/services/AdManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/UserData.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/Tracker.h"

namespace vantor {
namespace {

void Run(const AdManager::Callback& f) {
    if (f) f();
}

// Takes the stored callback out before running it: it may start the next request.
void RunAndClear(AdManager::Callback& f) {
    AdManager::Callback g = std::move(f);
    f = nullptr;
    if (g) g();
}

const std::string& InterUnit() { return Services::Settings().interstitialAdUnitId; }
const std::string& RewardUnit() { return Services::Settings().rewardedAdUnitId; }
const std::string& BannerUnit() { return Services::Settings().bannerAdUnitId; }

}  // namespace

// The attempt is clamped to 0..6 before doubling: 1 gives 2 s, 3 gives 8 s, and 6 or more stays at
// 64 s.
float AdManager::RetryDelay(int attempt) { return std::pow(2.0f, static_cast<float>(std::min(6, std::max(0, attempt)))); }

void AdManager::ClearCallbacks() {
    rewardedAdSucceededEvent = nullptr;
    rewardedAdDismissedEvent = nullptr;
    interstitialAdClosedEvent = nullptr;
    interstitialAdSucceededEvent = nullptr;
    interstitialAdFailedEvent = nullptr;
}

AdMediation* AdManager::Sdk() const { return Services::Ads(); }

void AdManager::OnSingletonCreate() { UserData::Load(false); }

void AdManager::OnStart() {
    AdMediation* sdk = Sdk();
    // Started ahead of the backend check, so the cool-down runs even when there is no backend.
    StartSequence(CoolDown(startupCoolDownSeconds));
    if (!sdk) return;
    Ref<AdManager> self(this);
    // Installed before Initialize, so a backend that reports at once still finds it.
    sdk->callbacks.onSdkInitialized = [self] {
        if (AdManager* m = self.Get()) m->OnSdkInitialized();
    };
    sdk->SetSdkKey(Services::Settings().adSdkKey);
    sdk->Initialize();
}

// Resuming first gives the game its time scale back if the manager goes while an ad is up. The
// static callbacks outlive this object, so they are dropped by hand, along with whatever they
// captured.
void AdManager::OnDestroy() {
    ResumeGame();
    if (AdMediation* sdk = Sdk()) sdk->callbacks = AdCallbacks{};
    ClearCallbacks();
}

Sequence AdManager::CoolDown(float seconds) {
    doneAdsInterval = false;
    // Real seconds, because PauseGame sets the time scale to 0 and game time would stand still
    // under an ad.
    co_await WaitRealSeconds(seconds);
    doneAdsInterval = true;
}

Sequence AdManager::After(float seconds, std::function<void()> f) {
    co_await WaitRealSeconds(seconds);
    if (f) f();
}

void AdManager::SetAdsInterval() { StartSequence(CoolDown(static_cast<float>(RemoteConfigControl::interstitialAds_Interval))); }

void AdManager::OnSdkInitialized() {
    AdMediation* sdk = Sdk();
    if (!sdk) return;
    sdkInitialized = true;
    Log::Debug("AdManager: the ads backend is initialised");
    Ref<AdManager> self(this);
    // Wraps a handler so that it looks the manager up through the Ref on each report and does
    // nothing once the manager is gone. The handlers receive it as m instead of capturing this.
    auto with = [self](auto f) {
        return [self, f](auto&&... args) {
            if (AdManager* m = self.Get()) f(*m, args...);
        };
    };
    AdCallbacks& cb = sdk->callbacks;

    cb.onInterstitialLoaded = with([](AdManager& m, const std::string&, const AdInfo&) { m.interstitialRetryAttempt = 0; });
    cb.onInterstitialLoadFailed = with([](AdManager& m, const std::string&, const AdError&) {
        // Counted before the delay is worked out, so the first failure waits 2 s and the second 4
        // s. A successful load sets the count back to 0.
        m.interstitialRetryAttempt += 1;
        m.StartSequence(m.After(RetryDelay(m.interstitialRetryAttempt), [&m] { m.LoadInterstitial(); }));
    });
    cb.onInterstitialDisplayed = with([](AdManager& m, const std::string&, const AdInfo&) {
        m.PauseGame();
        RunAndClear(interstitialAdSucceededEvent);
    });
    // Runs the failure callback, then the close callback, so the caller's flow goes on; the
    // success callback is dropped unrun. The cool-down has to be started here because
    // ShowInterstitialAd has already closed the gate.
    cb.onInterstitialDisplayFailed = with([](AdManager& m, const std::string&, const AdError&, const AdInfo&) {
        m.ResumeGame();
        RunAndClear(interstitialAdFailedEvent);
        interstitialAdSucceededEvent = nullptr;
        RunAndClear(interstitialAdClosedEvent);
        m.SetAdsInterval();
        m.LoadInterstitial();
    });
    cb.onInterstitialHidden = with([](AdManager& m, const std::string&, const AdInfo&) {
        m.ResumeGame();
        // The cool-down and the next load are started before the close callback, which may run any
        // game code, including another ad request.
        m.SetAdsInterval();
        m.LoadInterstitial();
        RunAndClear(interstitialAdClosedEvent);
    });
    cb.onInterstitialClicked = nullptr;
    cb.onInterstitialRevenuePaid = with([](AdManager& m, const std::string&, const AdInfo* info) { m.OnAdRevenuePaid("Interstitial", info); });
    StartSequence(After(1.0f, [this] { LoadInterstitial(); }));

    cb.onRewardedLoaded = with([](AdManager& m, const std::string&, const AdInfo&) { m.rewardedRetryAttempt = 0; });
    cb.onRewardedLoadFailed = with([](AdManager& m, const std::string&, const AdError&) {
        m.rewardedRetryAttempt += 1;
        m.StartSequence(m.After(RetryDelay(m.rewardedRetryAttempt), [&m] { m.LoadRewarded(); }));
    });
    cb.onRewardedDisplayFailed = with([](AdManager& m, const std::string&, const AdError&, const AdInfo&) {
        m.ResumeGame();
        m.LoadRewarded();
        RunAndClear(rewardedAdDismissedEvent);
    });
    cb.onRewardedDisplayed = with([](AdManager& m, const std::string&, const AdInfo&) { m.PauseGame(); });
    cb.onRewardedClicked = nullptr;
    cb.onRewardedHidden = with([](AdManager& m, const std::string&, const AdInfo&) {
        m.ResumeGame();
        m.LoadRewarded();
        // A reward already reported means the success callback is on its way, so the dismissal is
        // dropped. Otherwise the dismissal runs and the caller is not left waiting.
        if (!m.rewardEarned) RunAndClear(rewardedAdDismissedEvent);
        else rewardedAdDismissedEvent = nullptr;
    });
    // The grant waits a quarter of a second and reads the stored callback only when the wait ends.
    // Run leaves that callback in place until the next shown rewarded ad or ClearCallbacks. An
    // earned reward also starts the interstitial cool-down.
    cb.onRewardedReceivedReward = with([](AdManager& m, const std::string&, const AdInfo&) {
        m.rewardEarned = true;
        m.StartSequence(m.After(rewardGrantDelaySeconds, [] { Run(rewardedAdSucceededEvent); }));
        m.SetAdsInterval();
    });
    cb.onRewardedRevenuePaid = with([](AdManager& m, const std::string&, const AdInfo* info) { m.OnAdRevenuePaid("Rewarded_Video", info); });
    LoadRewarded();

    cb.onBannerRevenuePaid = with([](AdManager& m, const std::string&, const AdInfo* info) { m.OnAdRevenuePaid("Banner", info); });
    StartSequence(After(2.0f, [this] { CreateBanner(); }));
}

// The guard keeps a second call from saving 0 as the scale to return to.
void AdManager::PauseGame() {
    if (gamePaused) return;
    gamePaused = true;
    timeScaleBeforeAd = GetEngine().GetTime().timeScale;
    GetEngine().GetTime().timeScale = 0.0f;
}

// Does nothing unless PauseGame ran, so the failure and destroy paths can call it without
// checking. If the game already stood at scale 0 before the ad, it stays at 0.
void AdManager::ResumeGame() {
    if (!gamePaused) return;
    gamePaused = false;
    // Unless something else changed it meanwhile.
    if (GetEngine().GetTime().timeScale == 0.0f) GetEngine().GetTime().timeScale = timeScaleBeforeAd;
}

void AdManager::LoadInterstitial() {
    if (AdMediation* sdk = Sdk()) sdk->LoadInterstitial(InterUnit());
}

void AdManager::LoadRewarded() {
    if (AdMediation* sdk = Sdk()) sdk->LoadRewarded(RewardUnit());
}

void AdManager::CreateBanner() {
    AdMediation* sdk = Sdk();
    if (!sdk) return;
    sdk->CreateBanner(BannerUnit(), 1.0f / 3.0f);
    bannerCreated = true;
    // Applies a wish made before the banner existed. bannerCreated must be set first, or this call
    // would return early.
    SetBannerVisibility(bannerVisible);
}

void AdManager::SetBannerVisibility(bool flag) {
    bannerVisible = flag;
    AdMediation* sdk = Sdk();
    if (!sdk || !bannerCreated) return;  // the wish is applied when the banner is made
    if (flag) sdk->ShowBanner(BannerUnit());
    else sdk->HideBanner(BannerUnit());
}

// Has three outcomes. With the gate open and an ad ready, the ad is shown and the callbacks wait
// for its reports. With the gate open but no ad ready, failure runs and then close. With the gate
// closed only close runs, so a request during the cool-down does not count as a failure.
void AdManager::ShowInterstitialAd(Callback closedEvent, Callback succeededEvent, Callback failedEvent) {
    AdMediation* sdk = Sdk();
    if (doneAdsInterval && sdk && sdk->IsInterstitialReady(InterUnit())) {
        doneAdsInterval = false;
        // Stored before the show call, so a report made from inside that call finds them.
        interstitialAdClosedEvent = std::move(closedEvent);
        interstitialAdSucceededEvent = std::move(succeededEvent);
        interstitialAdFailedEvent = std::move(failedEvent);
        sdk->ShowInterstitial(InterUnit(), "");
        return;
    }
    if (doneAdsInterval) {
        Run(failedEvent);
        Run(closedEvent);
        return;
    }
    Run(closedEvent);
}

// Takes no notice of the interstitial cool-down. When nothing is ready only failedEvent runs;
// dismissedEvent is kept for an ad that was requested from the backend. rewardEarned is reset
// before the show, or an earlier reward would hide this ad's dismissal.
void AdManager::ShowRewardedAd(Callback succeededEvent, Callback failedEvent, Callback dismissedEvent) {
    AdMediation* sdk = Sdk();
    if (sdk && sdk->IsRewardedReady(RewardUnit())) {
        rewardedAdSucceededEvent = std::move(succeededEvent);
        rewardedAdDismissedEvent = std::move(dismissedEvent);
        rewardEarned = false;
        sdk->ShowRewarded(RewardUnit(), "");
        return;
    }
    Run(failedEvent);
}

// Adds the payment to a sum kept in the store and logs two events once it reaches the threshold.
// With a threshold of 0.05, say, a stored 0.04 plus 0.02 logs 0.06 and starts again from 0, with
// no remainder carried over. Without a store each payment is compared alone. Payments that arrive
// before the tracker is ready are not counted.
void AdManager::OnAdRevenuePaid(const std::string& format, const AdInfo* info) {
    if (!info || !Tracker::IsReady()) return;
    KeyValueStore* store = KeyValueStore::Current();
    const float revenue = static_cast<float>(info->revenue);
    float v = (store ? store->GetFloat(troasCacheKey, 0.0f) : 0.0f) + revenue;
    // A stored sum that is infinite or not a number would stay so through further additions, so
    // the sum restarts from this payment.
    if (!std::isfinite(v)) v = revenue;
    AnalyticsClient* analytics = Services::Analytics();
    if (v >= RemoteConfigControl::troas_Threshold) {
        if (analytics) {
            analytics->LogEvent("ad_revenue_with_threshold", {{"currency", std::string("usd")}, {"value", static_cast<double>(v)}});
            analytics->LogEvent("ad_revenue_with_threshold_1", {{"currency", std::string("usd")}, {"value", static_cast<double>(v)}});
        }
        v = 0.0f;
    }
    // An impression that pays nothing changes neither figure: no write (the house ads pay 0).
    if (store && (revenue != 0.0f || v != store->GetFloat(troasCacheKey, 0.0f))) {
        // The cached sum goes back to 0 at the threshold, while the total is never reset here.
        store->SetFloat(troasCacheKey, v);
        store->SetFloat(totalRevenueKey, store->GetFloat(totalRevenueKey, 0.0f) + revenue);
        store->Flush();
    }
    if (analytics)
        analytics->LogEvent("paid_ad_impression", {{"ad_unit", info->adUnitId},
                                                   {"ad_format", format},
                                                   {"ad_network", info->networkName},
                                                   {"currency", std::string("usd")},
                                                   {"value", info->revenue}});
    if (AttributionReporter* a = Services::Attribution())
        a->ReportAdRevenue("mediation_sdk", info->revenue, "USD", info->networkName, info->adUnitId, info->placement);
}

}  // namespace vantor
