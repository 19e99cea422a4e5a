#pragma once
// The desktop ad backend: our own house ads. An interstitial or rewarded ad is a full-screen
// card for one of our cars or tracks with a countdown and a close button; the banner is a
// strip at the bottom. Loads take a configurable delay and can be made to fail (tests and
// the services settings), and each impression pays the configured revenue (0 by default).
#include <deque>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/services/AdMediation.h"

namespace vantor {

struct HouseAdCreative {
    std::string title;     // "Track 4: Harbour Run"
    std::string tagline;   // "Loops over open water. Play it now!"
    Color color{0.1f, 0.3f, 0.6f, 1.0f};
};

struct HouseAdSettings {
    double loadDelaySeconds = 0.5;
    int failNextLoads = 0;       // this many loads fail, then they succeed
    bool failAllLoads = false;
    bool failDisplay = false;    // a shown ad fails to display
    double revenue = 0.0;        // USD per impression
    double interstitialCloseAfter = 5.0;  // seconds before the close button appears
    double rewardedSeconds = 15.0;        // watching this long earns the reward
};

// What is on screen, for the view that draws it.
struct HouseAdPresentation {
    enum class Kind { None, Interstitial, Rewarded } kind = Kind::None;
    const HouseAdCreative* creative = nullptr;
    double secondsLeft = 0.0;  // countdown to the close button (interstitial) or the reward
    bool canClose = false;     // the close button is live (rewarded: always; early = no reward)
    bool rewardEarned = false;
};

class HouseAdProvider : public AdMediation {
public:
    explicit HouseAdProvider(HouseAdSettings settings = {});

    HouseAdSettings settings;
    std::vector<HouseAdCreative> creatives;

    void SetSdkKey(const std::string& key) override { sdkKey = key; }
    void Initialize() override;
    void LoadInterstitial(const std::string& unit) override;
    bool IsInterstitialReady(const std::string& unit) const override;
    void ShowInterstitial(const std::string& unit, const std::string& placement) override;
    void LoadRewarded(const std::string& unit) override;
    bool IsRewardedReady(const std::string& unit) const override;
    void ShowRewarded(const std::string& unit, const std::string& placement) override;
    void CreateBanner(const std::string& unit, float widthFraction) override;
    void ShowBanner(const std::string& unit) override;
    void HideBanner(const std::string& unit) override;
    void Update(double now) override;

    // The player's close button (or the back key). An interstitial closes once its countdown
    // is over; a rewarded ad closes at any time, paying only when it was watched to the end.
    void Close();
    // The player taps the ad card.
    void Click();

    HouseAdPresentation Presentation() const;
    bool BannerShown() const { return bannerCreated && bannerShown; }
    float BannerWidthFraction() const { return bannerWidth; }
    const HouseAdCreative* BannerCreative() const;
    double Now() const { return clock; }
    int LoadRequests() const { return loadRequests; }

private:
    struct Pending {
        double at;
        std::function<void()> run;
    };
    void After(double delay, std::function<void()> f);
    AdInfo Info(const std::string& unit, const std::string& format, const std::string& placement) const;
    void FinishLoad(bool rewarded, std::string unit);
    const HouseAdCreative* NextCreative();

    std::string sdkKey;
    double clock = 0.0;
    std::deque<Pending> pending;
    bool interstitialReady = false, rewardedReady = false;
    bool bannerCreated = false, bannerShown = false;
    float bannerWidth = 1.0f / 3.0f;
    std::string bannerUnit;
    int loadRequests = 0;
    size_t nextCreative = 0;
    size_t bannerCreative = 0;

    HouseAdPresentation::Kind showing = HouseAdPresentation::Kind::None;
    std::string showingUnit, showingPlacement;
    const HouseAdCreative* showingCreative = nullptr;
    double shownAt = 0.0;
    bool rewardGiven = false;
};

}  // namespace vantor
