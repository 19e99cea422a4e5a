#pragma once
// The one way game code shows ads, always naming its placement. Interstitial requests always
// call CloseAction (ad shown or not), so game flow never depends on ad availability.
#include <functional>
#include <string>

namespace vantor {

class AdsUtility {
public:
    static void ShowInterstitial(const std::string& position, std::function<void()> CloseAction);
    // SucceedAction runs once the reward is earned; FailAction when no ad was ready, and also
    // when the shown ad ends without the reward (closed early or failed to show).
    static void ShowRewarded(const std::string& position, std::function<void()> SucceedAction,
                             std::function<void()> FailAction);
    static void SetBannerVisible(bool flag);
    static bool IsBannerVisible();
};

}  // namespace vantor
