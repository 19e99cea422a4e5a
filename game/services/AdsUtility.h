#pragma once
// The one way game code asks for advertising, always naming a placement. A provider (the ad
// manager) serves the calls; with none installed no ad is shown: interstitials close at
// once, rewarded ads report that no reward was earned, the banner stays hidden.
#include <functional>
#include <memory>
#include <string>

namespace vantor {

class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    // onClosed runs when the ad has closed, or at once when none was shown.
    virtual void ShowInterstitial(const std::string& placement, std::function<void()> onClosed) = 0;
    // onResult(true) only when the reward was earned.
    virtual void ShowRewarded(const std::string& placement, std::function<void(bool earned)> onResult) = 0;
    virtual bool IsBannerVisible() const = 0;
    virtual void SetBannerVisible(bool visible) = 0;
};

struct AdsUtility {
    static void SetProvider(std::shared_ptr<AdsProvider> provider);
    static AdsProvider* Provider();
    static void ShowInterstitial(const std::string& placement, std::function<void()> onClosed);
    // onSuccess runs only when the reward is earned; onFailed (may be empty) otherwise.
    static void ShowRewarded(const std::string& placement, std::function<void()> onSuccess,
                             std::function<void()> onFailed = nullptr);
    static bool IsBannerVisible();
    static void ShowBanner();
    static void HideBanner();
};

}  // namespace vantor
