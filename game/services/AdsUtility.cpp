#include "game/services/AdsUtility.h"

#include "game/services/AdManager.h"
#include "game/services/AppEventTracker.h"

namespace vantor {

void AdsUtility::ShowInterstitial(const std::string& position, std::function<void()> CloseAction) {
    AdManager* m = AdManager::Instance();
    if (!m) {
        if (CloseAction) CloseAction();
        return;
    }
    m->ShowInterstitialAd(
        std::move(CloseAction), [position] { AppEventTracker::PushEvent_Force_Ads(position, 0, true); },
        [position] { AppEventTracker::PushEvent_Force_Ads(position, 0, false); });
}

void AdsUtility::ShowRewarded(const std::string& position, std::function<void()> SucceedAction,
                              std::function<void()> FailAction) {
    AdManager* m = AdManager::Instance();
    if (!m) {
        if (FailAction) FailAction();
        return;
    }
    m->ShowRewardedAd(
        [position, SucceedAction] {
            if (SucceedAction) SucceedAction();
            AppEventTracker::PushEvent_Rewarded_Ads(position, true);
        },
        [position, FailAction] {
            if (FailAction) FailAction();
            AppEventTracker::PushEvent_Rewarded_Ads(position, false);
        },
        FailAction);
}

void AdsUtility::SetBannerVisible(bool flag) {
    if (AdManager* m = AdManager::Instance()) m->SetBannerVisibility(flag);
}

bool AdsUtility::IsBannerVisible() {
    AdManager* m = AdManager::Instance();
    return m && m->bannerVisible;
}

}  // namespace vantor
