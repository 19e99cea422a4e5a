#pragma once
// The services' settings: endpoints, ad unit identifiers, the SDK key, the store page, the
// analytics switch and the house-ad test switches. The product's values ship in
// content/settings/services.json; a services.json in the data directory overrides any of
// them (a tester's endpoint, analytics turned on). Nothing secret is built in.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/AnalyticsClient.h"
#include "engine/services/HouseAdProvider.h"
#include "engine/services/RemoteConfigClient.h"

namespace vantor {

struct ServiceSettings {
    std::string adSdkKey;
    std::string interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;
    HouseAdSettings houseAds;
    std::vector<HouseAdCreative> houseCreatives;
    RemoteConfigSettings remoteConfig;
    AnalyticsSettings analytics;
    std::string storePageUrl;

    // Reads each file that exists, later ones overriding earlier ones field by field. Bad
    // fields keep their value and add a line to problems.
    static ServiceSettings Load(const std::vector<std::filesystem::path>& files, std::vector<std::string>* problems = nullptr);
    // Applies one JSON text; false when it is not a JSON object.
    bool Apply(const std::string& jsonText, const std::string& source, std::vector<std::string>* problems);
    static constexpr const char* fileName = "services.json";
};

}  // namespace vantor
