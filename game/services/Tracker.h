#pragma once
// The in-game analytics layer: TrackerController (a process-wide component) confirms the
// analytics client's dependencies and raises the ready notification; Tracker is the static
// facade that logs typed records. Before readiness every call is a no-op (nothing queued).
#include <functional>
#include <string>
#include <vector>

#include "game/core/SceneSingleton.h"
#include "game/services/TrackerRecords.h"

namespace vantor {

class TrackerController : public SceneSingleton<TrackerController> {
public:
    static inline bool analyticsIsReady = false;
    static constexpr const char* skipMarker = "NONE";

    // Turns a record into (event name, text parameters) and logs it when ready.
    void LogEvent(const RecordProperties& record);
    void SetUserProperties(const USER_PROPERTIES& record);
    void LogEventML(const std::string& eventName);
    void LogEventAdsRevenue(const std::string& name, double currentRev);

    // Tests and a restarted run.
    static void ResetForTests();

protected:
    void OnStart() override;

private:
    std::vector<std::string> names, values;  // reused between events
};

class Tracker {
public:
    static bool IsReady() { return TrackerController::analyticsIsReady; }
    // Subscribers added before readiness run once when it comes; after it, at once.
    static void SubscribeReady(std::function<void()> callback);
    template <class R>
    static void LogEvent(const R& record) {
        if (!IsReady()) return;
        if (auto* c = TrackerController::Instance()) c->LogEvent(record.Properties());
    }
    static void SetUserProperties(const USER_PROPERTIES& record);
    static void LogEventML(ML_EVENT_TYPE type) { LogEventML(std::string(Name(type))); }
    static void LogEventML(const std::string& eventName);

private:
    friend class TrackerController;
    static void RaiseReady();
    static inline std::vector<std::function<void()>> readySubscribers;
};

}  // namespace vantor
