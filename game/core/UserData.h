#pragma once
// The player's save document: one shared instance, loaded once per run from the key-value
// store's "user_data" text and written back on pause and quit (SerializeEventHandler).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Math.h"

namespace vantor {

struct RewardedAdCounter {
    std::string id;
    int count = 0;
};

class AdsData {
public:
    int interstitialImpression = 0;
    int rewardedImpression = 0;
    std::vector<RewardedAdCounter> rewardedAdCounters;

    int GetRewardedAdsCount(std::string_view id) const;
    void AddRewardedAdsCount(std::string_view id, int count);
    void RemoveRewardedAdsCount(std::string_view id);
};

class CarCustomizeProperty {
public:
    // Empty stands for "none" (the document's null).
    std::string carId;
    Color mainColor = Color::Red();
    Color decorColor = Color::White();
    std::string decalTextureId;
    std::string rimId = "Rim_010";
    std::string tireId = "Tire_010";
    std::string wheelId = "Wheel_01";
    float suspension = 0.0f;

    static constexpr float maxSuspensionDistance = 0.1f;
};

class CarData {
public:
    int currentCarShownIndex = 0;
    std::vector<std::string> selectedCarIds;
    std::vector<std::string> carIds;
    // Shared, not copied: the garage's car models hold these very objects, so a change made
    // in customization is in the document at once.
    std::vector<std::shared_ptr<CarCustomizeProperty>> carCustomizeKeepers;

    // Old car ids of earlier releases to the current ones; filled on first use.
    static std::map<std::string, std::string> backupCarIds;
    static constexpr int defaultSelectedCarCount = 4;
    static constexpr int maxSelectedCarCount = 6;
    static const std::vector<std::string> defaultCarIds;

    // First entry for the car (ordinal comparison), or null.
    std::shared_ptr<CarCustomizeProperty> GetCustomizeProperty(std::string_view id) const;
    // Upgrades old ids in place and fills in the default cars.
    void OnAfterDeserialize();
};

struct TempData {
    int musicTrackIndex = 0;
    bool forceBackHomeFromFirstSession = false;
};

class UserData {
public:
    std::string name = "Me";
    int level = 1;
    int cash = 0;
    int diamond = 0;
    int dayActive = 0;
    int session = 0;
    bool rated = false;
    // Empty until the first save (the document's null).
    std::string lastActiveTime;
    // Not serialized.
    bool isDifferentDayFromLastSession = false;
    AdsData adsData;
    CarData carData;
    TempData tempData;

    static std::shared_ptr<UserData> current;
    static bool isLoaded;

    // Store keys.
    static constexpr const char* storeKey = "user_data";
    // Where a stored text that could not be read is kept (a number is appended when the key
    // already holds another such text).
    static constexpr const char* unreadableStoreKey = "user_data_unreadable";
    // Stored texts beyond these limits are not parsed.
    static constexpr size_t maxStoredTextBytes = 4u << 20;
    static constexpr int maxStoredNesting = 32;

    // Returns true when it loaded, false when already loaded and not forced.
    static bool Load(bool forceReload);
    // False when the document did not reach the disk (the store says why, once per kind of
    // failure); the next save writes it again.
    static bool Save();
    static bool IsLoaded() { return isLoaded; }

    void CreateDefaultData();
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    // The stored text: compact, keys in declaration order.
    nlohmann::ordered_json ToJson() const;
    std::string ToJsonText() const {
        return ToJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    // Null with a reason when the text is not a document at all (not JSON, not an object,
    // too large or deep). Missing fields keep their defaults; a field of the wrong type or out
    // of range keeps its default alone, with a line in problems.
    static std::unique_ptr<UserData> FromJsonText(std::string_view text, std::string* why = nullptr,
                                                  std::vector<std::string>* problems = nullptr);

    // Back to "not loaded" (tests and tools only; the game never reloads).
    static void Unload();
};

}  // namespace vantor
