#pragma once
// Ad mediation behind one interface: banner, interstitial and rewarded ads with load, show,
// close, reward and revenue callbacks. A phone build implements it on a mediation SDK; the
// desktop build uses HouseAdProvider. Callbacks are always delivered on the main thread
// (from Update), never from inside the call that caused them.
#include <algorithm>
#include <functional>
#include <string>

namespace vantor {

struct AdInfo {
    std::string adUnitId;
    std::string format;       // "INTER", "REWARDED", "BANNER"
    std::string networkName;
    std::string placement;
    double revenue = 0.0;     // USD of this impression
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdCallbacks {
    std::function<void()> onSdkInitialized;

    std::function<void(const std::string& unit, const AdInfo&)> onInterstitialLoaded;
    std::function<void(const std::string& unit, const AdError&)> onInterstitialLoadFailed;
    std::function<void(const std::string& unit, const AdInfo&)> onInterstitialDisplayed;
    std::function<void(const std::string& unit, const AdError&, const AdInfo&)> onInterstitialDisplayFailed;
    std::function<void(const std::string& unit, const AdInfo&)> onInterstitialClicked;
    std::function<void(const std::string& unit, const AdInfo&)> onInterstitialHidden;
    std::function<void(const std::string& unit, const AdInfo*)> onInterstitialRevenuePaid;

    std::function<void(const std::string& unit, const AdInfo&)> onRewardedLoaded;
    std::function<void(const std::string& unit, const AdError&)> onRewardedLoadFailed;
    std::function<void(const std::string& unit, const AdInfo&)> onRewardedDisplayed;
    std::function<void(const std::string& unit, const AdError&, const AdInfo&)> onRewardedDisplayFailed;
    std::function<void(const std::string& unit, const AdInfo&)> onRewardedClicked;
    std::function<void(const std::string& unit, const AdInfo&)> onRewardedHidden;
    std::function<void(const std::string& unit, const AdInfo&)> onRewardedReceivedReward;
    std::function<void(const std::string& unit, const AdInfo*)> onRewardedRevenuePaid;

    std::function<void(const std::string& unit, const AdInfo*)> onBannerRevenuePaid;
};

class AdMediation {
public:
    virtual ~AdMediation() = default;
    AdCallbacks callbacks;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void Initialize() = 0;

    virtual void LoadInterstitial(const std::string& unit) = 0;
    virtual bool IsInterstitialReady(const std::string& unit) const = 0;
    virtual void ShowInterstitial(const std::string& unit, const std::string& placement) = 0;

    virtual void LoadRewarded(const std::string& unit) = 0;
    virtual bool IsRewardedReady(const std::string& unit) const = 0;
    virtual void ShowRewarded(const std::string& unit, const std::string& placement) = 0;

    // The banner sits at the bottom centre; widthFraction of the screen width, and
    // BannerHeightPixels high.
    virtual void CreateBanner(const std::string& unit, float widthFraction) = 0;
    virtual void ShowBanner(const std::string& unit) = 0;
    virtual void HideBanner(const std::string& unit) = 0;

    // Advances the backend's own clock (real seconds) and delivers due callbacks.
    virtual void Update(double now) = 0;
};

// The attribution report of an impression's revenue.
class AttributionReporter {
public:
    virtual ~AttributionReporter() = default;
    virtual void ReportAdRevenue(const std::string& source, double amount, const std::string& currency,
                                 const std::string& network, const std::string& unit, const std::string& placement) = 0;
};

// A banner's height on a screen this many pixels high: what the screens keep clear of it.
inline float BannerHeightPixels(float screenHeight) { return std::clamp(screenHeight * 0.075f, 44.0f, 70.0f); }

}  // namespace vantor
