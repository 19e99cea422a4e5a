/*
 * Moves tuning values from the store and the remote client into the class's statics, checking them
 * on the way. LoadCachedData fills the statics from the store, Initialize hands them to the client
 * as defaults and starts a fetch, and a successful fetch ends in ReadValues, which validates, logs
 * and writes the result back to the store. The Read helpers leave the old value untouched when
 * they reject a new one. rateLevels is derived from levelRateData, so ParseRateLevelData must run
 * after that text changes.
 */
#include "game/services/RemoteConfigControl.h"

#include <charconv>
#include <cmath>

#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"

namespace vantor {
namespace {

// Moves both ends inward past whitespace: "  8 " gives "8", and a blank string gives an empty one,
// which ParseRateLevelData treats as malformed.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

void Keep(const std::string& key, const std::string& why, const std::string& kept) {
    Log::Warn("RemoteConfig: " + key + " " + why + "; keeping " + kept);
}

// The fetched value of key as an integer in [lo, hi]; else the current value, with a line.
void ReadInt(RemoteConfigClient& c, const std::string& key, int& value, long long lo, long long hi) {
    if (!c.HasRemote(key)) return Keep(key, "is missing from the fetched values", std::to_string(value));
    const RemoteValue* v = c.Get(key);
    const long long* n = std::get_if<long long>(v);
    // The type must match exactly: a value held as a double is refused here even if it is whole.
    if (!n) return Keep(key, std::string("is ") + RemoteValueTypeName(*v) + ", not an integer", std::to_string(value));
    if (*n < lo || *n > hi)
        return Keep(key, "is " + std::to_string(*n) + ", outside " + std::to_string(lo) + ".." + std::to_string(hi),
                    std::to_string(value));
    // The range was checked as long long, and the callers' limits fit an int, so this narrowing
    // loses nothing.
    value = static_cast<int>(*n);
}

// Like ReadInt, but takes an integer as well as a double, so a remote 1 is read as 1.0.
void ReadFloat(RemoteConfigClient& c, const std::string& key, float& value, double lo, double hi) {
    if (!c.HasRemote(key)) return Keep(key, "is missing from the fetched values", std::to_string(value));
    const RemoteValue* v = c.Get(key);
    double d = 0.0;
    if (auto* x = std::get_if<double>(v)) d = *x;
    else if (auto* n = std::get_if<long long>(v)) d = static_cast<double>(*n);
    else return Keep(key, std::string("is ") + RemoteValueTypeName(*v) + ", not a number", std::to_string(value));
    // NaN compares false with both limits and would pass the range test, hence the separate
    // isfinite check.
    if (!std::isfinite(d) || d < lo || d > hi)
        return Keep(key, "is " + std::to_string(d) + ", outside " + std::to_string(lo) + ".." + std::to_string(hi),
                    std::to_string(value));
    value = static_cast<float>(d);
}

void ReadBool(RemoteConfigClient& c, const std::string& key, bool& value) {
    if (!c.HasRemote(key)) return Keep(key, "is missing from the fetched values", BoolText(value));
    const RemoteValue* v = c.Get(key);
    const bool* b = std::get_if<bool>(v);
    if (!b) return Keep(key, std::string("is ") + RemoteValueTypeName(*v) + ", not true or false", BoolText(value));
    value = *b;
}

// Accepts text of up to maxLen bytes; an empty string passes too.
void ReadText(RemoteConfigClient& c, const std::string& key, std::string& value, size_t maxLen) {
    if (!c.HasRemote(key)) return Keep(key, "is missing from the fetched values", value);
    const RemoteValue* v = c.Get(key);
    const std::string* s = std::get_if<std::string>(v);
    if (!s) {
        // An unsupported value may carry its own reason, which says more in the log than the type
        // name does.
        const auto* u = std::get_if<RemoteUnsupported>(v);
        return Keep(key, std::string("is ") + (u && !u->why.empty() ? u->why : RemoteValueTypeName(*v)) + ", not a short text", value);
    }
    if (s->size() > maxLen) return Keep(key, "is " + std::to_string(s->size()) + " characters long", value);
    value = *s;
}

}  // namespace

// These repeat the initial values in the class definition, so change both together. rateLevels is
// left empty until ParseRateLevelData runs, and the store is not touched.
void RemoteConfigControl::ResetToDefaults() {
    interstitialAds_Interval = 30;
    troas_Threshold = 0.001f;
    levelRateData = "3|8|15";
    tutorialEnabled = false;
    forcePlayFirstSession = false;
    forceBackHomeFromFirstSession = false;
    minRatingScore = 4;
    enableSkyboxStartLevel = 1;
    rateLevels.clear();
}

// Splits levelRateData at the bars and trims the pieces: "3| 8 |15" gives 3, 8, 15. Order,
// duplicates and negative numbers are kept as written.
void RemoteConfigControl::ParseRateLevelData() {
    rateLevels.clear();
    std::string_view text = levelRateData;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        const std::string piece = Trim(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        int v = 0;
        auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // The number must fill the whole piece. "8x", a number too large for int, or the empty
        // piece in "3||15" or after a trailing bar replaces the entire list with 3, 8, 15,
        // dropping pieces already parsed. levelRateData itself keeps the malformed text.
        if (piece.empty() || r.ec != std::errc() || r.ptr != piece.data() + piece.size()) {
            rateLevels = {3, 8, 15};
            return;
        }
        rateLevels.push_back(v);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
}

void RemoteConfigControl::LoadCachedData() {
    if (KeyValueStore* s = KeyValueStore::Current()) {
        // The store can be edited by hand: a cached value out of range keeps the one in force.
        auto cachedInt = [s](const char* key, int& value, int lo, int hi) {
            // The current value doubles as the fallback, so an absent key changes nothing.
            const int v = s->GetInt(key, value);
            if (v < lo || v > hi) return Keep(key, "in the cache is " + std::to_string(v), std::to_string(value));
            value = v;
        };
        cachedInt("interstitialAds_Interval", interstitialAds_Interval, 0, 24 * 3600);
        const float t = s->GetFloat("troas_Threshold", troas_Threshold);
        if (std::isfinite(t) && t >= 0.0f && t <= 1000.0f) troas_Threshold = t;
        const std::string rate = s->GetString("levelRateData", levelRateData);
        // The same limit of 256 as for the fetched text; a longer cached one is ignored without a
        // log line.
        if (rate.size() <= 256) levelRateData = rate;
        LoadCachedFlags();
        cachedInt("minRatingScore", minRatingScore, 1, 5);
        cachedInt("enableSkyboxStartLevel", enableSkyboxStartLevel, 1, 10000);
    }
    // Outside the store check, so rateLevels is filled from the text in force even when there is
    // no store.
    ParseRateLevelData();
}

void RemoteConfigControl::LoadCachedFlags() {
    KeyValueStore* s = KeyValueStore::Current();
    if (!s) return;
    // An absent key falls back to the current flag written as 0 or 1. A stored number other than 1
    // reads as false, so 2 turns the flag off.
    tutorialEnabled = s->GetInt("tutorialEnabled", tutorialEnabled ? 1 : 0) == 1;
    forcePlayFirstSession = s->GetInt("forcePlayFirstSession", forcePlayFirstSession ? 1 : 0) == 1;
    forceBackHomeFromFirstSession = s->GetInt("forceBackHomeFromFirstSession", forceBackHomeFromFirstSession ? 1 : 0) == 1;
}

void RemoteConfigControl::Initialize() {
    RemoteConfigClient* client = Services::RemoteConfig();
    if (!client) return;
    // The defaults are the values in force now, cached ones included, which is why LoadCachedData
    // should run first. The casts give the long long and double types that the Read helpers look
    // for.
    client->SetDefaults({
        {"interstitialAds_Interval", static_cast<long long>(interstitialAds_Interval)},
        {"troas_Threshold", static_cast<double>(troas_Threshold)},
        {"levelRateData", levelRateData},
        {"tutorialEnabled", tutorialEnabled},
        {"forcePlayFirstSession", forcePlayFirstSession},
        {"forceBackHomeFromFirstSession", forceBackHomeFromFirstSession},
        {"minRatingScore", static_cast<long long>(minRatingScore)},
        {"enableSkyboxStartLevel", static_cast<long long>(enableSkyboxStartLevel)},
    });
    Log::Debug("RemoteConfig configured and ready!");
    FetchDataAsync();
}

void RemoteConfigControl::FetchDataAsync() {
    RemoteConfigClient* client = Services::RemoteConfig();
    if (!client) return;
    Log::Debug("Fetching data...");
    // The fetch may outlast this component. The callback holds a Ref and does nothing once the
    // component is gone, in which case OnFetchDone is not called either.
    Ref<RemoteConfigControl> self(this);
    client->FetchAsync([self](RemoteFetchTask task) {
        if (RemoteConfigControl* c = self.Get()) c->OnFetchCompleted(static_cast<int>(task));
    });
}

// The task result only picks a log line; the client's lastFetchStatus decides whether values are
// read.
void RemoteConfigControl::OnFetchCompleted(int taskValue) {
    RemoteConfigClient* client = Services::RemoteConfig();
    const auto task = static_cast<RemoteFetchTask>(taskValue);
    if (task == RemoteFetchTask::Canceled) Log::Debug("Fetch canceled.");
    else if (task == RemoteFetchTask::Faulted) Log::Debug("Fetch encountered an error.");
    else Log::Debug("Fetch completed successfully!");
    if (client) {
        const RemoteFetchInfo& info = client->Info();
        switch (info.lastFetchStatus) {
            case RemoteFetchStatus::Pending: Log::Debug("Latest Fetch call still pending."); break;
            case RemoteFetchStatus::Throttled: Log::Debug("Fetch throttled until " + Clock::Format(info.throttledUntil)); break;
            case RemoteFetchStatus::Failure:
            case RemoteFetchStatus::NoFetchYet:
                // Off (no endpoint) is the normal desktop case and stays out of the way.
                if (!Services::Settings().remoteConfig.endpoint.empty())
                    Log::Info(info.failureReason.empty() ? std::string("Fetch failed for unknown reason")
                                                         : "Fetch failed: " + info.failureReason);
                else Log::Debug("Fetch failed: " + info.failureReason);
                break;
            case RemoteFetchStatus::Success:
                // ReadValues reads back through this same client, so the fetched set is activated
                // first.
                client->Activate();
                Log::Debug("Remote data loaded and ready (last fetch time " + Clock::Format(info.fetchTime) + ").");
                ReadValues();
                break;
        }
    }
    // Runs after failed and cancelled fetches too; a listener that needs fresh values should look
    // at isDataFetched.
    if (OnFetchDone) OnFetchDone();
}

// Uses the client without a null check, so call it only where one is known to exist, as
// OnFetchCompleted does. The limits match those in LoadCachedData; if they drift apart, a value
// accepted here could be refused at the next start.
void RemoteConfigControl::ReadValues() {
    RemoteConfigClient& c = *Services::RemoteConfig();
    ReadInt(c, "interstitialAds_Interval", interstitialAds_Interval, 0, 24 * 3600);
    ReadFloat(c, "troas_Threshold", troas_Threshold, 0.0, 1000.0);
    ReadText(c, "levelRateData", levelRateData, 256);
    ReadBool(c, "tutorialEnabled", tutorialEnabled);
    ReadBool(c, "forcePlayFirstSession", forcePlayFirstSession);
    ReadBool(c, "forceBackHomeFromFirstSession", forceBackHomeFromFirstSession);
    ReadInt(c, "minRatingScore", minRatingScore, 1, 5);
    ReadInt(c, "enableSkyboxStartLevel", enableSkyboxStartLevel, 1, 10000);
    // Needed after ReadText, or rateLevels would still describe the previous text.
    ParseRateLevelData();
    Log::Debug("Fetch Values: ");
    Log::Debug("interstitialAds_Interval: " + std::to_string(interstitialAds_Interval));
    Log::Debug("levelRateData: " + levelRateData);
    Log::Debug("tutorialEnabled: " + BoolText(tutorialEnabled));
    Log::Debug("forcePlayFirstSession: " + BoolText(forcePlayFirstSession));
    Log::Debug("forceBackHomeFromFirstSession: " + BoolText(forceBackHomeFromFirstSession));
    Log::Debug("minRatingScore: " + std::to_string(minRatingScore));
    Log::Debug("enableSkyboxStartLevel: " + std::to_string(enableSkyboxStartLevel));
    // Saves the statics rather than the raw fetched values, so a rejected value never reaches the
    // store and the one in force is written again.
    if (KeyValueStore* s = KeyValueStore::Current()) {
        s->SetInt("interstitialAds_Interval", interstitialAds_Interval);
        s->SetFloat("troas_Threshold", troas_Threshold);
        s->SetString("levelRateData", levelRateData);
        s->SetInt("tutorialEnabled", tutorialEnabled ? 1 : 0);
        s->SetInt("forcePlayFirstSession", forcePlayFirstSession ? 1 : 0);
        s->SetInt("forceBackHomeFromFirstSession", forceBackHomeFromFirstSession ? 1 : 0);
        s->SetInt("minRatingScore", minRatingScore);
        s->SetInt("enableSkyboxStartLevel", enableSkyboxStartLevel);
        s->Flush();
    }
    // Set once a successful fetch has been processed, even if some of its values were rejected.
    isDataFetched = true;
}

}  // namespace vantor
