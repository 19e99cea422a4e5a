/*
 * Overlays JSON text onto a settings object field by field, so a file needs to hold only the
 * values it changes. Load feeds the files in order into one object through Apply, which first
 * accepts or rejects a text as a whole and then reads it section by section. Small readers check
 * type and range before they write, so a value they refuse leaves the field as it was and adds a
 * line to the optional problems list.
 */
#include "engine/services/ServiceSettings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace vantor {
namespace {

using json = nlohmann::json;

// Reads fields of one JSON object, with where as the prefix of its problem lines. It holds a
// reference, so the document must outlive it; problems may be null.
struct Reader {
    const json& j;
    std::string where;
    std::vector<std::string>* problems;
    void Bad(const std::string& key, const char* want) {
        if (problems) problems->push_back(where + ": " + key + " must be " + want);
    }
    // An absent key is no problem and changes nothing. The limit counts bytes, and an over-long
    // string gets the same message as a wrong type.
    void Text(const char* key, std::string& out, size_t maxLen = 2048) {
        if (!j.contains(key)) return;
        if (!j[key].is_string() || j[key].get_ref<const std::string&>().size() > maxLen) return Bad(key, "a text");
        out = j[key].get<std::string>();
    }
    void Bool(const char* key, bool& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_boolean()) return Bad(key, "true or false");
        out = j[key].get<bool>();
    }
    // The range, both ends included, is tested on the double before the cast, so the bounds must
    // fit T. Integer fields drop the fraction: 2.9 is stored as 2.
    template <class T>
    void Number(const char* key, T& out, double lo, double hi) {
        if (!j.contains(key)) return;
        // The built message is a temporary that lives until Bad returns, long enough for its
        // c_str().
        if (!j[key].is_number() || j[key].get<double>() < lo || j[key].get<double>() > hi)
            return Bad(key, ("a number from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
        out = static_cast<T>(j[key].get<double>());
    }
};

bool UrlOk(const std::string& url) {
    return url.empty() || url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

bool ServiceSettings::Apply(const std::string& text, const std::string& source, std::vector<std::string>* problems) {
    if (text.size() > 256 * 1024 || JsonNestingDepth(text) > 8) {
        if (problems) problems->push_back(source + ": too large or too deeply nested");
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value instead of a throw.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (problems) problems->push_back(source + ": not a JSON object");
        return false;
    }
    // Static because section hands out references to it. A section that is missing or not an
    // object reads as empty, so its fields keep their values and no problem is added.
    static const json empty = json::object();
    auto section = [&](const char* key) -> const json& {
        return doc.contains(key) && doc[key].is_object() ? doc[key] : empty;
    };
    Reader top{doc, source, problems};
    top.Text("storePageUrl", storePageUrl);
    // Text has already stored the value, so a refused address leaves the field empty.
    if (!UrlOk(storePageUrl)) {
        if (problems) problems->push_back(source + ": storePageUrl must be an http(s) address");
        storePageUrl.clear();
    }

    Reader ads{section("ads"), source + " ads", problems};
    ads.Text("sdkKey", adSdkKey, 256);
    ads.Text("interstitialUnitId", interstitialAdUnitId, 64);
    ads.Text("rewardedUnitId", rewardedAdUnitId, 64);
    ads.Text("bannerUnitId", bannerAdUnitId, 64);
    const json& houseJson = section("ads").contains("house") && section("ads")["house"].is_object() ? section("ads")["house"] : empty;
    Reader house{houseJson, source + " ads.house", problems};
    house.Number("loadDelaySeconds", houseAds.loadDelaySeconds, 0, 600);
    house.Number("failNextLoads", houseAds.failNextLoads, 0, 1000000);
    house.Bool("failAllLoads", houseAds.failAllLoads);
    house.Bool("failDisplay", houseAds.failDisplay);
    house.Number("revenue", houseAds.revenue, 0, 1000);
    house.Number("interstitialCloseAfter", houseAds.interstitialCloseAfter, 0, 120);
    house.Number("rewardedSeconds", houseAds.rewardedSeconds, 0, 300);
    if (houseJson.contains("creatives")) {
        const json& list = houseJson["creatives"];
        if (!list.is_array()) {
            if (problems) problems->push_back(source + " ads.house: creatives must be a list");
        } else {
            // A list replaces the earlier creatives instead of adding to them; an empty one
            // removes them all, and a missing key keeps them.
            houseCreatives.clear();
            for (const auto& c : list) {
                if (!c.is_object() || !c.contains("title") || !c["title"].is_string()) continue;
                HouseAdCreative cr;
                cr.title = c["title"].get<std::string>().substr(0, 80);
                if (c.contains("tagline") && c["tagline"].is_string()) cr.tagline = c["tagline"].get<std::string>().substr(0, 160);
                if (c.contains("color") && c["color"].is_array() && c["color"].size() >= 3) {
                    float rgb[3] = {0, 0, 0};
                    // Components that are not numbers count as 0 and the others are clamped: [2,
                    // null, 0.5] becomes 1, 0, 0.5.
                    for (int i = 0; i < 3; ++i) rgb[i] = c["color"][i].is_number() ? std::clamp(c["color"][i].get<float>(), 0.0f, 1.0f) : 0.0f;
                    cr.color = Color(rgb[0], rgb[1], rgb[2], 1.0f);
                }
                if (houseCreatives.size() < 64) houseCreatives.push_back(cr);
            }
        }
    }

    Reader rc{section("remoteConfig"), source + " remoteConfig", problems};
    rc.Text("endpoint", remoteConfig.endpoint);
    rc.Number("connectTimeoutMs", remoteConfig.connectTimeoutMs, 100, 60000);
    rc.Number("totalTimeoutMs", remoteConfig.totalTimeoutMs, 100, 120000);
    rc.Number("maxBodyBytes", remoteConfig.maxBodyBytes, 256, 4 * 1024 * 1024);
    if (!UrlOk(remoteConfig.endpoint)) {
        if (problems) problems->push_back(source + ": remoteConfig.endpoint must be an http(s) address");
        remoteConfig.endpoint.clear();
    }

    Reader an{section("analytics"), source + " analytics", problems};
    an.Bool("enabled", analytics.enabled);
    an.Text("endpoint", analytics.endpoint);
    an.Number("batchSize", analytics.batchSize, 1, 1000);
    an.Number("maxStoredEvents", analytics.maxStoredEvents, 1, 1000000);
    an.Number("connectTimeoutMs", analytics.connectTimeoutMs, 100, 60000);
    an.Number("totalTimeoutMs", analytics.totalTimeoutMs, 100, 120000);
    an.Number("retryBaseSeconds", analytics.retryBaseSeconds, 0.01, 3600);
    an.Number("retryMaxSeconds", analytics.retryMaxSeconds, 0.01, 86400);
    if (!UrlOk(analytics.endpoint)) {
        if (problems) problems->push_back(source + ": analytics.endpoint must be an http(s) address");
        analytics.endpoint.clear();
    }
    // True means the text was usable as a whole; single fields may still have been refused.
    return true;
}

ServiceSettings ServiceSettings::Load(const std::vector<std::filesystem::path>& files, std::vector<std::string>* problems) {
    ServiceSettings s;
    for (const auto& f : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f, ec)) continue;
        // file_size returns the largest uintmax_t on failure, so a file that cannot be measured is
        // skipped here too.
        if (std::filesystem::file_size(f, ec) > 256 * 1024) {
            if (problems) problems->push_back(f.string() + ": larger than 256 KiB");
            continue;
        }
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The result is ignored: a text refused as a whole leaves s as the earlier files made it.
        s.Apply(ss.str(), f.string(), problems);
    }
    return s;
}

}  // namespace vantor
