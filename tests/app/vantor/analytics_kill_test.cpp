// The game killed between recording analytics events and uploading them sends them on its
// next run, each once; --analytics-dump shows what is still waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "tests/app/vantor/RunGame.h"
#include "tests/engine/services/LoopbackHttpServer.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace {

using vantor::test::LoopbackHttpServer;

// Both streams are thrown away, so callers learn about this run from the server and the data
// directory. The pointers stay valid up to execv because the child has its own copy of args.
pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Opening the file truncates it, so a second call points the same data directory at another
// server. The temporary stream closes at the end of the statement, so the settings are complete on
// disk before a game is started. The endpoint goes into the JSON unescaped and must hold no quotes
// or backslashes.
void WriteSettings(const std::filesystem::path& dir, const std::string& endpoint) {
    std::ofstream(dir / "services.json") << R"({"analytics": {"enabled": true, "endpoint": ")" << endpoint
                                         << R"(", "retryBaseSeconds": 0.2, "totalTimeoutMs": 1500}})";
}

// The dump prints one JSON object per line. A line that does not parse throws and fails the test.
std::vector<nlohmann::json> Dump(const std::filesystem::path& dir) {
    auto r = vantortest::RunIn(dir, {VANTOR_BINARY, "--analytics-dump", "--data-dir", dir.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(AnalyticsAcrossRuns, KilledBeforeUploadSentOnTheNextRun) {
    const auto dir = vantor::test::FreshDir("analytics-kill");
    std::vector<nlohmann::json> recorded;
    {
        LoopbackHttpServer silent;  // takes the upload and never answers
        silent.SetDefault({200, "", 0, true});
        WriteSettings(dir, silent.Url("/collect"));
        pid_t pid = Spawn({VANTOR_BINARY, "--headless", "--data-dir", dir.string()});
        // Wait until the run has recorded its events and is stuck uploading them, then kill it.
        const double end = vantor::test::RealSeconds() + 20.0;
        while (vantor::test::RealSeconds() < end && silent.RequestCount() == 0) ::usleep(20000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Proves that SIGKILL ended the run; a game that had quit by itself would have had its
        // chance to shut down in order.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GE(silent.RequestCount(), 1u);
    }
    // Taken while no game is running: these ids are the reference for what the next run must
    // deliver.
    recorded = Dump(dir);
    ASSERT_FALSE(recorded.empty());
    bool unlockLevel = false;
    for (const auto& e : recorded) unlockLevel |= e["kind"] == "user_property" && e["name"] == "unlock_level";
    EXPECT_TRUE(unlockLevel);

    LoopbackHttpServer server;
    WriteSettings(dir, server.Url("/collect"));
    pid_t pid = Spawn({VANTOR_BINARY, "--headless", "--data-dir", dir.string()});
    std::map<long long, int> got;
    const double end = vantor::test::RealSeconds() + 20.0;
    while (vantor::test::RealSeconds() < end) {
        // The counts are rebuilt from the whole request list on every pass. Without the clear, an
        // event sent once would count as 2 after two passes.
        got.clear();
        for (const auto& r : server.Requests()) {
            // With exceptions off, a body that is not JSON becomes a discarded value, which is not
            // an object and is skipped.
            const auto body = nlohmann::json::parse(r.body, nullptr, false);
            if (body.is_object() && body.contains("events"))
                for (const auto& e : body["events"]) got[e["id"].get<long long>()] += 1;
        }
        bool all = true;
        // This asks only whether each id has arrived; how often is checked after the loop.
        for (const auto& e : recorded) all &= got.count(e["id"].get<long long>()) > 0;
        if (all) break;
        ::usleep(20000);
    }
    ::usleep(300000);  // let the acknowledgement be applied
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // An id that never came within the 20 seconds reads as 0 here and fails with its event
    // printed. The second run may leave events of its own waiting, so the last dump is checked for
    // the old ids and not for being empty.
    for (const auto& e : recorded) EXPECT_EQ(got[e["id"].get<long long>()], 1) << e.dump();
    // Everything the first run recorded was acknowledged and deleted.
    for (const auto& e : Dump(dir))
        for (const auto& old : recorded) EXPECT_NE(e["id"], old["id"]);
    std::filesystem::remove_all(dir);
}

}  // namespace
