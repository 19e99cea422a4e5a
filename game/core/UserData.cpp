/*
 * Turns the player's save into a live document and back. Load reads the stored text through
 * FromJsonText, where a Reader takes each field by name and notes the ones it cannot use; a text
 * that fails as a whole is copied aside and a default document takes its place. Either way
 * OnAfterDeserialize then counts the session and the day and brings the car ids up to date. Save
 * stamps the time and stores the text form. ToJson and FromJsonText must agree on every key name,
 * or a field falls back to its default on the next load.
 */
#include "game/core/UserData.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/store/Clock.h"
#include "engine/store/KeyValueStore.h"

namespace vantor {

std::shared_ptr<UserData> UserData::current;
bool UserData::isLoaded = false;
std::map<std::string, std::string> CarData::backupCarIds;
const std::vector<std::string> CarData::defaultCarIds = {"car_1", "car_2", "car_3", "car_4"};

// ---- AdsData ----

int AdsData::GetRewardedAdsCount(std::string_view id) const {
    // The first entry with the id decides, and an id that was never counted reads as 0.
    for (const auto& c : rewardedAdCounters)
        if (c.id == id) return c.count;
    return 0;
}

void AdsData::AddRewardedAdsCount(std::string_view id, int count) {
    for (auto& c : rewardedAdCounters)
        if (c.id == id) {
            c.count += count;
            return;
        }
    rewardedAdCounters.push_back({std::string(id), count});
}

void AdsData::RemoveRewardedAdsCount(std::string_view id) {
    // Erasing invalidates the iterator, so the loop must end right after it. Only the first entry
    // with the id goes.
    for (auto it = rewardedAdCounters.begin(); it != rewardedAdCounters.end(); ++it)
        if (it->id == id) {
            rewardedAdCounters.erase(it);
            return;
        }
}

// ---- CarData ----

std::shared_ptr<CarCustomizeProperty> CarData::GetCustomizeProperty(std::string_view id) const {
    // Null entries are skipped. The caller gets the stored object itself, not a copy, so changes
    // made through the pointer end up in the next save.
    for (const auto& p : carCustomizeKeepers)
        if (p && p->carId == id) return p;
    return nullptr;
}

void CarData::OnAfterDeserialize() {
    // The table is static and filled on the first call, then reused by later loads.
    if (backupCarIds.empty()) {
        // The ids of the first releases; the separators really are mixed.
        backupCarIds = {
            {"C-220", "car_1"}, {"C_010", "car_2"},  {"C-240", "car_3"},  {"C-230", "car_4"},  {"C_075", "car_5"},
            {"C-210", "car_6"}, {"C_155", "car_7"},  {"C_090", "car_8"},  {"C_140", "car_9"},  {"C_190", "car_10"},
            {"C_195", "car_11"}, {"C_150", "car_12"}, {"C_100", "car_13"}, {"C_070", "car_14"},
        };
    }
    // Rewrites ids in place and keeps their order: "C_010" becomes "car_2", while an id missing
    // from the table passes unchanged. No new id is also an old one, so running this again on an
    // upgraded save changes nothing.
    auto upgrade = [](std::vector<std::string>& ids) {
        for (auto& id : ids)
            if (auto it = backupCarIds.find(id); it != backupCarIds.end()) id = it->second;
    };
    upgrade(carIds);
    upgrade(selectedCarIds);
    // The whole default list is appended even when some of it is there already.
    if (static_cast<int>(selectedCarIds.size()) < defaultSelectedCarCount)
        selectedCarIds.insert(selectedCarIds.end(), defaultCarIds.begin(), defaultCarIds.end());
    // Defaults go on at the end, so the entries already in the list keep their positions.
    if (static_cast<int>(carIds.size()) < defaultSelectedCarCount)
        carIds.insert(carIds.end(), defaultCarIds.begin(), defaultCarIds.end());
}

// ---- JSON ----

namespace {
using Json = nlohmann::ordered_json;

// A float written with its shortest decimal form (0.1f as 0.1, not 0.10000000149011612).
// A value that is not finite would be written as null and refused on the next load: the
// field's default goes out instead.
Json FloatJson(float f, float fallback) {
    // The fallback is checked as well, with 0 as the last resort, so the number handed on is
    // finite in every case.
    if (!std::isfinite(f)) f = std::isfinite(fallback) ? fallback : 0.0f;
    // to_chars writes no terminator, and strtod below needs one. The shortest form of a float is
    // well under 32 characters, which leaves room for it.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return Json(std::strtod(buf, nullptr));
}

// Each channel falls back on its own: a bad r takes the default r and leaves g, b and a as they
// are.
Json ColorJson(const Color& c, const Color& fallback) {
    Json j = Json::object();
    j["r"] = FloatJson(c.r, fallback.r);
    j["g"] = FloatJson(c.g, fallback.g);
    j["b"] = FloatJson(c.b, fallback.b);
    j["a"] = FloatJson(c.a, fallback.a);
    return j;
}

Json StringList(const std::vector<std::string>& v) {
    Json j = Json::array();
    for (const auto& s : v) j.push_back(s);
    return j;
}

Json PropertyJson(const CarCustomizeProperty& p) {
    // A freshly built property supplies the fallbacks, so a value that cannot be written gets the
    // same default that reading would give a missing field.
    const CarCustomizeProperty defaults;
    Json j = Json::object();
    j["carId"] = p.carId;
    j["mainColor"] = ColorJson(p.mainColor, defaults.mainColor);
    j["decorColor"] = ColorJson(p.decorColor, defaults.decorColor);
    j["decalTextureId"] = p.decalTextureId;
    j["rimId"] = p.rimId;
    j["tireId"] = p.tireId;
    j["wheelId"] = p.wheelId;
    j["suspension"] = FloatJson(p.suspension, defaults.suspension);
    return j;
}

// Makes a short sample of a value for the log. The replace handler matters because dump would
// otherwise throw on text that is not valid UTF-8. Long samples are cut to 37 characters plus
// three dots, 40 in all.
std::string Shown(const Json& v) {
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Reads fields by name. A missing field keeps its default; one of the wrong type or out of
// range keeps its default too, alone, with a line in problems (the rest of the document is
// still the player's progress). Strings may be null, which reads as empty.
class Reader {
public:
    // Holds references to the object and to the problem list, so both must outlive the reader. The
    // path is the prefix for its log lines and stays empty at the top level.
    Reader(const Json& object, std::string path, std::vector<std::string>& problems)
        : j(object), path(std::move(path)), problems(problems) {}

    void Int(const char* key, int& out) const {
        const Json* v = Find(key);
        if (!v) return;
        long long whole = 0;
        bool ok = JsonInteger(*v, whole);
        // A decimal with nothing after the point (500.0) is the whole number it shows.
        if (!ok && v->is_number_float()) {
            const double d = v->get<double>();
            // The 1e18 bound keeps the cast inside the range of long long, since casting a larger
            // double would be undefined. 500.5 fails the trunc test and leaves the field at its
            // default.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18) {
                whole = static_cast<long long>(d);
                ok = true;
            }
        }
        // A whole number may still be too wide for the field: 3000000000 fits long long but not a
        // 32-bit int, so it is refused instead of wrapped.
        if (ok && whole >= INT_MIN && whole <= INT_MAX) {
            out = static_cast<int>(whole);
            return;
        }
        // Nothing has been written to out yet, so it still holds the default that the message
        // quotes.
        Default(key, *v, "a 32-bit whole number", std::to_string(out));
    }
    void Float(const char* key, float& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_number()) {
            const double d = v->get<double>();
            // The range is checked as a double, before narrowing: 1e39 is a valid double but more
            // than a float can hold.
            if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) {
                out = static_cast<float>(d);
                return;
            }
        }
        std::ostringstream def;
        def << out;
        Default(key, *v, "a number a float can hold", def.str());
    }
    void Bool(const char* key, bool& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_boolean()) {
            out = v->get<bool>();
            return;
        }
        Default(key, *v, "true or false", out ? "true" : "false");
    }
    void String(const char* key, std::string& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_null()) out.clear();
        else if (v->is_string()) out = v->get<std::string>();
        else Default(key, *v, "a text", out.empty() ? "null" : "\"" + out + "\"");
    }
    // Entries that are not texts are left out, each with its line.
    void Strings(const char* key, std::vector<std::string>& out) const {
        const Json* v = Array(key);
        if (!v) return;
        // Cleared only once the key is known to hold a list. A stored empty list therefore
        // replaces the default, while a missing key or a wrong type leaves it alone.
        out.clear();
        for (size_t i = 0; i < v->size(); ++i) {
            const Json& e = (*v)[i];
            if (e.is_string()) out.push_back(e.get<std::string>());
            else if (e.is_null()) out.emplace_back();
            else problems.push_back(Path(key) + "[" + std::to_string(i) + "] is not a text (" + Shown(e) + "); it is left out");
        }
    }
    // Each entry of the list that is an object, read by each(Reader&); other entries are left
    // out, each with its line.
    template <class Each>
    void Objects(const char* key, Each each) const {
        const Json* list = Array(key);
        if (!list) return;
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string where = Path(key) + "[" + std::to_string(i) + "]";
            if (!(*list)[i].is_object()) {
                problems.push_back(where + " is not an object (" + Shown((*list)[i]) + "); it is left out");
                continue;
            }
            // The nested reader carries the entry's place, so a bad field inside is reported as,
            // say, carData.carCustomizeKeepers[2].suspension.
            Reader e((*list)[i], where, problems);
            each(e);
        }
    }
    void ColorField(const char* key, Color& out) const {
        const Json* v = Object(key);
        if (!v) return;
        // Channels are read one by one into the existing colour, so a missing or bad channel keeps
        // its own default and the others still load.
        Reader c(*v, Path(key), problems);
        c.Float("r", out.r);
        c.Float("g", out.g);
        c.Float("b", out.b);
        c.Float("a", out.a);
    }
    const Json* Object(const char* key) const { return Find(key, true, false); }
    const Json* Array(const char* key) const { return Find(key, false, true); }
    std::string Path(const std::string& key) const { return path.empty() ? key : path + "." + key; }

