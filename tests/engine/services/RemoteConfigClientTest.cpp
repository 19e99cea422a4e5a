/*
 * Drives the remote config client against a scripted loopback server and checks the steps from
 * fetching through activation to typed reads. A fetch is started with a callback, and the test
 * thread then pumps the client until that callback has run or a time limit passes. The settings
 * use short timeouts, so that slow or silent servers end a fetch in under a second.
 */
#include <gtest/gtest.h>

#include "engine/services/RemoteConfigClient.h"
#include "tests/engine/services/LoopbackHttpServer.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace vantor {
namespace {

using test::LoopbackHttpServer;
using test::ScriptedReply;

// Read done first: task starts as Completed, so a fetch that never reported would otherwise look
// like a finished one.
struct Fetch {
    bool done = false;
    RemoteFetchTask task = RemoteFetchTask::Completed;
};

// Returns on the callback or when the seconds run out; done tells the caller which of the two it
// was.
Fetch FetchNow(RemoteConfigClient& c, double seconds = 10.0) {
    Fetch f;
    c.FetchAsync([&f](RemoteFetchTask t) {
        f.done = true;
        f.task = t;
    });
    test::PumpUntil([&](double) { c.Pump(); }, [&] { return f.done; }, seconds);
    return f;
}

RemoteConfigSettings Quick(const std::string& url) {
    RemoteConfigSettings s;
    s.endpoint = url;
    s.connectTimeoutMs = 500;
    // Well under the 3000 ms delay of the slow server case, which therefore has to time out.
    s.totalTimeoutMs = 800;
    return s;
}

TEST(RemoteConfigClient, FetchActivateAndTypedValues) {
    LoopbackHttpServer server;
    // One value of each kind. "2|4" has to stay a string although it begins with a digit, and the
    // nested object has no typed form.
    server.Push({200, R"({"interval": 45, "threshold": 0.5, "rate": "2|4", "tutorial": true, "nested": {"a": 1}})"});
    RemoteConfigClient c(Quick(server.Url("/config")));
    // "interval" has both a default and a fetched value, "other" only a default, so the reads
    // below show which source is used.
    c.SetDefaults({{"interval", 30LL}, {"other", std::string("x")}});
    Fetch f = FetchNow(c);
    ASSERT_TRUE(f.done);
    EXPECT_EQ(f.task, RemoteFetchTask::Completed);
    EXPECT_EQ(c.Info().lastFetchStatus, RemoteFetchStatus::Success);
    // Fetched values count only after activation.
    EXPECT_EQ(std::get<long long>(*c.Get("interval")), 30);
    EXPECT_TRUE(c.Activate());
    EXPECT_EQ(std::get<long long>(*c.Get("interval")), 45);
    EXPECT_DOUBLE_EQ(std::get<double>(*c.Get("threshold")), 0.5);
    EXPECT_EQ(std::get<std::string>(*c.Get("rate")), "2|4");
    EXPECT_TRUE(std::get<bool>(*c.Get("tutorial")));
    EXPECT_TRUE(std::holds_alternative<RemoteUnsupported>(*c.Get("nested")));
    EXPECT_EQ(std::get<std::string>(*c.Get("other")), "x");  // not fetched: the default
    EXPECT_FALSE(c.HasRemote("other"));
    EXPECT_FALSE(c.Activate());  // nothing new
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/config");
}

TEST(RemoteConfigClient, RefusedRepliesFailAndKeepTheActiveValues) {
    // faulted is true where the exchange itself is broken off and false where a reply arrives but
    // is refused; both count as a failed fetch.
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool faulted;
    };
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // to refuse it.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const Case cases[] = {
        {"malformed", {200, "{\"interval\": 4"}, false},
        {"not an object", {200, "[1, 2, 3]"}, false},
        {"deep nesting", {200, "{\"a\":" + deep + "}"}, false},
        {"server error", {503, "{\"interval\": 99}"}, false},
        {"slow server", {200, "{\"interval\": 99}", 3000}, true},
        {"a reply of gigabytes", {200, "", 0, false, size_t(2) << 30}, true},
        {"never answers", {200, "", 0, true}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoopbackHttpServer server;
        // A good fetch is activated first, so the kept 45 can be told apart from the default 30
        // and from the 99 in the refused replies.
        server.Push({200, R"({"interval": 45})"});
        server.Push(k.reply);
        RemoteConfigClient c(Quick(server.Url()));
        c.SetDefaults({{"interval", 30LL}});
        ASSERT_TRUE(FetchNow(c).done);
        ASSERT_TRUE(c.Activate());
        const double start = test::RealSeconds();
        // The 15 s limit is longer than the 5 s bound checked below, so a client that is merely
        // too slow fails on the time check.
        Fetch f = FetchNow(c, 15.0);
        ASSERT_TRUE(f.done);
        // Bounded by the total timeout (0.8 s) plus slack, whatever the server does.
        EXPECT_LT(test::RealSeconds() - start, 5.0);
        EXPECT_EQ(f.task == RemoteFetchTask::Faulted, k.faulted);
        EXPECT_EQ(c.Info().lastFetchStatus, RemoteFetchStatus::Failure);
        EXPECT_FALSE(c.Info().failureReason.empty());
        // A failed fetch leaves nothing to activate.
        EXPECT_FALSE(c.Activate());
        EXPECT_EQ(std::get<long long>(*c.Get("interval")), 45);
    }
}

TEST(RemoteConfigClient, FetchNeverWaitsInTheCallingFrame) {
    LoopbackHttpServer server;
    server.Push({200, "", 0, true});
    RemoteConfigClient c(Quick(server.Url()));
    bool done = false;
    c.FetchAsync([&](RemoteFetchTask) { done = true; });
    c.Pump();
    EXPECT_FALSE(done);  // the exchange goes on on the worker
    EXPECT_TRUE(c.Busy());
    // A second request while one is under way reports Pending rather than starting another.
    bool second = false;
    c.FetchAsync([&](RemoteFetchTask) { second = true; });
    c.Pump();
    EXPECT_TRUE(second);
    EXPECT_EQ(c.Info().lastFetchStatus, RemoteFetchStatus::Pending);
    // The server never answers, so it is the 800 ms total timeout that ends this fetch, well
    // within the default 10 s of pumping.
    EXPECT_TRUE(test::PumpUntil([&](double) { c.Pump(); }, [&] { return done; }));
}

TEST(RemoteConfigClient, OffWithoutEndpointAndOnlyWebAddresses) {
    for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        RemoteConfigClient c(Quick(url));
        Fetch f = FetchNow(c);
        // A refused address still has to run the callback, or a caller waiting for it would hang.
        ASSERT_TRUE(f.done);
        EXPECT_EQ(c.Info().lastFetchStatus, RemoteFetchStatus::Failure);
    }
}

TEST(RemoteConfigClient, ParseBodyCapsStrings) {
    RemoteConfigSettings s;
    std::map<std::string, RemoteValue> out;
    std::string why;
    // A value that cannot be used does not fail the whole body: the 5000 character string and the
    // null are both kept as unsupported entries.
    ASSERT_TRUE(RemoteConfigClient::ParseBody("{\"t\": \"" + std::string(5000, 'x') + "\", \"n\": null}", s, out, why));
    EXPECT_TRUE(std::holds_alternative<RemoteUnsupported>(out["t"]));
    EXPECT_TRUE(std::holds_alternative<RemoteUnsupported>(out["n"]));
    EXPECT_FALSE(RemoteConfigClient::ParseBody(std::string(s.maxBodyBytes + 1, ' '), s, out, why));
}

}  // namespace
}  // namespace vantor
