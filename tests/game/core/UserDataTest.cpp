/*
 * Pins down how the save document is loaded, repaired, written and kept when it can't be read.
 * Most tests put JSON text into the fixture's private store, call Load and look at
 * UserData::current, the single document shared by the whole process. Because Load does nothing
 * while a document is present, a test that loads again must first call Unload or Reopen. Reopen
 * also closes the store, so what is read after it came from the disk.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <functional>
#include <limits>

#include "engine/core/Log.h"
#include "game/core/SaveTestFixture.h"

namespace vantor {
namespace {

using Ids = std::vector<std::string>;
// The cars a new player owns and has selected. The order counts, since the lists are compared
// element by element.
const Ids defaults = {"car_1", "car_2", "car_3", "car_4"};

TEST_F(SaveTest, FirstRunGivesTheDefaultDocument) {
    // Nothing is loaded until Load is called, even with the store already open; current is null
    // until then.
    EXPECT_FALSE(UserData::IsLoaded());
    EXPECT_FALSE(UserData::current);
    EXPECT_TRUE(UserData::Load(false));
    ASSERT_TRUE(UserData::current);
    const UserData& d = *UserData::current;
    EXPECT_EQ(d.name, "Me");
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.cash, 0);
    EXPECT_EQ(d.diamond, 0);
    EXPECT_EQ(d.dayActive, 1);
    EXPECT_EQ(d.session, 1);
    EXPECT_FALSE(d.rated);
    EXPECT_FALSE(d.isDifferentDayFromLastSession);
    EXPECT_EQ(d.carData.carIds, defaults);
    EXPECT_EQ(d.carData.selectedCarIds, defaults);
    EXPECT_TRUE(d.carData.carCustomizeKeepers.empty());
    EXPECT_TRUE(d.adsData.rewardedAdCounters.empty());
}

TEST_F(SaveTest, OldCarIdsAreUpgradedAndDefaultsAppended) {
    Store().SetString("user_data", R"({"carData":{"carIds":["C-220","C_070","car_5"],)"
                                   R"("selectedCarIds":["C_010","C-240","C-230","C_075","C_195"]}})");
    UserData::Load(false);
    const CarData& c = UserData::current->carData;
    // C-220 becomes car_1, C_070 becomes car_14, and car_5 is already new. The four defaults then
    // follow as a block, 3 + 4 = 7 entries, so car_1 stands in the list twice.
    EXPECT_EQ(c.carIds, (Ids{"car_1", "car_14", "car_5", "car_1", "car_2", "car_3", "car_4"}));
    // Five selected cars are kept as they are, upgraded in place.
    EXPECT_EQ(c.selectedCarIds, (Ids{"car_2", "car_3", "car_4", "car_5", "car_11"}));
}

TEST_F(SaveTest, EveryOldIdMapsToItsCar) {
    const std::pair<const char*, const char*> table[] = {
        {"C-220", "car_1"},  {"C_010", "car_2"},  {"C-240", "car_3"},  {"C-230", "car_4"},  {"C_075", "car_5"},
        {"C-210", "car_6"},  {"C_155", "car_7"},  {"C_090", "car_8"},  {"C_140", "car_9"},  {"C_190", "car_10"},
        {"C_195", "car_11"}, {"C_150", "car_12"}, {"C_100", "car_13"}, {"C_070", "car_14"},
    };
    CarData c;
    for (auto& [from, to] : table) c.carIds.push_back(from);
    c.carIds.push_back("C_220");  // the other separator is not an old id
    // Called directly, as the upgrade needs neither the store nor a parsed document.
    c.OnAfterDeserialize();
    // The 14 old ids plus the unknown one: at this length no defaults are appended, and each id
    // keeps its position.
    ASSERT_EQ(c.carIds.size(), 15u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(c.carIds[i], table[i].second);
    EXPECT_EQ(c.carIds[14], "C_220");
    EXPECT_EQ(CarData::backupCarIds.size(), 14u);
}

TEST_F(SaveTest, SecondLoadInOneRunDoesNothing) {
    EXPECT_TRUE(UserData::Load(false));
    auto first = UserData::current;
    EXPECT_FALSE(UserData::Load(false));
    // Compares pointers, so it shows that the document is still the same object and was not
    // replaced by an equal one. The refused load must not raise the session either.
    EXPECT_EQ(UserData::current, first);
    EXPECT_EQ(UserData::current->session, 1);
}

TEST_F(SaveTest, SameDayKeepsDayActiveAndNextDayRaisesIt) {
    struct Case {
        DateTime now;
        int dayActive;
        bool differentDay;
    };
    // The calendar day decides, not the time passed. From 23:00, 59 minutes later is still the
    // same day, while one hour later is midnight and raises dayActive from 3 to 4. After 40 days
    // it is also 4, since a gap counts as one active day.
    const DateTime saved = Clock::FromUtc(2026, 12, 23, 23, 0, 0);
    const Case cases[] = {
        {saved + std::chrono::minutes(59), 3, false},
        {saved + std::chrono::hours(1), 4, true},
        {saved + std::chrono::hours(24 * 40), 4, true},
    };
    for (const auto& c : cases) {
        Store().SetString("user_data", R"({"dayActive":3,"session":8,"lastActiveTime":")" + Clock::Format(saved) + "\"}");
        // Drops the document of the previous case; without it Load would return at once and the
        // old values would be checked again.
        UserData::Unload();
        // The clock must be set before Load, which compares it with lastActiveTime.
        Clock::SetNowOverride(c.now);
        UserData::Load(false);
        EXPECT_EQ(UserData::current->dayActive, c.dayActive) << Clock::Format(c.now);
        EXPECT_EQ(UserData::current->isDifferentDayFromLastSession, c.differentDay) << Clock::Format(c.now);
        EXPECT_EQ(UserData::current->session, 9);
    }
}

TEST_F(SaveTest, UnparsableLastActiveTimeCountsNoNewDay) {
    struct Case {
        const char* json;
        int dayActive;
    };
    // A time that can't be read leaves dayActive alone, except that it is never below 1: a stored
    // 0 becomes 1 and a stored 5 stays 5.
    const Case cases[] = {
        {R"({"dayActive":0,"lastActiveTime":"sometime"})", 1},
        {R"({"dayActive":5,"lastActiveTime":"sometime"})", 5},
        {R"({"dayActive":5,"lastActiveTime":null})", 5},
    };
    for (const auto& c : cases) {
        Store().SetString("user_data", c.json);
        UserData::Unload();
        UserData::Load(false);
        EXPECT_EQ(UserData::current->dayActive, c.dayActive) << c.json;
        EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
    }
}

TEST_F(SaveTest, SaveWritesCompactJsonInDeclarationOrder) {
    // The save time is part of the text compared below, so the clock has to stand still.
    Clock::SetNowOverride(Clock::FromUtc(2026, 12, 23, 6, 30, 0));
    UserData::Load(false);
    UserData& d = *UserData::current;
    // Set to true so that its absence from the expected text proves the flag is not saved; it is
    // worked out again at each load.
    d.isDifferentDayFromLastSession = true;
    auto p = std::make_shared<CarCustomizeProperty>();
    p->carId = "car_2";
    p->suspension = 0.1f;
    d.carData.carCustomizeKeepers.push_back(p);
    d.adsData.AddRewardedAdsCount("car_9", 2);
    UserData::Save();
    Reopen();
    // The whole text is compared, so a field that is added, renamed or moved must be changed here
    // too. The float 0.1f must come out as 0.1, not with the extra digits it would show when
    // widened to a double.
    EXPECT_EQ(Store().GetString("user_data"),
              R"({"name":"Me","level":1,"cash":0,"diamond":0,"dayActive":1,"session":1,"rated":false,)"
              R"("lastActiveTime":"2026-12-23 06:30:00","adsData":{"interstitialImpression":0,"rewardedImpression":0,)"
              R"("rewardedAdCounters":[{"id":"car_9","count":2}]},"carData":{"currentCarShownIndex":0,)"
              R"("selectedCarIds":["car_1","car_2","car_3","car_4"],"carIds":["car_1","car_2","car_3","car_4"],)"
              R"("carCustomizeKeepers":[{"carId":"car_2","mainColor":{"r":1.0,"g":0.0,"b":0.0,"a":1.0},)"
              R"("decorColor":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"decalTextureId":"","rimId":"Rim_010",)"
              R"("tireId":"Tire_010","wheelId":"Wheel_01","suspension":0.1}]},)"
              R"("tempData":{"musicTrackIndex":0,"forceBackHomeFromFirstSession":false}})");
}

TEST_F(SaveTest, SavedDocumentLoadsBackWithEveryField) {
    UserData::Load(false);
    UserData& d = *UserData::current;
    // Quotes have to be escaped and the non-ASCII letter has to survive the way to the store and
    // back.
    d.name = "Zoë \"Z\"";
    d.level = 7;
    d.cash = 12345;
    d.diamond = 3;
    d.rated = true;
    d.adsData.interstitialImpression = 4;
    d.carData.currentCarShownIndex = 5;
    d.carData.carIds.push_back("car_9");
    auto p = std::make_shared<CarCustomizeProperty>();
    p->carId = "car_9";
    // These parts are exact in binary, so the colours can be compared for equality after the round
    // trip.
    p->mainColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    p->decalTextureId = "Decal_3";
    p->wheelId = "Wheel_04";
    d.carData.carCustomizeKeepers.push_back(p);
    d.tempData.musicTrackIndex = 2;
    d.tempData.forceBackHomeFromFirstSession = true;
    UserData::Save();
    Reopen();
    UserData::Load(false);
    const UserData& e = *UserData::current;
    EXPECT_EQ(e.name, "Zoë \"Z\"");
    EXPECT_EQ(e.level, 7);
    EXPECT_EQ(e.cash, 12345);
    EXPECT_EQ(e.diamond, 3);
    EXPECT_TRUE(e.rated);
    // Saved as 1 and raised by the second load; the other fields come back as they were set.
    EXPECT_EQ(e.session, 2);
    EXPECT_EQ(e.adsData.interstitialImpression, 4);
    EXPECT_EQ(e.carData.currentCarShownIndex, 5);
    // Four defaults and car_9. The load appends no defaults to this list.
    EXPECT_EQ(e.carData.carIds.size(), 5u);
    auto q = e.carData.GetCustomizeProperty("car_9");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->mainColor, Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(q->decalTextureId, "Decal_3");
    EXPECT_EQ(q->wheelId, "Wheel_04");
    // Never set above, so this is the default written with the entry.
    EXPECT_EQ(q->rimId, "Rim_010");
    EXPECT_EQ(e.tempData.musicTrackIndex, 2);
    EXPECT_TRUE(e.tempData.forceBackHomeFromFirstSession);
    // A car without an entry gives a null pointer, not a default entry, so callers have to test
    // the result.
    EXPECT_FALSE(e.carData.GetCustomizeProperty("car_1"));
}

TEST_F(SaveTest, SaveBeforeLoadIsIgnored) {
    // SetUp has unloaded the document, so there is nothing to write. Storing an empty document
    // here could overwrite real progress.
    UserData::Save();
    EXPECT_FALSE(Store().HasKey("user_data"));
}

TEST_F(SaveTest, CustomizationEntriesAreSharedNotCopied) {
    UserData::Load(false);
    auto p = std::make_shared<CarCustomizeProperty>();
    p->carId = "car_1";
    UserData::current->carData.carCustomizeKeepers.push_back(p);
    // The change is made through the returned pointer and seen through p, so both refer to one
    // entry.
    UserData::current->carData.GetCustomizeProperty("car_1")->suspension = 0.5f;
    EXPECT_EQ(p->suspension, 0.5f);
}

TEST_F(SaveTest, RewardedAdCounters) {
    AdsData ads;
    EXPECT_EQ(ads.GetRewardedAdsCount("car_7"), 0);
    ads.AddRewardedAdsCount("car_7", 1);
    ads.AddRewardedAdsCount("car_8", 1);
    ads.AddRewardedAdsCount("car_7", 2);
    // The third call adds to the existing car_7 entry, 1 + 2 = 3, rather than making a third one.
    // Entries stay in the order of their first use.
    ASSERT_EQ(ads.rewardedAdCounters.size(), 2u);
    EXPECT_EQ(ads.rewardedAdCounters[0].id, "car_7");
    EXPECT_EQ(ads.GetRewardedAdsCount("car_7"), 3);
    ads.RemoveRewardedAdsCount("car_7");
    EXPECT_EQ(ads.GetRewardedAdsCount("car_7"), 0);
    EXPECT_EQ(ads.GetRewardedAdsCount("car_8"), 1);
    // Removing an unknown id changes nothing.
    ads.RemoveRewardedAdsCount("nothing");
    EXPECT_EQ(ads.rewardedAdCounters.size(), 1u);
}

TEST_F(SaveTest, UnreadableTextIsKeptAndADefaultDocumentStarts) {
    // Well-formed JSON, but nested 100 lists deep, which the reader refuses.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // The two quotes put the text two bytes over the size limit.
    const std::string huge = "\"" + std::string(UserData::maxStoredTextBytes, 'x') + "\"";
    const char* cases[] = {
        "{\"name\":\"Me\",",                       // cut off mid-write
        "not json at all",                         // someone else's value
        R"([1,2,3])",                              // JSON, but no document
        R"({"cash":5,"cash":7})",                  // which one?
    };
    std::vector<std::string> texts(std::begin(cases), std::end(cases));
    texts.push_back(deep);
    texts.push_back(huge);
    for (const auto& text : texts) {
        // Clears the text kept by the previous case as well; otherwise this one would be kept
        // under a numbered key and the check of the first key would fail.
        Store().DeleteAll();
        Store().SetString("user_data", text);
        UserData::Unload();
        LogCapture log;
        EXPECT_TRUE(UserData::Load(false));
        EXPECT_EQ(log.Lines().size(), 1u) << text.substr(0, 60);
        EXPECT_TRUE(log.Contains("user_data")) << text.substr(0, 60);
        EXPECT_EQ(UserData::current->session, 1);
        EXPECT_EQ(UserData::current->level, 1);
        EXPECT_EQ(UserData::current->carData.carIds, defaults);
        // The kept copy must equal the original in full, so that nothing the player had is lost.
        EXPECT_EQ(Store().GetString(UserData::unreadableStoreKey), text) << text.substr(0, 60);
        // The next save replaces the document but not the kept text.
        UserData::Save();
        Reopen();
        EXPECT_EQ(Store().GetString(UserData::unreadableStoreKey), text);
        EXPECT_TRUE(UserData::FromJsonText(Store().GetString("user_data")));
    }
}

TEST_F(SaveTest, ASecondUnreadableTextDoesNotReplaceTheFirst) {
    Store().SetString("user_data", "first broken");
    UserData::Load(false);
    // Written straight to the store, as if a later run had found another broken text. The first
    // one is already kept by then, so this one goes to the key with the suffix _2.
    Store().SetString("user_data", "second broken");
    UserData::Unload();
    UserData::Load(false);
    EXPECT_EQ(Store().GetString("user_data_unreadable"), "first broken");
    EXPECT_EQ(Store().GetString("user_data_unreadable_2"), "second broken");
    // The same text again is not kept twice.
    UserData::Unload();
    // The store still holds "second broken", as nothing was saved. Load finds it among the kept
    // texts and adds no third key, so repeated starts do not fill the store.
    UserData::Load(false);
    EXPECT_FALSE(Store().HasKey("user_data_unreadable_3"));
}

TEST_F(SaveTest, MissingFieldsKeepTheirDefaults) {
    Store().SetString("user_data", R"({"cash":50,"lastActiveTime":null,"carData":{"carCustomizeKeepers":[{"carId":"car_3"}]}})");
    LogCapture log;
    UserData::Load(false);
    // Missing fields and a null time are normal and log nothing, unlike a field of the wrong type.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(UserData::current->cash, 50);
    EXPECT_EQ(UserData::current->name, "Me");
    EXPECT_EQ(UserData::current->level, 1);
    auto p = UserData::current->carData.GetCustomizeProperty("car_3");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->mainColor, Color::Red());
    // Defaults also fill the gaps inside a list entry that gives only its carId.
    EXPECT_EQ(p->tireId, "Tire_010");
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// One bad field costs that field, not the player's progress: it gets its default, with one
// line in the log, and the rest of the document stays.
TEST_F(SaveTest, AMistypedOrOutOfRangeFieldGetsItsDefaultAlone) {
    // The check receives the loaded document and looks at the bad field and its neighbours; the
    // loop below checks what holds for every case.
    struct Case {
        const char* field;  // the bad field and its value, spliced into a good document
        const char* logged;
        std::function<void(const UserData&)> check;
    };
    // The large cash values are 2^32 and 2^64 - 1. Cut down to 32 bits they would silently become
    // 0 and -1, so the range must be tested before the conversion. The expected messages are parts
    // of log lines and give the path of the field, with list positions counted from 0.
    const Case cases[] = {
        {R"("level":"7")", "level is not a 32-bit whole number (\"7\"); it gets its default 1",
         [](const UserData& d) { EXPECT_EQ(d.level, 1); }},
        {R"("cash":1.5)", "cash is not a 32-bit whole number (1.5)", [](const UserData& d) { EXPECT_EQ(d.cash, 0); }},
        {R"("cash":4294967296)", "cash is not a 32-bit whole number", [](const UserData& d) { EXPECT_EQ(d.cash, 0); }},
        {R"("cash":18446744073709551615)", "cash is not a 32-bit whole number", [](const UserData& d) { EXPECT_EQ(d.cash, 0); }},
        {R"("rated":1)", "rated is not true or false (1)", [](const UserData& d) { EXPECT_FALSE(d.rated); }},
        {R"("carData":{"carIds":"car_1"})", "carData.carIds is not a list", [](const UserData& d) {
             EXPECT_EQ(d.carData.carIds, defaults);
         }},
        {R"("carData":{"carIds":["car_9",2,"car_7","car_8"]})", "carData.carIds[1] is not a text (2); it is left out",
         [](const UserData& d) { EXPECT_EQ(d.carData.carIds, (Ids{"car_9", "car_7", "car_8", "car_1", "car_2", "car_3", "car_4"})); }},
        {R"("carData":{"carCustomizeKeepers":[{"carId":"car_2","mainColor":"red","rimId":"Rim_003"}]})",
         "carData.carCustomizeKeepers[0].mainColor is not an object", [](const UserData& d) {
             // Only the colour falls back to its default; the rim of the same entry is kept.
             auto p = d.carData.GetCustomizeProperty("car_2");
             ASSERT_TRUE(p);
             EXPECT_EQ(p->mainColor, Color::Red());
             EXPECT_EQ(p->rimId, "Rim_003");
         }},
        {R"("adsData":null)", "adsData is not an object (null)", [](const UserData& d) {
             EXPECT_TRUE(d.adsData.rewardedAdCounters.empty());
         }},
        // Beyond a float: this used to load as infinity, be written as null and lose everything.
        {R"("carData":{"carCustomizeKeepers":[{"carId":"car_2","suspension":1e39}]})",
         "carData.carCustomizeKeepers[0].suspension is not a number a float can hold (1e+39); it gets its default 0",
         [](const UserData& d) { EXPECT_EQ(d.carData.GetCustomizeProperty("car_2")->suspension, 0.0f); }},
        // Beyond a double: read as no value, so the field keeps its default.
        {R"("carData":{"carCustomizeKeepers":[{"carId":"car_2","suspension":1e400}]})", "is out of range; its field gets its default",
         [](const UserData& d) { EXPECT_EQ(d.carData.GetCustomizeProperty("car_2")->suspension, 0.0f); }},
    };
    for (const auto& c : cases) {
        std::string text = "{";
        for (const char* good : {R"("level":7,)", R"("cash":900,)", R"("diamond":3,)"})
            if (std::string(c.field).find(std::string(good).substr(0, 6)) == std::string::npos) text += good;
        text += std::string(c.field) + "}";
        Store().DeleteAll();
        Store().SetString("user_data", text);
        UserData::Unload();
        // Started after the store has been prepared, so the count of lines below covers the load
        // alone.
        LogCapture log;
        ASSERT_TRUE(UserData::Load(false));
        const UserData& d = *UserData::current;
        ASSERT_GE(log.Lines().size(), 1u) << text;
        EXPECT_TRUE(log.Contains(c.logged)) << text << "\n" << log.Lines().front();
        EXPECT_LE(log.Lines().size(), 2u) << text;
        c.check(d);
        // The good fields stay (the one under test may be one of them).
        if (std::string(c.field).find("level") == std::string::npos) EXPECT_EQ(d.level, 7) << text;
        if (std::string(c.field).find("cash") == std::string::npos) EXPECT_EQ(d.cash, 900) << text;
        EXPECT_EQ(d.diamond, 3) << text;
        // A bad field does not make the document unreadable, so no copy is set aside.
        EXPECT_FALSE(Store().HasKey(UserData::unreadableStoreKey)) << text;
        // What goes back is finite and reads back unchanged, on this run and the next.
        ASSERT_TRUE(UserData::Save());
        const std::string saved = Store().GetString("user_data");
        EXPECT_EQ(saved.find("null,"), std::string::npos) << saved;
        std::vector<std::string> problems;
        // Passes nullptr for the reason and collects the problems: the saved text must parse
        // without a single one, so a repair is logged once and not on each run.
        auto again = UserData::FromJsonText(saved, nullptr, &problems);
        ASSERT_TRUE(again) << saved;
        EXPECT_TRUE(problems.empty()) << saved;
        // Reading the text and writing it again gives the same text, so values do not drift from
        // run to run.
        EXPECT_EQ(again->ToJsonText(), saved);
    }
}

// The reported run: level 7 and cash 900 survive three runs with a bad number in the text.
TEST_F(SaveTest, AnOutOfRangeNumberDoesNotResetProgressOnLaterRuns) {
    // The largest float is about 3.4028e38, so 3.5e38 and 1e39 both fit a double but not a float.
    Store().SetString("user_data", R"({"level":7,"cash":900,"carData":{"carCustomizeKeepers":[{"carId":"car_1","suspension":3.5e38,"mainColor":{"r":1e39,"g":0,"b":0,"a":1}}]}})");
    // Each turn is one run: load, save, reopen. A value that became infinite in the first and was
    // written as null would do its damage in a later one, so a single turn would not show it.
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(UserData::Load(false));
        EXPECT_EQ(UserData::current->level, 7) << run;
        EXPECT_EQ(UserData::current->cash, 900) << run;
        ASSERT_TRUE(UserData::Save());
        Reopen();
    }
}

TEST_F(SaveTest, NoNonFiniteValueIsEverWritten) {
    UserData::Load(false);
    auto p = std::make_shared<CarCustomizeProperty>();
    p->carId = "car_1";
    // Set in memory, past the checks made on loading, so the writer itself has to deal with
    // infinity and NaN.
    p->suspension = std::numeric_limits<float>::infinity();
    p->mainColor.g = std::numeric_limits<float>::quiet_NaN();
    UserData::current->carData.carCustomizeKeepers.push_back(p);
    const std::string text = UserData::current->ToJsonText();
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    auto back = UserData::FromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->carData.carCustomizeKeepers[0]->suspension, 0.0f);
    // The NaN was in g, whose default in this red colour is 0, so the colour reads back as plain
    // red.
    EXPECT_EQ(back->carData.carCustomizeKeepers[0]->mainColor, Color::Red());
}

// Counters at their top stay there: raising them used to overflow (UBSan stopped the run).
TEST_F(SaveTest, RunAndDayCountersSaturate) {
    // One day after the stored time, so the load tries to raise both counters. Each already holds
    // INT_MAX, and adding one to it would be signed overflow, which is undefined in C++.
    Clock::SetNowOverride(Clock::FromUtc(2026, 12, 24, 10));
    Store().SetString("user_data", R"({"session":2147483647,"dayActive":2147483647,"lastActiveTime":"2026-12-23 10:00:00"})");
    ASSERT_TRUE(UserData::Load(false));
    EXPECT_EQ(UserData::current->session, INT_MAX);
    EXPECT_EQ(UserData::current->dayActive, INT_MAX);
    // The new day is still noticed, although the counter can't show it.
    EXPECT_TRUE(UserData::current->isDifferentDayFromLastSession);
}

// A save that is not text (a blob, a number) is no document, but it may be the player's:
// it is kept aside exactly as it was, with a warning.
TEST_F(SaveTest, AStoredValueOfAnotherKindIsKeptAside) {
    // A second, plain SQLite connection to the file the fixture's store has open, used to put a
    // blob where a text is expected.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / KeyValueStore::fileName).c_str(), &db), SQLITE_OK);
    // The store has the same file open, so a lock is waited for up to 2000 ms instead of failing
    // at once.
    sqlite3_busy_timeout(db, 2000);
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO kv (key, value) VALUES ('user_data', x'7B226C6576656C223A377D00FF')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    ASSERT_TRUE(UserData::Load(false));
    EXPECT_TRUE(log.Contains("stored as something other than text")) << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_TRUE(log.Contains("user_data_unreadable"));
    EXPECT_EQ(Store().KindOf(UserData::unreadableStoreKey), KeyValueStore::ValueKind::Blob);
    // Must come before Save, while the original value is still under the document's key to compare
    // with.
    EXPECT_TRUE(Store().SameValue(UserData::unreadableStoreKey, UserData::storeKey));
    ASSERT_TRUE(UserData::Save());
    Reopen();
    // After the save the kept value is still a blob, not converted to text, while the document's
    // own key holds text again.
    EXPECT_EQ(Store().KindOf(UserData::unreadableStoreKey), KeyValueStore::ValueKind::Blob);
    EXPECT_EQ(Store().KindOf(UserData::storeKey), KeyValueStore::ValueKind::Text);
}

}  // namespace
}  // namespace vantor
