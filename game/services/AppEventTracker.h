#pragma once
// The only way game code logs analytics: builds each event and hands it to the analytics
// layer (typed records) or to the client directly (flat events). Nothing is logged before
// the layer is ready.
#include <deque>
#include <functional>
#include <string>

#include "game/services/TrackerRecords.h"

namespace vantor {

// A button press as the screens report it, also kept in a short in-memory list (newest last)
// for the screens' own tests and tools.
struct AppEvent {
    std::string name;
    std::string parameter;  // the entry name of an entry click
};

class AppEventTracker {
public:
    static void PushEvent_Force_Ads(const std::string& position, int level, bool succeeded);
    static void PushEvent_Rewarded_Ads(const std::string& position, bool succeeded);
    static void PushEvent_Level(int level, float duration, bool start, bool result);
    static void PushEventProperty_Level(int value);
    // currencyType 0 cash, 1 diamond, anything else ads.
    static void PushEvent_UnlockCar(int currencyType, const std::string& carId);
    static void PushEvent_CarCustomize(const std::string& customizeType, const std::string& carId);
    static void PushEvent_EntryClick(const std::string& position);

    static void PushEventMachineLearning(ML_EVENT_TYPE eventType);
    static void PushEventML(const std::string& name);
    static void LogEventAdsRevenue(const std::string& name, double currentRev);
    static void PushEvent_Iap(const std::string& productId);
    static void PushEvent_FullAds_Session(int session, int adsCount);
    static void PushEvent_FullAds_DayActive(int day, int adsCount);
    static void PushEvent_RewardedAds_Session(int session, int adsCount);
    static void PushEvent_RewardedAds_DayActive(int day, int adsCount);
    static void PushEvent_DayActive(int day);
    static void PushEvent_LevelCompleted_Feature(int level);

    // A press of a named button ("reset", "jump_out", ...): PushEvent_EntryClick, plus the
    // in-memory list and the sink.
    static void LogEntryClick(const std::string& entry);
    static void SetSink(std::function<void(const AppEvent&)> sink);
    static const std::deque<AppEvent>& Recent();
    static void ClearRecent();

    // "12.5", "0", "3.1415927": the shortest text that reads back as the same float.
    static std::string NumberText(float value);
};

}  // namespace vantor
