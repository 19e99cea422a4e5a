#pragma once
// Analytics client: events with parameters and user properties are first written to a table
// of the store's SQLite database (so a crash or a kill loses nothing already recorded), then,
// when an endpoint is configured, posted in batches from a worker thread. A batch's rows are
// deleted only after a 2xx answer; failures retry with a doubling back-off. The table is
// bounded: past the cap the oldest rows are dropped. Off unless the settings turn it on.
//
// Upload body: {"events": [ {"id": 12, "kind": "event", "name": "ad_status",
//                "params": {"action_name": "_force_ads", ...}, "time": "2026-12-23 10:00:00"}, ...]}
// "id" is the row's number, never reused, so a server can drop a batch it has seen when an
// answer was lost on the way back.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/services/BackgroundWorker.h"

struct sqlite3;

namespace vantor {

struct AnalyticsSettings {
    bool enabled = false;
    std::string endpoint;  // empty: events stay recorded on this machine
    int batchSize = 50;
    int maxStoredEvents = 5000;
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 8000;
    double retryBaseSeconds = 2.0;
    double retryMaxSeconds = 300.0;
    size_t maxNameBytes = 40;
    size_t maxTextBytes = 100;
};

using AnalyticsParamValue = std::variant<std::string, long long, double>;
struct AnalyticsParam {
    std::string name;
    AnalyticsParamValue value;
};

enum class AnalyticsDependencyStatus { Available, UnavailableOther };

class AnalyticsClient {
public:
    static constexpr const char* tableName = "analytics_events";

    explicit AnalyticsClient(AnalyticsSettings settings = {});
    ~AnalyticsClient();

    // Opens the table in the database file (the store's); false with a reason otherwise.
    bool Open(const std::filesystem::path& databaseFile, std::string* error = nullptr);
    const AnalyticsSettings& Settings() const { return settings; }

    // Reports (from Pump) whether the client can record: its database is open.
    void CheckAndFixDependenciesAsync(std::function<void(AnalyticsDependencyStatus)> done);

    void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {});
    void SetUserProperty(const std::string& name, const std::string& value);

    // Main thread, every frame: writes rows that met a busy database, starts an upload when
    // one is due, and finishes uploads that have ended. now is real time in seconds.
    void Pump(double now);
    bool UploadInFlight() const { return inFlight; }
    int ConsecutiveFailures() const { return failures; }
    double NextAttemptAt() const { return nextAttempt; }

    // Rows recorded and not yet acknowledged, oldest first, one JSON object per line.
    std::vector<std::string> DumpJsonLines() const;
    int StoredCount() const;

private:
    bool Insert(const std::string& kind, const std::string& name, const std::string& paramsJson);
    void StartUpload();
    std::string Clip(const std::string& text, size_t limit) const;

    AnalyticsSettings settings;
    sqlite3* db = nullptr;
    struct Row {
        std::string kind, name, params, time;
    };
    std::vector<Row> unwritten;  // met SQLITE_BUSY; written on the next Pump
    std::vector<std::function<void()>> immediate;
    std::unique_ptr<BackgroundWorker> worker;
    bool inFlight = false;
    int failures = 0;
    double nextAttempt = 0.0;
    double clock = 0.0;  // real time of the last Pump
};

}  // namespace vantor
