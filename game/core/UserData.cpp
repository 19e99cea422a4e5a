#include "game/core/UserData.h"

#include <charconv>
#include <climits>
#include <cstdlib>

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
    for (auto it = rewardedAdCounters.begin(); it != rewardedAdCounters.end(); ++it)
        if (it->id == id) {
            rewardedAdCounters.erase(it);
            return;
        }
}

// ---- CarData ----

std::shared_ptr<CarCustomizeProperty> CarData::GetCustomizeProperty(std::string_view id) const {
    for (const auto& p : carCustomizeKeepers)
        if (p && p->carId == id) return p;
    return nullptr;
}

void CarData::OnAfterDeserialize() {
    if (backupCarIds.empty()) {
        // The ids of the first releases; the separators really are mixed.
        backupCarIds = {
            {"C-220", "car_1"}, {"C_010", "car_2"},  {"C-240", "car_3"},  {"C-230", "car_4"},  {"C_075", "car_5"},
            {"C-210", "car_6"}, {"C_155", "car_7"},  {"C_090", "car_8"},  {"C_140", "car_9"},  {"C_190", "car_10"},
            {"C_195", "car_11"}, {"C_150", "car_12"}, {"C_100", "car_13"}, {"C_070", "car_14"},
        };
    }
    auto upgrade = [](std::vector<std::string>& ids) {
        for (auto& id : ids)
            if (auto it = backupCarIds.find(id); it != backupCarIds.end()) id = it->second;
    };
    upgrade(carIds);
    upgrade(selectedCarIds);
    // The whole default list is appended even when some of it is there already.
    if (static_cast<int>(selectedCarIds.size()) < defaultSelectedCarCount)
        selectedCarIds.insert(selectedCarIds.end(), defaultCarIds.begin(), defaultCarIds.end());
    if (static_cast<int>(carIds.size()) < defaultSelectedCarCount)
        carIds.insert(carIds.end(), defaultCarIds.begin(), defaultCarIds.end());
}

// ---- JSON ----

namespace {
using Json = nlohmann::ordered_json;

// A float written with its shortest decimal form (0.1f as 0.1, not 0.10000000149011612).
Json FloatJson(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return Json(std::strtod(buf, nullptr));
}

Json ColorJson(const Color& c) {
    Json j = Json::object();
    j["r"] = FloatJson(c.r);
    j["g"] = FloatJson(c.g);
    j["b"] = FloatJson(c.b);
    j["a"] = FloatJson(c.a);
    return j;
}

Json StringList(const std::vector<std::string>& v) {
    Json j = Json::array();
    for (const auto& s : v) j.push_back(s);
    return j;
}

Json PropertyJson(const CarCustomizeProperty& p) {
    Json j = Json::object();
    j["carId"] = p.carId;
    j["mainColor"] = ColorJson(p.mainColor);
    j["decorColor"] = ColorJson(p.decorColor);
    j["decalTextureId"] = p.decalTextureId;
    j["rimId"] = p.rimId;
    j["tireId"] = p.tireId;
    j["wheelId"] = p.wheelId;
    j["suspension"] = FloatJson(p.suspension);
    return j;
}

struct BadDocument {
    std::string why;
};

// Reads fields by name; a missing field keeps its default, a present one must have the
// right type (strings may be null, which reads as empty).
class Reader {
public:
    Reader(const Json& object, std::string path) : j(object), path(std::move(path)) {
        if (!j.is_object()) Fail(this->path.empty() ? "document" : this->path, "an object");
    }
    void Int(const char* key, int& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_number_integer()) {
            if (v->is_number_unsigned()) {
                auto u = v->get<uint64_t>();
                if (u <= static_cast<uint64_t>(INT_MAX)) {
                    out = static_cast<int>(u);
                    return;
                }
            } else {
                auto s = v->get<int64_t>();
                if (s >= INT_MIN && s <= INT_MAX) {
                    out = static_cast<int>(s);
                    return;
                }
            }
        }
        Fail(Path(key), "a 32-bit integer");
    }
    void Float(const char* key, float& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) Fail(Path(key), "a number");
        out = v->get<float>();
    }
    void Bool(const char* key, bool& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_boolean()) Fail(Path(key), "true or false");
        out = v->get<bool>();
    }
    void String(const char* key, std::string& out) const {
        const Json* v = Find(key);
        if (!v) return;
        out = AsString(*v, Path(key));
    }
    void Strings(const char* key, std::vector<std::string>& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) Fail(Path(key), "a list of texts");
        out.clear();
        for (size_t i = 0; i < v->size(); ++i) out.push_back(AsString((*v)[i], Path(key) + "[" + std::to_string(i) + "]"));
    }
    void ColorField(const char* key, Color& out) const {
        const Json* v = Find(key);
        if (!v) return;
        Reader c(*v, Path(key));
        c.Float("r", out.r);
        c.Float("g", out.g);
        c.Float("b", out.b);
        c.Float("a", out.a);
    }
    const Json* Object(const char* key) const { return Find(key); }
    const Json* Array(const char* key) const {
        const Json* v = Find(key);
        if (v && !v->is_array()) Fail(Path(key), "a list");
        return v;
    }
    std::string Path(const std::string& key) const { return path.empty() ? key : path + "." + key; }

    [[noreturn]] static void Fail(const std::string& where, const char* expected) {
        throw BadDocument{where + " is not " + expected};
    }

