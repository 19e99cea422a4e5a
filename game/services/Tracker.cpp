/*
 * Holds analytics back until an asynchronous dependency check succeeds: OnStart asks the client,
 * and an Available answer sets the shared ready flag and releases the waiting subscribers. The
 * static Tracker methods test that flag and forward to the controller instance, which flattens a
 * record into an event name plus text parameters. The flag and the subscriber list are static, so
 * they outlast a controller instance until ResetForTests clears them.
 */
#include "game/services/Tracker.h"

#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace vantor {

void TrackerController::OnStart() {
    AnalyticsClient* client = Services::Analytics();
    if (!client) {
        Log::Error("Could not resolve all analytics dependencies: no analytics client");
        return;
    }
    client->CheckAndFixDependenciesAsync([](AnalyticsDependencyStatus status) {
        if (status == AnalyticsDependencyStatus::Available) {
            // Set before RaiseReady so that callbacks can log straight away, and one that
            // subscribes again is run at once instead of being stored.
            analyticsIsReady = true;
            Tracker::RaiseReady();
        } else {
            Log::Error("Could not resolve all analytics dependencies: UnavailableOther");
        }
    });
}

void TrackerController::LogEvent(const RecordProperties& record) {
    if (!analyticsIsReady) return;
    names.clear();
    values.clear();
    for (const auto& [name, value] : record) {
        // The two lists grow together, so one index serves both. A level record with only _start
        // and level "3" set keeps eventName, action_name and level.
        if (!value || *value == skipMarker) continue;
        names.push_back(name);
        values.push_back(*value);
    }
    if (names.empty()) return;
    std::vector<AnalyticsParam> params;
    // Starts at 1 because entry 0 supplies the event name passed below.
    for (size_t i = 1; i < names.size(); ++i) params.push_back({names[i], values[i]});
    if (AnalyticsClient* client = Services::Analytics()) client->LogEvent(values[0], params);
}

void TrackerController::SetUserProperties(const USER_PROPERTIES& record) {
    if (!analyticsIsReady) return;
    const RecordProperties p = record.Properties();
    // Dereferencing an unset optional is undefined, so a property without a value sends nothing.
    if (p.size() < 2 || !p[0].second || !p[1].second) return;
    if (AnalyticsClient* client = Services::Analytics()) client->SetUserProperty(*p[0].second, *p[1].second);
}

void TrackerController::LogEventML(const std::string& eventName) {
    if (!analyticsIsReady || eventName.empty()) return;
    if (AnalyticsClient* client = Services::Analytics()) client->LogEvent(eventName);
}

void TrackerController::LogEventAdsRevenue(const std::string& name, double currentRev) {
    if (!analyticsIsReady) return;
    if (AnalyticsClient* client = Services::Analytics())
        client->LogEvent(name, {{"currency", std::string("usd")}, {"value", currentRev}});
}

void TrackerController::ResetForTests() {
    analyticsIsReady = false;
    Tracker::readySubscribers.clear();
}

void Tracker::SubscribeReady(std::function<void()> callback) {
    if (!callback) return;
    if (IsReady()) {
        callback();
        return;
    }
    readySubscribers.push_back(std::move(callback));
}

void Tracker::RaiseReady() {
    // Callbacks run from a local list, so one that touches readySubscribers cannot invalidate this
    // loop.
    auto subscribers = std::move(readySubscribers);
    readySubscribers.clear();
    for (auto& f : subscribers) f();
}

void Tracker::SetUserProperties(const USER_PROPERTIES& record) {
    if (!IsReady()) return;
    if (auto* c = TrackerController::Instance()) c->SetUserProperties(record);
}

void Tracker::LogEventML(const std::string& eventName) {
    if (!IsReady()) return;
    if (auto* c = TrackerController::Instance()) c->LogEventML(eventName);
}

}  // namespace vantor
