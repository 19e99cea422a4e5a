/*
 * Plays built-in ads behind the mediation interface, simulating loads, displays, rewards and
 * revenue from the settings. After puts callbacks into pending, and Update moves the clock and
 * runs those that are due, so without Update nothing is delivered and no timer advances. A
 * full-screen ad goes from loaded to showing to closed; interstitial and rewarded ads share
 * showing, so only one can be up at a time. The banner has its own flags and can be shown
 * alongside.
 */
#include "engine/services/HouseAdProvider.h"

#include <algorithm>

namespace vantor {
namespace {
const HouseAdCreative& FallbackCreative() {
    static const HouseAdCreative c{"Vantor", "Stunt tracks over open sea. Drive them all!", {0.85f, 0.35f, 0.1f, 1}};
    return c;
}
}  // namespace

HouseAdProvider::HouseAdProvider(HouseAdSettings s) : settings(s) {}

void HouseAdProvider::After(double delay, std::function<void()> f) {
    // clock is the time of the last Update, and a negative delay counts as zero.
    pending.push_back({clock + std::max(0.0, delay), std::move(f)});
}

AdInfo HouseAdProvider::Info(const std::string& unit, const std::string& format, const std::string& placement) const {
    AdInfo info;
    info.adUnitId = unit;
    info.format = format;
    info.networkName = "house";
    info.placement = placement;
    info.revenue = settings.revenue;
    return info;
}

// Cycles through the list: with 3 creatives, a counter of 4 picks index 1. The pointer refers to
// the element itself, so creatives must not be altered while its card is up.
const HouseAdCreative* HouseAdProvider::NextCreative() {
    if (creatives.empty()) return &FallbackCreative();
    const HouseAdCreative* c = &creatives[nextCreative % creatives.size()];
    ++nextCreative;
    return c;
}

const HouseAdCreative* HouseAdProvider::BannerCreative() const {
    if (creatives.empty()) return &FallbackCreative();
    return &creatives[bannerCreative % creatives.size()];
}

void HouseAdProvider::Initialize() {
    After(0.0, [this] {
        if (callbacks.onSdkInitialized) callbacks.onSdkInitialized();
    });
}

void HouseAdProvider::FinishLoad(bool rewarded, std::string unit) {
    bool fail = settings.failAllLoads;
    // failNextLoads counts down over both formats together, and isn't used up while failAllLoads
    // is set.
    if (!fail && settings.failNextLoads > 0) {
        settings.failNextLoads -= 1;
        fail = true;
    }
    if (fail) {
        AdError e{204, "no house ad to fill"};
        auto& cb = rewarded ? callbacks.onRewardedLoadFailed : callbacks.onInterstitialLoadFailed;
        if (cb) cb(unit, e);
        return;
    }
    (rewarded ? rewardedReady : interstitialReady) = true;
    // The ready flag is already set here, so the loaded callback can show the ad at once if no
    // other is up.
    AdInfo info = Info(unit, rewarded ? "REWARDED" : "INTER", "");
    auto& cb = rewarded ? callbacks.onRewardedLoaded : callbacks.onInterstitialLoaded;
    if (cb) cb(unit, info);
}

void HouseAdProvider::LoadInterstitial(const std::string& unit) {
    ++loadRequests;
    After(settings.loadDelaySeconds, [this, unit] { FinishLoad(false, unit); });
}

// Readiness is kept per format, not per unit, so the name is ignored. An ad loaded while another
// is up counts as ready only once that one closes.
bool HouseAdProvider::IsInterstitialReady(const std::string&) const {
    return interstitialReady && showing == HouseAdPresentation::Kind::None;
}

void HouseAdProvider::LoadRewarded(const std::string& unit) {
    ++loadRequests;
    After(settings.loadDelaySeconds, [this, unit] { FinishLoad(true, unit); });
}

bool HouseAdProvider::IsRewardedReady(const std::string&) const {
    return rewardedReady && showing == HouseAdPresentation::Kind::None;
}

void HouseAdProvider::ShowInterstitial(const std::string& unit, const std::string& placement) {
    if (!interstitialReady || showing != HouseAdPresentation::Kind::None) return;
    // Used up even when the display then fails, so another load is needed before the next try.
    interstitialReady = false;
    AdInfo info = Info(unit, "INTER", placement);
    if (settings.failDisplay) {
        After(0.0, [this, unit, info] {
            if (callbacks.onInterstitialDisplayFailed) callbacks.onInterstitialDisplayFailed(unit, {500, "the ad could not be shown"}, info);
        });
        return;
    }
    showing = HouseAdPresentation::Kind::Interstitial;
    showingUnit = unit;
    showingPlacement = placement;
    showingCreative = NextCreative();
    shownAt = clock;
    // The lambda owns its copy of info, so the pointer passed for revenue is good only during the
    // call.
    After(0.0, [this, unit, info] {
        if (callbacks.onInterstitialDisplayed) callbacks.onInterstitialDisplayed(unit, info);
        if (callbacks.onInterstitialRevenuePaid) callbacks.onInterstitialRevenuePaid(unit, &info);
    });
}

void HouseAdProvider::ShowRewarded(const std::string& unit, const std::string& placement) {
    if (!rewardedReady || showing != HouseAdPresentation::Kind::None) return;
    rewardedReady = false;
    AdInfo info = Info(unit, "REWARDED", placement);
    if (settings.failDisplay) {
        After(0.0, [this, unit, info] {
            if (callbacks.onRewardedDisplayFailed) callbacks.onRewardedDisplayFailed(unit, {500, "the ad could not be shown"}, info);
        });
        return;
    }
    showing = HouseAdPresentation::Kind::Rewarded;
    showingUnit = unit;
    showingPlacement = placement;
    showingCreative = NextCreative();
    shownAt = clock;
    rewardGiven = false;
    After(0.0, [this, unit, info] {
        if (callbacks.onRewardedDisplayed) callbacks.onRewardedDisplayed(unit, info);
        if (callbacks.onRewardedRevenuePaid) callbacks.onRewardedRevenuePaid(unit, &info);
    });
}

void HouseAdProvider::CreateBanner(const std::string& unit, float widthFraction) {
    bannerCreated = true;
    bannerUnit = unit;
    bannerWidth = std::clamp(widthFraction, 0.1f, 1.0f);
}

void HouseAdProvider::ShowBanner(const std::string& unit) {
    // Showing a visible banner again does nothing, so it neither changes the creative nor reports
    // revenue twice; hiding and showing it counts as a new impression.
    if (!bannerCreated || bannerShown) return;
    bannerShown = true;
    bannerCreative += 1;
    AdInfo info = Info(unit, "BANNER", "");
    After(0.0, [this, unit, info] {
        if (callbacks.onBannerRevenuePaid) callbacks.onBannerRevenuePaid(unit, &info);
    });
}

void HouseAdProvider::HideBanner(const std::string&) { bannerShown = false; }

void HouseAdProvider::Update(double now) {
    clock = std::max(clock, now);
    // Tested before the queue runs, so the reward is normally delivered in this same Update.
    // Closing the ad earlier sets showing to None, and that showing earns no reward.
    if (showing == HouseAdPresentation::Kind::Rewarded && !rewardGiven && clock - shownAt >= settings.rewardedSeconds) {
        rewardGiven = true;
        AdInfo info = Info(showingUnit, "REWARDED", showingPlacement);
        const std::string unit = showingUnit;
        After(0.0, [this, unit, info] {
            if (callbacks.onRewardedReceivedReward) callbacks.onRewardedReceivedReward(unit, info);
        });
    }
    // Callbacks may queue more; run only what is due now.
    for (size_t guard = 0; guard < 1000 && !pending.empty(); ++guard) {
        // min_element returns the first of equal times, so callbacks due together run in the order
        // they were queued.
        auto it = std::min_element(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
        if (it->at > clock) break;
        // Moved out and erased before the call, because f may queue more and invalidate the
        // iterator.
        auto f = std::move(it->run);
        pending.erase(it);
        if (f) f();
    }
}

void HouseAdProvider::Close() {
    if (showing == HouseAdPresentation::Kind::None) return;
    const bool rewarded = showing == HouseAdPresentation::Kind::Rewarded;
    // An interstitial ignores the close until interstitialCloseAfter seconds have passed; a
    // rewarded ad can be closed at any time, at the cost of the reward if it isn't earned yet.
    if (!rewarded && clock - shownAt < settings.interstitialCloseAfter) return;
    showing = HouseAdPresentation::Kind::None;
    AdInfo info = Info(showingUnit, rewarded ? "REWARDED" : "INTER", showingPlacement);
    // Copied, since another ad may be shown and overwrite showingUnit before the callback runs.
    const std::string unit = showingUnit;
    After(0.0, [this, unit, info, rewarded] {
        auto& cb = rewarded ? callbacks.onRewardedHidden : callbacks.onInterstitialHidden;
        if (cb) cb(unit, info);
    });
}

void HouseAdProvider::Click() {
    if (showing == HouseAdPresentation::Kind::None) return;
    const bool rewarded = showing == HouseAdPresentation::Kind::Rewarded;
    AdInfo info = Info(showingUnit, rewarded ? "REWARDED" : "INTER", showingPlacement);
    const std::string unit = showingUnit;
    After(0.0, [this, unit, info, rewarded] {
        auto& cb = rewarded ? callbacks.onRewardedClicked : callbacks.onInterstitialClicked;
        if (cb) cb(unit, info);
    });
}

HouseAdPresentation HouseAdProvider::Presentation() const {
    HouseAdPresentation p;
    p.kind = showing;
    if (showing == HouseAdPresentation::Kind::None) return p;
    p.creative = showingCreative;
    const double elapsed = clock - shownAt;
    if (showing == HouseAdPresentation::Kind::Interstitial) {
        p.secondsLeft = std::max(0.0, settings.interstitialCloseAfter - elapsed);
        p.canClose = p.secondsLeft <= 0.0;
    } else {
        // With rewardedSeconds at 5 and 2 seconds gone, secondsLeft is 3 and canClose is already
        // true; rewardEarned turns true in the Update that reaches 5.
        p.secondsLeft = std::max(0.0, settings.rewardedSeconds - elapsed);
        p.canClose = true;
        p.rewardEarned = rewardGiven;
    }
    return p;
}

}  // namespace vantor