private:
    // Gives null both for a missing key, silently, and for a value of the wrong container type,
    // with a log line; callers treat the two alike. The pointer returned leads into the parsed
    // document and is good only as long as that lives.
    const Json* Find(const char* key, bool object = false, bool array = false) const {
        if (!j.is_object()) return nullptr;
        auto it = j.find(key);
        if (it == j.end()) return nullptr;
        if (object && !it->is_object()) {
            Default(key, *it, "an object", "its default");
            return nullptr;
        }
        if (array && !it->is_array()) {
            Default(key, *it, "a list", "its default");
            return nullptr;
        }
        return &*it;
    }
    // Only records the problem. The field keeps its default because the caller returns without
    // assigning it.
    void Default(const char* key, const Json& v, const char* expected, const std::string& fallback) const {
        problems.push_back(Path(key) + " is not " + expected + " (" + Shown(v) + "); it gets " +
                           (fallback == "its default" ? fallback : "its default " + fallback));
    }
    const Json& j;
    std::string path;
    std::vector<std::string>& problems;
};

}  // namespace

// The ordered JSON type writes keys in the order they are set here. The different-day flag is left
// out, as each load works it out again.
Json UserData::ToJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["level"] = level;
    j["cash"] = cash;
    j["diamond"] = diamond;
    j["dayActive"] = dayActive;
    j["session"] = session;
    j["rated"] = rated;
    j["lastActiveTime"] = lastActiveTime;
    Json ads = Json::object();
    ads["interstitialImpression"] = adsData.interstitialImpression;
    ads["rewardedImpression"] = adsData.rewardedImpression;
    Json counters = Json::array();
    for (const auto& c : adsData.rewardedAdCounters) {
        Json e = Json::object();
        e["id"] = c.id;
        e["count"] = c.count;
        counters.push_back(std::move(e));
    }
    ads["rewardedAdCounters"] = std::move(counters);
    j["adsData"] = std::move(ads);
    Json cars = Json::object();
    cars["currentCarShownIndex"] = carData.currentCarShownIndex;
    cars["selectedCarIds"] = StringList(carData.selectedCarIds);
    cars["carIds"] = StringList(carData.carIds);
    Json keepers = Json::array();
    // A null entry is written as a default property, so the entries after it keep their index.
    for (const auto& p : carData.carCustomizeKeepers)
        keepers.push_back(p ? PropertyJson(*p) : PropertyJson(CarCustomizeProperty{}));
    cars["carCustomizeKeepers"] = std::move(keepers);
    j["carData"] = std::move(cars);
    Json temp = Json::object();
    temp["musicTrackIndex"] = tempData.musicTrackIndex;
    temp["forceBackHomeFromFirstSession"] = tempData.forceBackHomeFromFirstSession;
    j["tempData"] = std::move(temp);
    return j;
}

