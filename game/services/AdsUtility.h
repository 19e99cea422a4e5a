#pragma once
// The one way game code shows ads, always naming its placement. Interstitial requests always
// call CloseAction (ad shown or not), so game flow never depends on ad availability.
#include <functional>
#include <memory>
#include <string>

namespace vantor {

// Serves AdsUtility instead of the ad manager when installed (screen tests use fakes).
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

class AdsUtility {
public:
    static void SetProvider(std::shared_ptr<AdsProvider> provider);
    static AdsProvider* Provider();
    static void ShowInterstitial(const std::string& position, std::function<void()> CloseAction);
    // SucceedAction runs once the reward is earned; FailAction when no ad was ready, and also
    // when the shown ad ends without the reward (closed early or failed to show).
    static void ShowRewarded(const std::string& position, std::function<void()> SucceedAction,
                             std::function<void()> FailAction = nullptr);
    static void SetBannerVisible(bool flag);
    static bool IsBannerVisible();
    // A full-screen ad covers the game now (the game's own keys wait under it).
    static bool IsFullScreenAdShowing();
    static void ShowBanner() { SetBannerVisible(true); }
    static void HideBanner() { SetBannerVisible(false); }
};

}  // namespace vantor