private:
    const Json* Find(const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    static std::string AsString(const Json& v, const std::string& where) {
        if (v.is_null()) return {};
        if (!v.is_string()) Fail(where, "a text");
        return v.get<std::string>();
    }
    const Json& j;
    std::string path;
};

}  // namespace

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

std::unique_ptr<UserData> UserData::FromJsonText(std::string_view text, std::string* why) {
    auto fail = [&](std::string reason) -> std::unique_ptr<UserData> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (text.size() > maxStoredTextBytes) return fail("it is larger than " + std::to_string(maxStoredTextBytes) + " bytes");
    if (JsonNestingDepth(text) > maxStoredNesting) return fail("it is nested deeper than " + std::to_string(maxStoredNesting));
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return fail("it is not valid JSON");
    auto d = std::make_unique<UserData>();
    try {
        Reader r(j, "");
        r.String("name", d->name);
        r.Int("level", d->level);
        r.Int("cash", d->cash);
        r.Int("diamond", d->diamond);
        r.Int("dayActive", d->dayActive);
        r.Int("session", d->session);
        r.Bool("rated", d->rated);
        r.String("lastActiveTime", d->lastActiveTime);
        if (const Json* ads = r.Object("adsData")) {
            Reader a(*ads, "adsData");
            a.Int("interstitialImpression", d->adsData.interstitialImpression);
            a.Int("rewardedImpression", d->adsData.rewardedImpression);
            if (const Json* list = a.Array("rewardedAdCounters")) {
                for (size_t i = 0; i < list->size(); ++i) {
                    Reader e((*list)[i], "adsData.rewardedAdCounters[" + std::to_string(i) + "]");
                    RewardedAdCounter c;
                    e.String("id", c.id);
                    e.Int("count", c.count);
                    d->adsData.rewardedAdCounters.push_back(std::move(c));
                }
            }
        }
        if (const Json* cars = r.Object("carData")) {
            Reader c(*cars, "carData");
            c.Int("currentCarShownIndex", d->carData.currentCarShownIndex);
            c.Strings("selectedCarIds", d->carData.selectedCarIds);
            c.Strings("carIds", d->carData.carIds);
            if (const Json* list = c.Array("carCustomizeKeepers")) {
                for (size_t i = 0; i < list->size(); ++i) {
                    Reader e((*list)[i], "carData.carCustomizeKeepers[" + std::to_string(i) + "]");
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
                }
            }
        }
        if (const Json* temp = r.Object("tempData")) {
            Reader t(*temp, "tempData");
            t.Int("musicTrackIndex", d->tempData.musicTrackIndex);
            t.Bool("forceBackHomeFromFirstSession", d->tempData.forceBackHomeFromFirstSession);
        }
    } catch (const BadDocument& bad) {
        return fail(bad.why);
    }
    return d;
}

// ---- load and save ----

void UserData::CreateDefaultData() {
    diamond = 0;
    level = 1;
    cash = 0;
}

void UserData::OnBeforeSerialize() { lastActiveTime = Clock::Format(Clock::UtcNow()); }

void UserData::OnAfterDeserialize() {
    isDifferentDayFromLastSession = false;
    if (auto last = Clock::Parse(lastActiveTime)) {
        if (Clock::UtcDate(Clock::UtcNow()) != Clock::UtcDate(*last)) {
            isDifferentDayFromLastSession = true;
            dayActive += 1;
        }
    } else if (dayActive == 0) {
        dayActive = 1;
    }
    session += 1;
    carData.OnAfterDeserialize();
}

namespace {
// Keeps a text we could not read where the next save will not overwrite it.
std::string KeepUnreadable(KeyValueStore& store, const std::string& text) {
    std::string key = UserData::unreadableStoreKey;
    for (int n = 2; store.HasKey(key); ++n) {
        if (store.GetString(key) == text) return key;
        key = std::string(UserData::unreadableStoreKey) + "_" + std::to_string(n);
    }
    store.SetString(key, text);
    store.Flush();
    return key;
}
}  // namespace

bool UserData::Load(bool forceReload) {
    if (isLoaded && !forceReload) return false;
    KeyValueStore* store = KeyValueStore::Current();
    std::string text = store ? store->GetString(storeKey) : std::string();
    std::unique_ptr<UserData> loaded;
    if (!text.empty()) {
        std::string why;
        loaded = FromJsonText(text, &why);
        if (!loaded && store) {
            std::string key = KeepUnreadable(*store, text);
            Log::Warn("user_data could not be read (" + why + "); starting from a new document, the old text is kept under \"" +
                      key + "\"");
        }
    }
    if (!loaded) {
        loaded = std::make_unique<UserData>();
        loaded->CreateDefaultData();
    }
    current = std::move(loaded);
    current->OnAfterDeserialize();
    isLoaded = true;
    return true;
}

void UserData::Save() {
    if (!current || !isLoaded) return;
    current->OnBeforeSerialize();
    KeyValueStore* store = KeyValueStore::Current();
    if (!store) return;
    store->SetString(storeKey, current->ToJsonText());
    store->Flush();
}

void UserData::Unload() {
    current.reset();
    isLoaded = false;
}

}  // namespace vantor