// Failure has two levels. A text that does not parse, or whose top level is not an object, returns
// null with the reason in why; a single bad field adds a line to problems and the rest still
// loads. Either pointer may be null.
std::unique_ptr<UserData> UserData::FromJsonText(std::string_view text, std::string* why,
                                                 std::vector<std::string>* problems) {
    auto fail = [&](std::string reason) -> std::unique_ptr<UserData> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    // The size and nesting limits apply while parsing, so an oversized or deeply nested text is
    // refused before any field is read.
    JsonTextOptions limits;
    limits.maxBytes = maxStoredTextBytes;
    limits.maxDepth = maxStoredNesting;
    limits.outOfRangeNumbersAsEmpty = true;
    Json j;
    JsonTextError bad;
    std::vector<std::string> replaced;
    if (!ParseJsonText(text, j, bad, limits, &replaced))
        return fail("it is not a readable JSON text: " + (bad.path.empty() ? "" : bad.path + ": ") + bad.problem);
    if (!j.is_object()) return fail("it is not a JSON object");
    std::vector<std::string> local;
    // The readers need a list to write to, so a local one stands in when the caller passes none.
    std::vector<std::string>& found = problems ? *problems : local;
    for (const auto& place : replaced) found.push_back("the number at " + place + " is out of range; its field gets its default");
    // Reading starts from a default-built document; whatever the text lacks simply stays as built.
    auto d = std::make_unique<UserData>();
    Reader r(j, "", found);
    r.String("name", d->name);
    r.Int("level", d->level);
    r.Int("cash", d->cash);
    r.Int("diamond", d->diamond);
    r.Int("dayActive", d->dayActive);
    r.Int("session", d->session);
    r.Bool("rated", d->rated);
    r.String("lastActiveTime", d->lastActiveTime);
    if (const Json* ads = r.Object("adsData")) {
        Reader a(*ads, "adsData", found);
        a.Int("interstitialImpression", d->adsData.interstitialImpression);
        a.Int("rewardedImpression", d->adsData.rewardedImpression);
        a.Objects("rewardedAdCounters", [&](const Reader& e) {
            RewardedAdCounter c;
            e.String("id", c.id);
            e.Int("count", c.count);
            // Entries are kept as stored, even with a repeated id; the lookups in AdsData then use
            // the first.
            d->adsData.rewardedAdCounters.push_back(std::move(c));
        });
    }
    if (const Json* cars = r.Object("carData")) {
        Reader c(*cars, "carData", found);
        c.Int("currentCarShownIndex", d->carData.currentCarShownIndex);
        c.Strings("selectedCarIds", d->carData.selectedCarIds);
        c.Strings("carIds", d->carData.carIds);
        c.Objects("carCustomizeKeepers", [&](const Reader& e) {
            // Each entry gets its own new property, so a field missing from one cannot pick up the
            // value of the entry before it.
            auto p = std::make_shared<CarCustomizeProperty>();
            e.String("carId", p->carId);
            e.ColorField("mainColor", p->mainColor);
            e.ColorField("decorColor", p->decorColor);
            e.String("decalTextureId", p->decalTextureId);
            e.String("rimId", p->rimId);
            e.String("tireId", p->tireId);
            e.String("wheelId", p->wheelId);
            e.Float("suspension", p->suspension);
            d->carData.carCustomizeKeepers.push_back(std::move(p));
        });
    }
    if (const Json* temp = r.Object("tempData")) {
        Reader t(*temp, "tempData", found);
        t.Int("musicTrackIndex", d->tempData.musicTrackIndex);
        t.Bool("forceBackHomeFromFirstSession", d->tempData.forceBackHomeFromFirstSession);
    }
    return d;
}

