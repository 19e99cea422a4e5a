/*
 * Turns game happenings into analytics events along two routes. Structured events are filled in
 * field by field and go to Tracker; flat ones carry details in the event name and go straight to
 * the analytics client. Both are dropped, not queued, while the tracker is not ready; the
 * machine-learning events are handed on without that check. Entry clicks are also kept in a short
 * in-memory log and passed to an optional sink, neither of which needs the tracker.
 */
#include "game/services/AppEventTracker.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "game/core/TempGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/services/Tracker.h"

namespace vantor {
namespace {

// Level 0 stands for no loaded save, so events can be logged before there is one.
long long SaveLevel() { return UserData::current ? UserData::current->level : 0; }

void LogFlat(const std::string& name, std::vector<AnalyticsParam> params = {}) {
    if (!Tracker::IsReady()) return;
    if (AnalyticsClient* client = Services::Analytics()) client->LogEvent(name, params);
}

std::deque<AppEvent>& RecentLog() {
    static std::deque<AppEvent> log;
    return log;
}
std::function<void(const AppEvent&)>& EventSink() {
    static std::function<void(const AppEvent&)> s;
    return s;
}

// Read at the moment of logging, so the same action gets one of two event names depending on
// garageReady.
std::string Suffix() { return TempGlobalEvent::garageReady ? "_garage" : "_play"; }

Feature_AD_STATUS::STATUS_INTERNET Internet() {
    return Services::NetworkReachable() ? Feature_AD_STATUS::STATUS_INTERNET::_yes : Feature_AD_STATUS::STATUS_INTERNET::_no;
}

}  // namespace

// to_chars writes the shortest text that reads back as the same float, with a dot whatever the
// locale: 12.5 gives "12.5". It adds no terminator, so r.ptr marks the end; 32 bytes are enough
// for any float.
std::string AppEventTracker::NumberText(float value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The unnamed second argument is ignored. The connection state is read when the event is logged,
// not when the ad was asked for.
void AppEventTracker::PushEvent_Force_Ads(const std::string& position, int, bool succeeded) {
    if (!Tracker::IsReady()) return;
    Feature_AD_STATUS e;
    e.action_name = Feature_AD_STATUS::ACTION_NAME::_force_ads;
    e.status_Ad_position = position;
    e.status_result = succeeded ? Feature_AD_STATUS::STATUS_RESULT::_succeed : Feature_AD_STATUS::STATUS_RESULT::_fail;
    e.status_internet = Internet();
    Tracker::LogEvent(e);
}

void AppEventTracker::PushEvent_Rewarded_Ads(const std::string& position, bool succeeded) {
    if (!Tracker::IsReady()) return;
    Feature_AD_STATUS e;
    e.action_name = Feature_AD_STATUS::ACTION_NAME::_ads_reward;
    e.status_Ad_position = position;
    e.status_result = succeeded ? Feature_AD_STATUS::STATUS_RESULT::_succeed : Feature_AD_STATUS::STATUS_RESULT::_fail;
    e.status_internet = Internet();
    Tracker::LogEvent(e);
}

// Start and finish share one event type, so a start also carries the duration and result it was
// given.
void AppEventTracker::PushEvent_Level(int level, float duration, bool start, bool result) {
    if (!Tracker::IsReady()) return;
    Feature_LEVEL_STATUS e;
    e.action_name = start ? Feature_LEVEL_STATUS::ACTION_NAME::_start : Feature_LEVEL_STATUS::ACTION_NAME::_finish;
    e.use_help = Feature_LEVEL_STATUS::USE_HELP::_no;
    e.level = std::to_string(level);
    e.duration = NumberText(duration);
    e.result = result ? Feature_LEVEL_STATUS::RESULT::_win : Feature_LEVEL_STATUS::RESULT::_lose;
    Tracker::LogEvent(e);
}

void AppEventTracker::PushEventProperty_Level(int value) {
    if (!Tracker::IsReady()) return;
    USER_PROPERTIES p;
    p.user_properties = USER_PROPERTIES::PROPERTY::unlock_level;
    p.value = std::to_string(value);
    Tracker::SetUserProperties(p);
}

// Type 0 is cash, 1 is diamond and any other value counts as ads. Type 1 with garageReady set
// gives "unlock_car_diamond_garage".
void AppEventTracker::PushEvent_UnlockCar(int currencyType, const std::string& carId) {
    const char* kind = currencyType == 0 ? "cash" : currencyType == 1 ? "diamond" : "ads";
    LogFlat(std::string("unlock_car_") + kind + Suffix(), {{"car_id", carId}, {"level", SaveLevel()}});
}

void AppEventTracker::PushEvent_CarCustomize(const std::string& customizeType, const std::string& carId) {
    LogFlat("purchase_" + customizeType + Suffix(), {{"car_id", carId}, {"level", SaveLevel()}});
}

void AppEventTracker::PushEvent_EntryClick(const std::string& position) {
    LogFlat(position + "_click", {{"level", SaveLevel()}});
}

void AppEventTracker::LogEntryClick(const std::string& entry) {
    AppEvent e{"entry_click", entry};
    RecentLog().push_back(e);
    // Each call adds one entry, so dropping one is enough to hold the log at 64: the 65th click
    // pushes out the first.
    if (RecentLog().size() > 64) RecentLog().pop_front();
    if (EventSink()) EventSink()(e);
    PushEvent_EntryClick(entry);
}

// There is one sink for the process and a new one replaces it. An empty function removes it, as
// LogEntryClick tests the sink before calling.
void AppEventTracker::SetSink(std::function<void(const AppEvent&)> sink) { EventSink() = std::move(sink); }
// Refers to the live log, so later clicks and ClearRecent show through it; a caller that needs a
// snapshot must copy.
const std::deque<AppEvent>& AppEventTracker::Recent() { return RecentLog(); }
void AppEventTracker::ClearRecent() { RecentLog().clear(); }

void AppEventTracker::PushEventMachineLearning(ML_EVENT_TYPE eventType) { Tracker::LogEventML(eventType); }

void AppEventTracker::PushEventML(const std::string& name) {
    Log::Info(name);
    Tracker::LogEventML(name);
}

// Needs both a ready tracker and a controller instance; without either the figure is dropped.
void AppEventTracker::LogEventAdsRevenue(const std::string& name, double currentRev) {
    if (!Tracker::IsReady()) return;
    if (auto* c = TrackerController::Instance()) c->LogEventAdsRevenue(name, currentRev);
}

// The product id itself becomes the event name, with no prefix and no parameters.
void AppEventTracker::PushEvent_Iap(const std::string& productId) { LogFlat(productId); }
// Both numbers go into the name, so each pair is an event of its own: session 3 with 5 ads gives
// "session3_fullads_5".
void AppEventTracker::PushEvent_FullAds_Session(int session, int adsCount) {
    LogFlat("session" + std::to_string(session) + "_fullads_" + std::to_string(adsCount));
}
void AppEventTracker::PushEvent_FullAds_DayActive(int day, int adsCount) {
    LogFlat("day" + std::to_string(day) + "_fullads_" + std::to_string(adsCount));
}
void AppEventTracker::PushEvent_RewardedAds_Session(int session, int adsCount) {
    LogFlat("session" + std::to_string(session) + "_rewardads_" + std::to_string(adsCount));
}
void AppEventTracker::PushEvent_RewardedAds_DayActive(int day, int adsCount) {
    LogFlat("day" + std::to_string(day) + "_rewardads_" + std::to_string(adsCount));
}
void AppEventTracker::PushEvent_DayActive(int day) { LogFlat("day_active_" + std::to_string(day)); }
void AppEventTracker::PushEvent_LevelCompleted_Feature(int level) { LogFlat("level_completed_" + std::to_string(level)); }

}  // namespace vantor
