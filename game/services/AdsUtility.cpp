/*
 * Routes ad requests to the installed provider if there is one, otherwise to the ad manager. The
 * choice is made afresh on each call, so a provider can be swapped between requests. On the
 * manager path outcomes are also logged under the placement name; requests served by a provider
 * are not logged here.
 */
#include "game/services/AdsUtility.h"

#include "game/services/AdManager.h"
#include "game/services/AppEventTracker.h"

namespace vantor {
namespace {
// Made on first use, so it is ready even for a caller that runs during static initialisation.
std::shared_ptr<AdsProvider>& Slot() {
    static std::shared_ptr<AdsProvider> p;
    return p;
}
}  // namespace

void AdsUtility::SetProvider(std::shared_ptr<AdsProvider> provider) { Slot() = std::move(provider); }
AdsProvider* AdsUtility::Provider() { return Slot().get(); }

void AdsUtility::ShowInterstitial(const std::string& position, std::function<void()> CloseAction) {
    if (AdsProvider* p = Provider()) {
        p->ShowInterstitial(position, std::move(CloseAction));
        return;
    }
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
    if (AdsProvider* p = Provider()) {
        // The provider's single result is split into the two callbacks, either of which may be
        // empty.
        p->ShowRewarded(position, [s = std::move(SucceedAction), f = std::move(FailAction)](bool earned) {
            if (earned) {
                if (s) s();
            } else if (f) {
                f();
            }
        });
        return;
    }
    AdManager* m = AdManager::Instance();
    if (!m) {
        if (FailAction) FailAction();
        return;
    }
    // FailAction is passed twice. The wrapped one runs and logs a failure when no ad is ready; the
    // bare one runs when a shown ad ends without its reward, and logs no event here.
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
    if (AdsProvider* p = Provider()) {
        p->SetBannerVisible(flag);
        return;
    }
    if (AdManager* m = AdManager::Instance()) m->SetBannerVisibility(flag);
}

bool AdsUtility::IsFullScreenAdShowing() {
    // Asking makes no ad manager: a run without one shows no ads.
    if (Provider() || !AdManager::IsInstanceExisting()) return false;
    AdManager* m = AdManager::Instance();
    return m && m->FullScreenAdShown();
}

bool AdsUtility::IsBannerVisible() {
    if (AdsProvider* p = Provider()) return p->IsBannerVisible();
    AdManager* m = AdManager::Instance();
    // This is the wanted state, which can be true before the banner has been made.
    return m && m->bannerVisible;
}

}  // namespace vantor
