#pragma once
// What the front end asks of the services that are not built into it yet, each behind one
// small function so that the real service takes over in one place: rewarded ads (granted at
// once while no ad provider is installed), the two remote flags the first session reads, the
// cash reward popup and the shop, and the level the track scene is to build.
#include <functional>
#include <string>

namespace vantor {

struct FrontEndServices {
    // A rewarded ad at a placement. With an ad provider installed (the ad manager) it decides;
    // with none, the reward is granted at once so that the watch-an-ad unlocks stay usable.
    static void ShowRewarded(const std::string& placement, std::function<void()> onSuccess,
                             std::function<void()> onFailed = nullptr);
    // An interstitial at a placement; onClosed always runs (at once when none is shown).
    static void ShowInterstitial(const std::string& placement, std::function<void()> onClosed);

    // Remote configuration: the compiled-in defaults, then the values cached in the store by
    // the last fetch, then what the product's remote configuration serves (read from
    // content/settings/remote_config.json until the remote-configuration client is wired).
    static inline bool tutorialEnabled = false;
    static inline bool forcePlayFirstSession = false;
    static inline bool forceBackHomeFromFirstSession = false;
    // Once per process (the first home scene): the cache, then the served values.
    static void LoadRemoteFlags();
    static void ResetRemoteFlags();

    // Where a screen asks for more cash (the cash reward popup) or diamonds (the shop).
    // Each holds the opener the home scene installs; empty does nothing.
    static inline std::function<void()> openCashPopup;
    static inline std::function<void()> openShop;
    static void OpenCashPopup();
    static void OpenShop();
    // The currency panel shows the save's cash and diamonds again.
    static inline std::function<void()> updateCurrency;
    static void UpdateCurrency();
};

// The level the track scene builds (0-based), picked on the map or by the first session.
struct LevelSelection {
    static inline int selectedLevelIndex = -1;
};

}  // namespace vantor
