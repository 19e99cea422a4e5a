/*
 * Takes the remote configuration through whole game starts against a loopback HTTP server and
 * checks where each value ends up coming from: the compiled-in default, the cache in the key-value
 * store, or the fetched reply. RunStart is one start and NewProcess is the gap between two: it
 * drops the engine, the clients and the static values but leaves the store alone. A second
 * RunStart therefore knows only what the first one cached. A reply that fails as a whole leaves
 * the cached values standing, while a bad value inside a good reply costs only its own key.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/engine/services/LoopbackHttpServer.h"
#include "tests/game/services/ServicesFixture.h"

namespace vantor {
namespace {

using test::LoopbackHttpServer;
using test::ScriptedReply;

// Differs from the compiled-in defaults in every key but forcePlayFirstSession, so a default left
// in place by mistake shows up in ExpectFetchedValues.
const char* kFull = R"({"interstitialAds_Interval": 45, "troas_Threshold": 0.25, "levelRateData": "2|6",
  "tutorialEnabled": true, "forcePlayFirstSession": false, "forceBackHomeFromFirstSession": true,
  "minRatingScore": 3, "enableSkyboxStartLevel": 5})";

class RemoteConfigControlTest : public ServicesFixture {
protected:
    // One start of the game against the server: cache restored, analytics ready, fetch.
    void RunStart(const std::string& url) {
        // The settings have to be filled in before Start, which hands them to the services. The
        // short timeouts let a bad server fail well inside the 10 seconds allowed below.
        settings.remoteConfig.endpoint = url;
        settings.remoteConfig.connectTimeoutMs = 400;
        settings.remoteConfig.totalTimeoutMs = 700;
        Start(false);
        control = Keep<RemoteConfigControl>();
        // The cache is read before the fetch begins, so its values are already in place if the
        // fetch fails.
        RemoteConfigControl::LoadCachedData();
        bool done = false;
        // Set before Initialize so that a fetch that ends quickly is not missed. It has to run
        // after a failure too, or the tests without a working server would wait out the limit.
        control->OnFetchDone = [&] { done = true; };
        control->Initialize();
        ASSERT_TRUE(test::PumpUntil([&](double) { Frames(1); }, [&] { return done; }, 10.0));
    }
    // What a new process finds: compiled-in values, then the cache.
    void NewProcess() {
        // The engine goes before the services its components use, as in the fixture's TearDown. It
        // owns the component behind control, so that pointer must not be used until the next
        // RunStart sets it again.
        engine.reset();
        Services::Stop();
        TrackerController::ResetForTests();
        // The values are static. Without the reset they would carry over by themselves and the
        // next start would prove nothing about the cache.
        RemoteConfigControl::ResetToDefaults();
    }
    void ExpectFetchedValues() {
        EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 45);
        EXPECT_FLOAT_EQ(RemoteConfigControl::troas_Threshold, 0.25f);
        EXPECT_EQ(RemoteConfigControl::levelRateData, "2|6");
        // The list is derived from levelRateData, so this also shows that the text was parsed
        // again after it changed.
        EXPECT_EQ(RemoteConfigControl::rateLevels, (std::vector<int>{2, 6}));
        EXPECT_TRUE(RemoteConfigControl::tutorialEnabled);
        EXPECT_FALSE(RemoteConfigControl::forcePlayFirstSession);
        EXPECT_TRUE(RemoteConfigControl::forceBackHomeFromFirstSession);
        EXPECT_EQ(RemoteConfigControl::minRatingScore, 3);
        EXPECT_EQ(RemoteConfigControl::enableSkyboxStartLevel, 5);
    }
    RemoteConfigControl* control = nullptr;
};

TEST_F(RemoteConfigControlTest, FreshInstallWithoutNetworkPlaysOnTheDefaults) {
    LogCapture log;
    RunStart("");
    EXPECT_FALSE(control->isDataFetched);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 30);
    EXPECT_FLOAT_EQ(RemoteConfigControl::troas_Threshold, 0.001f);
    EXPECT_EQ(RemoteConfigControl::rateLevels, (std::vector<int>{3, 8, 15}));
    EXPECT_FALSE(RemoteConfigControl::tutorialEnabled);
    EXPECT_FALSE(RemoteConfigControl::forcePlayFirstSession);
    EXPECT_FALSE(RemoteConfigControl::forceBackHomeFromFirstSession);
    EXPECT_EQ(RemoteConfigControl::minRatingScore, 4);
    EXPECT_EQ(RemoteConfigControl::enableSkyboxStartLevel, 1);
    EXPECT_TRUE(log.Contains("RemoteConfig configured and ready!"));
    EXPECT_TRUE(log.Contains("Fetching data..."));
    // The defaults are not written to the store, so a start without a fetch leaves no cache
    // behind.
    EXPECT_FALSE(KeyValueStore::Current()->HasKey("minRatingScore"));
}

TEST_F(RemoteConfigControlTest, FetchedCachedThenReadFromCacheWithTheServerDown) {
    std::string url;
    {
        // The server lives only in this block, so its port no longer answers at the second start.
        // The address is kept outside to be asked again.
        LoopbackHttpServer server;
        server.SetDefault({200, kFull});
        url = server.Url("/remote");
        LogCapture log;
        RunStart(url);
        EXPECT_TRUE(control->isDataFetched);
        ExpectFetchedValues();
        EXPECT_TRUE(log.Contains("Fetch completed successfully!"));
        EXPECT_TRUE(log.Contains("Remote data loaded and ready (last fetch time "));
        EXPECT_TRUE(log.Contains("forceBackHomeFromFirstSession: True"));
        // Booleans are cached as the integers 0 and 1. The fallback of -1 tells a stored 0 from a
        // key that is absent.
        EXPECT_EQ(KeyValueStore::Current()->GetInt("forceBackHomeFromFirstSession", -1), 1);
        EXPECT_EQ(KeyValueStore::Current()->GetInt("forcePlayFirstSession", -1), 0);
    }
    // Next start: the server is gone. The cache gives the last values and stays as it was.
    NewProcess();
    LogCapture log;
    RunStart(url);
    EXPECT_FALSE(control->isDataFetched);
    ExpectFetchedValues();
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
}

TEST_F(RemoteConfigControlTest, SlowMalformedHugeOrSilentServersKeepTheCachedValues) {
    struct Case {
        const char* name;
        ScriptedReply reply;
    };
    // Each reply must fail as a whole. The slow one takes 3000 ms against a total limit of 700,
    // the deep one has balanced brackets but 100000 levels of nesting, and the server error
    // carries a good body, so the status alone has to reject it. The size is cast before the shift
    // because 3 << 30 does not fit an int.
    const Case cases[] = {
        {"slow", {200, kFull, 3000}},
        {"malformed", {200, "{\"interstitialAds_Interval\": "}},
        {"deep", {200, std::string(100000, '[') + std::string(100000, ']')}},
        {"gigabytes", {200, "", 0, false, size_t(3) << 30}},
        {"never answers", {200, "", 0, true}},
        {"server error", {500, kFull}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoopbackHttpServer server;
        // Replies are served in the order pushed: the first start gets the good one and fills the
        // cache, the second gets the one under test.
        server.Push({200, kFull});
        server.Push(k.reply);
        RunStart(server.Url());
        ASSERT_TRUE(control->isDataFetched);
        NewProcess();
        KeyValueStore::Current()->SetInt("minRatingScore", 2);  // tells a rewrite from the cache
        KeyValueStore::Current()->Flush();
        LogCapture log;
        RunStart(server.Url());
        EXPECT_FALSE(control->isDataFetched);
        EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 45);
        // Only the edited cache can give 2: the reply in kFull holds 3 and the default is 4.
        EXPECT_EQ(RemoteConfigControl::minRatingScore, 2);
        EXPECT_EQ(KeyValueStore::Current()->GetInt("minRatingScore", -1), 2);
        EXPECT_TRUE(log.Contains("Fetch failed"));
        NewProcess();
        // The cases share one store, so it is emptied to make the next one begin as a fresh
        // install.
        KeyValueStore::Current()->DeleteAll();
        KeyValueStore::Current()->Flush();
    }
}

TEST_F(RemoteConfigControlTest, BadValuesKeepTheirDefaultsWithOneLineEach) {
    LoopbackHttpServer server;
    // Each value is wrong in its own way: text for a number, a negative threshold, a list of 5000
    // digits, a number and an object for booleans, a score out of range, a fraction for an
    // integer. The reply itself is well formed, so the fetch still counts as done.
    server.SetDefault({200, R"({"interstitialAds_Interval": "forty", "troas_Threshold": -3,
      "levelRateData": ")" + std::string(5000, '7') + R"(", "tutorialEnabled": 1, "forcePlayFirstSession": {"deep": [1]},
      "minRatingScore": 99, "enableSkyboxStartLevel": 2.5})"});
    LogCapture log;
    RunStart(server.Url());
    EXPECT_TRUE(control->isDataFetched);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 30);
    EXPECT_FLOAT_EQ(RemoteConfigControl::troas_Threshold, 0.001f);
    EXPECT_EQ(RemoteConfigControl::levelRateData, "3|8|15");
    EXPECT_FALSE(RemoteConfigControl::tutorialEnabled);
    EXPECT_FALSE(RemoteConfigControl::forcePlayFirstSession);
    EXPECT_EQ(RemoteConfigControl::minRatingScore, 4);
    EXPECT_EQ(RemoteConfigControl::enableSkyboxStartLevel, 1);
    // forceBackHomeFromFirstSession was not sent at all.
    for (const char* key : {"interstitialAds_Interval", "troas_Threshold", "levelRateData", "tutorialEnabled",
                            "forcePlayFirstSession", "forceBackHomeFromFirstSession", "minRatingScore",
                            "enableSkyboxStartLevel"}) {
        int lines = 0;
        // Each comparison adds 0 or 1, which counts the log lines about this key. The key left out
        // of the reply must have its line as well.
        for (const auto& l : log.Lines()) lines += l.find("RemoteConfig: " + std::string(key) + " ") != std::string::npos;
        EXPECT_EQ(lines, 1) << key;
    }
}

TEST_F(RemoteConfigControlTest, HandEditedCacheOutOfRangeKeepsTheDefault) {
    KeyValueStore::Current()->SetInt("minRatingScore", 1000);
    KeyValueStore::Current()->SetInt("interstitialAds_Interval", 12);
    // Cached values are range checked key by key: 1000 is refused and the default 4 stays, while
    // the 12 beside it is taken.
    RemoteConfigControl::LoadCachedData();
    EXPECT_EQ(RemoteConfigControl::minRatingScore, 4);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 12);
}

TEST(RemoteConfigRateLevels, Parse) {
    struct Case {
        const char* text;
        std::vector<int> levels;
    };
    // One bad piece discards the whole list: "5|x|9" gives 3, 8, 15 and not 5, 9. An empty piece
    // and a number too large for an int do the same, while spaces around a number are accepted.
    const Case cases[] = {
        {"5|10", {5, 10}}, {"", {3, 8, 15}}, {"5|x|9", {3, 8, 15}}, {" 4 | 7 ", {4, 7}},
        {"3|8|15", {3, 8, 15}}, {"99999999999", {3, 8, 15}}, {"2||4", {3, 8, 15}},
    };
    for (const Case& k : cases) {
        RemoteConfigControl::levelRateData = k.text;
        RemoteConfigControl::ParseRateLevelData();
        EXPECT_EQ(RemoteConfigControl::rateLevels, k.levels) << '"' << k.text << '"';
    }
    // There is no fixture here to put the static values back for the tests that follow.
    RemoteConfigControl::ResetToDefaults();
}

}  // namespace
}  // namespace vantor
