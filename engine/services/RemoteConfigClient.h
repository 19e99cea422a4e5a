#pragma once
// Remote configuration client: defaults, a fetch from a configured HTTP(S) endpoint, an
// activate step that makes the fetched values the ones read, and typed reads. The fetch
// runs on a worker thread; its completion runs on the main thread from Pump().
//
// The endpoint answers GET with one JSON object of key -> scalar, e.g.
//   {"interstitialAds_Interval": 45, "levelRateData": "2|6|12", "tutorialEnabled": true}
// Nested values, over-long strings, bodies over the size cap and texts nested deeper than
// the depth cap are refused (a value comes back as Unsupported, a body as a failed fetch).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/services/BackgroundWorker.h"
#include "engine/store/Clock.h"

namespace vantor {

struct RemoteUnsupported {
    std::string why;
};
using RemoteValue = std::variant<RemoteUnsupported, bool, long long, double, std::string>;

enum class RemoteFetchStatus { NoFetchYet, Success, Failure, Pending, Throttled };

struct RemoteFetchInfo {
    RemoteFetchStatus lastFetchStatus = RemoteFetchStatus::NoFetchYet;
    std::string failureReason;
    DateTime throttledUntil{};
    DateTime fetchTime{};
};

// How the fetch task itself ended (the status above says what it achieved).
enum class RemoteFetchTask { Completed, Faulted, Canceled };

struct RemoteConfigSettings {
    std::string endpoint;  // empty: remote configuration is off
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 8000;
    size_t maxBodyBytes = 64 * 1024;
    int maxDepth = 8;
    size_t maxStringBytes = 1024;
};

class RemoteConfigClient {
public:
    explicit RemoteConfigClient(RemoteConfigSettings settings = {});
    ~RemoteConfigClient();

    const RemoteConfigSettings& Settings() const { return settings; }
    void SetDefaults(std::map<std::string, RemoteValue> defaults);
    // Starts a fetch; done runs on the main thread (from Pump) when it has ended, also when
    // the client is off or a fetch is already under way (then the status says Pending).
    void FetchAsync(std::function<void(RemoteFetchTask)> done);
    const RemoteFetchInfo& Info() const { return info; }
    // The fetched values become the active ones; false when nothing new was fetched.
    bool Activate();
    // The active remote value of key, else its default; null when neither exists.
    const RemoteValue* Get(const std::string& key) const;
    // True when the active remote values hold key (rather than only the defaults).
    bool HasRemote(const std::string& key) const { return active.count(key) > 0; }
    // Runs finished fetches' completions; the services system calls it every frame.
    void Pump();
    bool Busy() const { return worker && worker->Busy(); }

    // Parses a reply body into values (used by the fetch; exposed for tests). False with a
    // reason when the body as a whole is refused.
    static bool ParseBody(const std::string& body, const RemoteConfigSettings& settings,
                          std::map<std::string, RemoteValue>& out, std::string& why);

private:
    RemoteConfigSettings settings;
    std::map<std::string, RemoteValue> defaults, fetched, active;
    bool fetchedFresh = false;
    bool inFlight = false;
    RemoteFetchInfo info;
    std::vector<std::function<void()>> immediate;
    std::unique_ptr<BackgroundWorker> worker;
};

const char* RemoteValueTypeName(const RemoteValue& value);

}  // namespace vantor
