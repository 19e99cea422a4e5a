#pragma once
// The tuning values that can change without an update. Compiled-in defaults, then the last
// fetched values from the store (LoadCachedData), then fresh values once the analytics
// service is ready (Initialize). A fetched value of the wrong type, out of range or missing
// keeps the value in force, with one log line. Consumers read the statics when they need
// them, so a late fetch counts for later decisions only.
#include <functional>
#include <string>
#include <vector>

#include "game/core/SceneSingleton.h"

namespace vantor {

class RemoteConfigControl : public SceneSingleton<RemoteConfigControl> {
public:
    static inline int interstitialAds_Interval = 30;
    static inline float troas_Threshold = 0.001f;
    static inline std::string levelRateData = "3|8|15";
    static inline bool tutorialEnabled = false;
    static inline bool forcePlayFirstSession = false;
    static inline bool forceBackHomeFromFirstSession = false;
    static inline int minRatingScore = 4;
    static inline int enableSkyboxStartLevel = 1;
    static inline std::vector<int> rateLevels;

    std::function<void()> OnFetchDone;
    bool isDataFetched = false;

    static void LoadCachedData();
    // The three booleans alone (the first session's flags), as LoadCachedData reads them.
    static void LoadCachedFlags();
    void Initialize();
    void FetchDataAsync();
    static void ParseRateLevelData();
    // Back to the compiled-in values (tests).
    static void ResetToDefaults();

private:
    void OnFetchCompleted(int task);
    void ReadValues();
};

}  // namespace vantor