// ---- load and save ----

void UserData::CreateDefaultData() {
    diamond = 0;
    level = 1;
    cash = 0;
}

// The time of the save is what the next load compares with to tell whether a new day has begun.
void UserData::OnBeforeSerialize() { lastActiveTime = Clock::Format(Clock::UtcNow()); }

// Runs once per load, for stored and new documents alike. Days are compared by UTC date, not by
// elapsed hours: a save at 23:50 loaded at 00:10 counts as a new day, and a gap of ten days still
// adds just one. When the stored time cannot be parsed, a dayActive of 0 becomes 1 and any other
// count stays.
void UserData::OnAfterDeserialize() {
    isDifferentDayFromLastSession = false;
    if (auto last = Clock::Parse(lastActiveTime)) {
        if (Clock::UtcDate(Clock::UtcNow()) != Clock::UtcDate(*last)) {
            isDifferentDayFromLastSession = true;
            // A counter at its top stays there rather than wrapping to a negative.
            if (dayActive < INT_MAX) dayActive += 1;
        }
    } else if (dayActive == 0) {
        dayActive = 1;
    }
    // Every load that gets this far counts as a session, a forced reload included.
    if (session < INT_MAX) session += 1;
    carData.OnAfterDeserialize();
}

namespace {
// Keeps the stored value we could not read (text or anything else, byte for byte) where the
// next save will not overwrite it.
std::string KeepUnreadable(KeyValueStore& store) {
    std::string key = UserData::unreadableStoreKey;
    // Looks for a free key: the plain name first, then the same name with _2, _3 and so on.
    // Earlier copies are never overwritten.
    for (int n = 2; store.HasKey(key); ++n) {
        // The same unreadable value may turn up at several starts before a save replaces it;
        // reusing its copy stops the store from filling with duplicates.
        if (store.SameValue(key, UserData::storeKey)) return key;
        key = std::string(UserData::unreadableStoreKey) + "_" + std::to_string(n);
    }
    store.CopyValue(UserData::storeKey, key);
    // Flushed here, before Load puts a new document in place that a later Save will write over the
    // original value.
    store.Flush();
    return key;
}
}  // namespace

