/*
 * Runs the analytics client against a real database in a fresh directory and, where uploads
 * matter, a loopback HTTP server. Logged events go into the store, Pump sends them in batches, and
 * only a successful answer removes them. The tests follow that path through restarts, a full
 * store, failing and silent servers, and a database locked by another writer. Time is passed into
 * Pump, so a test can use the real clock or its own.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/services/AnalyticsClient.h"
#include "engine/store/KeyValueStore.h"
#include "tests/engine/services/LoopbackHttpServer.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace vantor {
namespace {

using test::LoopbackHttpServer;

// Recording is off unless enabled, so each test that needs events starts from these settings. The
// small batch and the short waits and timeouts make batching and retries show up quickly.
AnalyticsSettings On(const std::string& url = "") {
    AnalyticsSettings s;
    s.enabled = true;
    s.endpoint = url;
    s.batchSize = 4;
    s.retryBaseSeconds = 0.05;
    s.retryMaxSeconds = 0.2;
    s.connectTimeoutMs = 500;
    s.totalTimeoutMs = 1000;
    return s;
}

// Every event id the server was sent, with how many times.
std::map<long long, int> Received(const LoopbackHttpServer& server, int status200Only = -1) {
    std::map<long long, int> ids;
    (void)status200Only;
    for (const auto& r : server.Requests()) {
        // With exceptions turned off, a body that is not valid JSON comes back as discarded and is
        // skipped.
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        if (j.is_discarded()) continue;
        // A new id starts at zero in the map, so each delivery simply adds one.
        for (const auto& e : j["events"]) ids[e["id"].get<long long>()] += 1;
    }
    return ids;
}

// Gives each test its own directory and removes it afterwards, so no stored events carry over.
class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override { dir = test::FreshDir("analytics"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path Db() const { return dir / "store.db"; }
    std::filesystem::path dir;
};

TEST_F(AnalyticsClientTest, OffByDefaultRecordsNothing) {
    AnalyticsClient c;
    ASSERT_TRUE(c.Open(Db()));
    c.LogEvent("level_status", {{"level", std::string("1")}});
    c.SetUserProperty("unlock_level", "1");
    EXPECT_EQ(c.StoredCount(), 0);
}

TEST_F(AnalyticsClientTest, RecordsDurablyAndDumpsJsonLines) {
    {
        // The inner scope destroys this client before the next one opens the file, so the lines
        // read back must come from disk.
        AnalyticsClient c(On());
        ASSERT_TRUE(c.Open(Db()));
        c.LogEvent("ad_status", {{"action_name", std::string("_force_ads")}, {"level", 3LL}, {"value", 0.5}});
        c.SetUserProperty("unlock_level", "2");
        c.LogEvent("huge", {{std::string(500, 'k'), std::string(100000, 'v')}});
    }
    AnalyticsClient again(On());
    ASSERT_TRUE(again.Open(Db()));
    auto lines = again.DumpJsonLines();
    ASSERT_EQ(lines.size(), 3u);
    auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["kind"], "event");
    EXPECT_EQ(first["name"], "ad_status");
    EXPECT_EQ(first["params"]["action_name"], "_force_ads");
    EXPECT_EQ(first["params"]["level"], 3);
    // A user property is stored as a line of its own, in sequence with the events.
    EXPECT_EQ(nlohmann::json::parse(lines[1])["params"]["value"], "2");
    // Names and texts are clipped to the limits, not stored whole.
    EXPECT_LT(lines[2].size(), 400u);
}

TEST_F(AnalyticsClientTest, BoundedOldestDropped) {
    AnalyticsSettings s = On();
    s.maxStoredEvents = 5;
    AnalyticsClient c(s);
    ASSERT_TRUE(c.Open(Db()));
    for (int i = 0; i < 12; ++i) c.LogEvent("e" + std::to_string(i));
    auto lines = c.DumpJsonLines();
    ASSERT_EQ(lines.size(), 5u);
    // Twelve events with room for five: e0 to e6 are dropped, and e7 to e11 remain in order.
    EXPECT_EQ(nlohmann::json::parse(lines.front())["name"], "e7");
    EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], "e11");
}

TEST_F(AnalyticsClientTest, BatchesArriveOnceEachAndAreDeletedAfter2xx) {
    LoopbackHttpServer server;
    AnalyticsClient c(On(server.Url("/events")));
    ASSERT_TRUE(c.Open(Db()));
    for (int i = 0; i < 10; ++i) c.LogEvent("e", {{"i", static_cast<long long>(i)}});
    // Waits for an empty store and for no upload in flight, so the counts below are final.
    ASSERT_TRUE(test::PumpUntil([&](double t) { c.Pump(t); }, [&] { return c.StoredCount() == 0 && !c.UploadInFlight(); }));
    auto ids = Received(server);
    EXPECT_EQ(ids.size(), 10u);
    for (auto [id, n] : ids) EXPECT_EQ(n, 1) << id;
    EXPECT_EQ(server.RequestCount(), 3u);  // 4 + 4 + 2
    for (const auto& r : server.Requests()) EXPECT_EQ(r.method, "POST");
}

TEST_F(AnalyticsClientTest, ServerFailingTwiceThenSucceeding) {
    LoopbackHttpServer server;
    // Queued answers are used first, one per request; the third request gets the server's default
    // answer.
    server.Push({500, "busy"});
    server.Push({503, "busy"});
    AnalyticsClient c(On(server.Url()));
    ASSERT_TRUE(c.Open(Db()));
    c.LogEvent("a");
    c.LogEvent("b");
    ASSERT_TRUE(test::PumpUntil([&](double t) { c.Pump(t); }, [&] { return c.StoredCount() == 0 && !c.UploadInFlight(); }));
    EXPECT_EQ(server.RequestCount(), 3u);
    // A success resets the failure count, which the two errors had raised.
    EXPECT_EQ(c.ConsecutiveFailures(), 0);
    // The same two events went three times; only the third answer removed them.
    auto ids = Received(server);
    ASSERT_EQ(ids.size(), 2u);
    for (auto [id, n] : ids) EXPECT_EQ(n, 3);
}

TEST_F(AnalyticsClientTest, BackOffDoublesAfterEachFailure) {
    LoopbackHttpServer server;
    server.SetDefault({500, "down"});
    AnalyticsSettings s = On(server.Url());
    s.retryBaseSeconds = 2.0;
    s.retryMaxSeconds = 8.0;
    AnalyticsClient c(s);
    ASSERT_TRUE(c.Open(Db()));
    c.LogEvent("a");
    // A fake clock: every Pump is one second later; the server answers at once.
    double t = 0.0;
    std::vector<double> attempts;
    size_t seen = 0;
    for (int i = 0; i < 40; ++i) {
        // Pumps with the fake time held still until the upload has ended, so real network time
        // does not count towards the back-off.
        test::PumpUntil([&](double) { c.Pump(t); }, [&] { return !c.UploadInFlight(); }, 3.0);
        // A higher request count means that a new attempt was made at this fake time.
        if (server.RequestCount() > seen) {
            seen = server.RequestCount();
            attempts.push_back(t);
        }
        t += 1.0;
    }
    // Attempts near 0, 2, 6, 14 and 22 seconds fit well within the 40 steps.
    ASSERT_GE(attempts.size(), 5u);
    // Waits of 2, 4, 8, then capped at 8 (within a one-second step of the fake clock).
    EXPECT_NEAR(attempts[1] - attempts[0], 2.0, 1.0);
    EXPECT_NEAR(attempts[2] - attempts[1], 4.0, 1.0);
    EXPECT_NEAR(attempts[3] - attempts[2], 8.0, 1.0);
    EXPECT_NEAR(attempts[4] - attempts[3], 8.0, 1.0);
    // The event is still stored after all the failed attempts.
    EXPECT_EQ(c.StoredCount(), 1);
}

TEST_F(AnalyticsClientTest, EndpointThatNeverAnswersKeepsTheEvents) {
    LoopbackHttpServer server;
    server.SetDefault({200, "", 0, true});
    AnalyticsClient c(On(server.Url()));
    ASSERT_TRUE(c.Open(Db()));
    c.LogEvent("a");
    c.Pump(test::RealSeconds());
    EXPECT_TRUE(c.UploadInFlight());
    // No answer comes, so the attempt has to end by the one-second total timeout, which counts as
    // a failure and leaves the event stored.
    ASSERT_TRUE(test::PumpUntil([&](double t) { c.Pump(t); }, [&] { return c.ConsecutiveFailures() > 0; }));
    EXPECT_EQ(c.StoredCount(), 1);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// The save's store holds its write transaction between a write and its flush; an event
// recorded meanwhile waits in memory (the frame never waits on the lock) and is written in
// order once the store has committed.
TEST(AnalyticsClientStore, EventsWaitForTheStoresOpenWriteWithoutBlocking) {
    const auto dir = test::FreshDir("analytics-busy");
    auto store = KeyValueStore::Open(dir);
    ASSERT_TRUE(store);
    AnalyticsClient c(On());
    // Opens the same database file as the store, so the two compete for its write lock.
    ASSERT_TRUE(c.Open(store->Path()));
    c.LogEvent("before");
    store->SetString("user_data", "{}");  // the store's transaction is open now
    c.LogEvent("during_1");
    c.LogEvent("during_2");
    c.Pump(0.0);
    // Only "before" has reached the file; the other two are held in memory, as Pump could not
    // write them either.
    EXPECT_EQ(c.StoredCount(), 1);
    ASSERT_TRUE(store->Flush());
    // The flush has released the lock, so this call can write the waiting events.
    c.Pump(0.1);
    auto lines = c.DumpJsonLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "during_1");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "during_2");
    EXPECT_EQ(store->GetString("user_data"), "{}");
    store.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantor
