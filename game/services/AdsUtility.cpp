#include "game/services/AdsUtility.h"

namespace vantor {
namespace {
std::shared_ptr<AdsProvider>& Slot() {
    static std::shared_ptr<AdsProvider> p;
    return p;
}
}  // namespace

void AdsUtility::SetProvider(std::shared_ptr<AdsProvider> provider) { Slot() = std::move(provider); }
AdsProvider* AdsUtility::Provider() { return Slot().get(); }

void AdsUtility::ShowInterstitial(const std::string& placement, std::function<void()> onClosed) {
    if (auto* p = Provider()) {
        p->ShowInterstitial(placement, std::move(onClosed));
        return;
    }
    if (onClosed) onClosed();
}

void AdsUtility::ShowRewarded(const std::string& placement, std::function<void()> onSuccess, std::function<void()> onFailed) {
    if (auto* p = Provider()) {
        p->ShowRewarded(placement, [s = std::move(onSuccess), f = std::move(onFailed)](bool earned) {
            if (earned) {
                if (s) s();
            } else if (f) {
                f();
            }
        });
        return;
    }
    if (onFailed) onFailed();
}

bool AdsUtility::IsBannerVisible() { return Provider() && Provider()->IsBannerVisible(); }
void AdsUtility::ShowBanner() {
    if (auto* p = Provider()) p->SetBannerVisible(true);
}
void AdsUtility::HideBanner() {
    if (auto* p = Provider()) p->SetBannerVisible(false);
}

}  // namespace vantor