bool UserData::Load(bool forceReload) {
    // False means nothing was read. A forced reload replaces the document in memory, and changes
    // not yet saved are not carried over.
    if (isLoaded && !forceReload) return false;
    KeyValueStore* store = KeyValueStore::Current();
    const auto kind = store ? store->KindOf(storeKey) : KeyValueStore::ValueKind::None;
    std::unique_ptr<UserData> loaded;
    std::string why;
    if (kind == KeyValueStore::ValueKind::Text) {
        const std::string text = store->GetString(storeKey);
        std::vector<std::string> problems;
        // An empty text sets no reason, so it is treated like a missing one: a new document and no
        // copy kept.
        if (!text.empty()) loaded = FromJsonText(text, &why, &problems);
        for (const auto& p : problems) Log::Warn("user_data: " + p);
    } else if (kind != KeyValueStore::ValueKind::None) {
        why = "it is stored as something other than text";
    }
    // A reason is set only when a value was there but could not be read, which keeps a first start
    // from leaving a pointless copy.
    if (!loaded && !why.empty() && store) {
        std::string key = KeepUnreadable(*store);
        Log::Warn("user_data could not be read (" + why + "); starting from a new document, the old value is kept under \"" +
                  key + "\"");
    }
    if (!loaded) {
        loaded = std::make_unique<UserData>();
        loaded->CreateDefaultData();
    }
    current = std::move(loaded);
    // Runs after the defaults are set, so a new document also gets its session count and its
    // starting car lists.
    current->OnAfterDeserialize();
    isLoaded = true;
    return true;
}

bool UserData::Save() {
    // Having nothing to save counts as success. The check also keeps a Save before the first Load
    // from overwriting the stored progress.
    if (!current || !isLoaded) return true;
    current->OnBeforeSerialize();
    KeyValueStore* store = KeyValueStore::Current();
    if (!store) return true;
    store->SetString(storeKey, current->ToJsonText());
    return store->Flush();
}

// Drops the document without saving it. Clearing the flag as well makes the next Load read the
// store again, even without force.
void UserData::Unload() {
    current.reset();
    isLoaded = false;
}

}  // namespace vantor
