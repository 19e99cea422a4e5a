/*
 * Fetches a flat JSON object of settings in the background and serves its values over built-in
 * defaults. FetchAsync hands a job to the worker, which downloads and parses the reply and returns
 * a closure; the client's state changes in that closure, not in the job. New values wait in
 * fetched until Activate copies them to active, where Get looks before the defaults. Pump must be
 * called regularly, since it delivers the results.
 */
#include "engine/services/RemoteConfigClient.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/services/Http.h"

namespace vantor {

// The numbers are positions in RemoteValue's list of alternatives, so reordering that list means
// changing this switch.
const char* RemoteValueTypeName(const RemoteValue& value) {
    switch (value.index()) {
        case 1: return "bool";
        case 2: return "integer";
        case 3: return "number";
        case 4: return "text";
        default: return "unsupported";
    }
}

RemoteConfigClient::RemoteConfigClient(RemoteConfigSettings s) : settings(std::move(s)) {}
// The worker goes first, while the members that its jobs and closures refer to still exist.
RemoteConfigClient::~RemoteConfigClient() { worker.reset(); }

void RemoteConfigClient::SetDefaults(std::map<std::string, RemoteValue> d) { defaults = std::move(d); }

bool RemoteConfigClient::ParseBody(const std::string& body, const RemoteConfigSettings& s,
                                   std::map<std::string, RemoteValue>& out, std::string& why) {
    // Clearing first means a refused reply leaves no old values behind.
    out.clear();
    if (body.size() > s.maxBodyBytes) {
        why = "the reply is larger than " + std::to_string(s.maxBodyBytes) + " bytes";
        return false;
    }
    // Depth is measured on the raw text, before the parser sees it.
    if (JsonNestingDepth(body) > s.maxDepth) {
        why = "the reply is nested deeper than " + std::to_string(s.maxDepth) + " levels";
        return false;
    }
    // The last argument turns off exceptions; bad input gives a discarded value instead.
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        why = "the reply is not JSON";
        return false;
    }
    if (!doc.is_object()) {
        why = "the reply is not a JSON object of values";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (it.key().size() > 128) continue;  // no key of ours is that long
        if (v.is_boolean()) out[it.key()] = v.get<bool>();
        else if (v.is_number_integer()) out[it.key()] = v.get<long long>();
        else if (v.is_number_float()) out[it.key()] = v.get<double>();
        else if (v.is_string()) {
            const auto& text = v.get_ref<const std::string&>();
            if (text.size() > s.maxStringBytes)
                out[it.key()] = RemoteUnsupported{"a text of " + std::to_string(text.size()) + " bytes"};
            else out[it.key()] = text;
        } else out[it.key()] = RemoteUnsupported{std::string("a ") + v.type_name()};
    }
    return true;
}

void RemoteConfigClient::FetchAsync(std::function<void(RemoteFetchTask)> done) {
    // Even an answer known at once is queued for Pump, so done never runs inside FetchAsync.
    auto finishNow = [this, done](RemoteFetchStatus status, std::string reason) {
        immediate.push_back([this, done, status, reason] {
            info.lastFetchStatus = status;
            info.failureReason = reason;
            if (done) done(RemoteFetchTask::Completed);
        });
    };
    if (settings.endpoint.empty()) {
        finishNow(RemoteFetchStatus::Failure, "remote configuration is off (no endpoint in the settings)");
        return;
    }
    // A call during a running fetch starts no second one. Its callback reports Completed with the
    // status Pending and does not wait for the running fetch.
    if (inFlight) {
        immediate.push_back([this, done] {
            info.lastFetchStatus = RemoteFetchStatus::Pending;
            if (done) done(RemoteFetchTask::Completed);
        });
        return;
    }
    if (info.lastFetchStatus == RemoteFetchStatus::Throttled && Clock::UtcNow() < info.throttledUntil) {
        finishNow(RemoteFetchStatus::Throttled, "throttled");
        return;
    }
    if (!worker) worker = std::make_unique<BackgroundWorker>();
    inFlight = true;
    HttpRequest request;
    request.url = settings.endpoint;
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.totalTimeoutMs = settings.totalTimeoutMs;
    request.maxBodyBytes = settings.maxBodyBytes;
    request.abort = &worker->AbortFlag();
    request.headers.push_back("Accept: application/json");
    // The job works on its own copy, so later changes to settings cannot reach it on the other
    // thread.
    const RemoteConfigSettings s = settings;
    worker->Run([this, request, s, done]() -> std::function<void()> {
        HttpResponse r = HttpPerform(request);
        auto values = std::make_shared<std::map<std::string, RemoteValue>>();
        std::string why;
        RemoteFetchStatus status = RemoteFetchStatus::Failure;
        RemoteFetchTask task = RemoteFetchTask::Completed;
        if (!r.transferred) {
            // Canceled and Faulted are for exchanges without a complete reply. A 404 or bad JSON
            // still counts as Completed, with the status Failure.
            task = request.abort->load() ? RemoteFetchTask::Canceled : RemoteFetchTask::Faulted;
            why = r.error;
        } else if (r.status == 429) {
            status = RemoteFetchStatus::Throttled;
            why = "the server asked to wait";
        } else if (!r.Ok()) {
            why = "the server answered " + std::to_string(r.status);
        } else if (ParseBody(r.body, s, *values, why)) {
            status = RemoteFetchStatus::Success;
        }
        // The shared pointer lets the closure be copied without copying the map.
        return [this, values, why, status, task, done] {
            inFlight = false;
            info.lastFetchStatus = status;
            info.failureReason = why;
            if (status == RemoteFetchStatus::Throttled) info.throttledUntil = Clock::UtcNow() + std::chrono::seconds(60);
            // Only success touches fetched, so a failed fetch keeps earlier values that are still
            // waiting for Activate.
            if (status == RemoteFetchStatus::Success) {
                fetched = std::move(*values);
                fetchedFresh = true;
                info.fetchTime = Clock::UtcNow();
            }
            if (done) done(task);
        };
    });
}

// Returns true once per successful fetch. The whole map is replaced, so a key absent from the new
// reply falls back to its default, and pointers obtained from Get must not be kept across this
// call.
bool RemoteConfigClient::Activate() {
    if (!fetchedFresh) return false;
    active = fetched;
    fetchedFresh = false;
    return true;
}

const RemoteValue* RemoteConfigClient::Get(const std::string& key) const {
    if (auto it = active.find(key); it != active.end()) return &it->second;
    if (auto it = defaults.find(key); it != defaults.end()) return &it->second;
    return nullptr;
}

void RemoteConfigClient::Pump() {
    std::vector<std::function<void()>> now;
    // Swapping first lets a callback call FetchAsync again; what that queues runs at the next
    // Pump.
    now.swap(immediate);
    for (auto& f : now) f();
    if (worker) worker->Pump();
}

}  // namespace vantor
