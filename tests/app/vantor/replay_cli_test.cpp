// Recording and replaying drives with the real game binary: a scripted keyboard drive of
// track 1 recorded and played back headless and in a window, the kept run of every track,
// and the records the game must refuse.
#include "tests/TestFiles.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;  // stdout and stderr
    // The "Run end: {...}" line's object, or null.
    json End() const {
        const auto at = out.find("Run end: ");
        if (at == std::string::npos) return nullptr;
        const auto eol = out.find('\n', at);
        return json::parse(out.substr(at + 9, eol - at - 9), nullptr, false);
    }
};

class ReplayCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vantor-replay-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Run(std::vector<std::string> args, bool window = false) {
        const fs::path log = dir / "out.txt";
        args.insert(args.begin(), VANTOR_BINARY);
        args.push_back("--data-dir");
        args.push_back((dir / "data").string());
        if (!window) args.push_back("--headless");
        pid_t pid = ::fork();
        if (pid == 0) {
            if (window && !std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::freopen(log.c_str(), "w", stdout);
            ::dup2(::fileno(stdout), 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = vantor::test::ReadTextFile(log);
        return r;
    }

    // A written key script: frames of 1/60 s, keys pressed and let go at the given frames.
    fs::path Script(int frames, const std::vector<std::tuple<int, const char*, bool>>& keys, float dt = 1.0f / 60.0f) {
        const fs::path p = dir / "script.jsonl";
        std::ofstream out(p);
        out << json{{"format", 1}, {"game", "vantor"}, {"version", "0.1.0"}, {"level", 1}, {"car", "car_1"}, {"seed", 7}}.dump()
            << "\n";
        for (int f = 1; f <= frames; ++f) {
            json line = {{"f", f}, {"dt", double(dt)}};
            json events = json::array();
            for (auto& [at, key, down] : keys)
                if (at == f) events.push_back({{"key", key}, {"down", down}});
            if (!events.empty()) line["e"] = events;
            out << line.dump() << "\n";
        }
        out << R"({"end":{}})" << "\n";
        return p;
    }

    fs::path dir;
};

// Throttle, a steer to the right and back, then the brake: recorded by the game, the drive
// replays to the same bits twice headless and once in a window.
TEST_F(ReplayCli, ScriptedDriveOfTrackOneReplaysIdenticallyHeadlessAndInAWindow) {
    const fs::path script = Script(300, {{5, "Up", true},
                                         {90, "Right", true},
                                         {130, "Right", false},
                                         {150, "Left", true},
                                         {175, "Left", false},
                                         {200, "Up", false},
                                         {205, "Down", true},
                                         {260, "Down", false}});
    const fs::path drive = dir / "drive.jsonl";
    Result rec = Run({"--replay", script.string(), "--record", drive.string()});
    ASSERT_EQ(rec.status, 0) << rec.out;
    const json recorded = rec.End();
    ASSERT_TRUE(recorded.is_object()) << rec.out;
    EXPECT_EQ(recorded["frames"], 300);
    // The script really drove: the car left the start and is not where the keys began it.
    EXPECT_GT(std::abs(recorded["position"][2].get<double>() - 8.0), 10.0) << rec.out;

    for (int i = 0; i < 2; ++i) {
        Result r = Run({"--replay", drive.string()});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("The replay matches the recording"), std::string::npos) << r.out;
        EXPECT_EQ(r.End(), recorded) << r.out;
    }
    Result w = Run({"--replay", drive.string()}, true);
    if (w.status == 1 && w.out.find("cannot open a window") != std::string::npos) GTEST_SKIP() << w.out;
    EXPECT_EQ(w.status, 0) << w.out;
    EXPECT_NE(w.out.find("The replay matches the recording"), std::string::npos) << w.out;
    EXPECT_EQ(w.End(), recorded) << w.out;
}

// A run recorded in a window goes at the display's pace, every frame with its own measured
// step; played back headless it ends the same, bit for bit.
TEST_F(ReplayCli, WindowedRecordingWithMeasuredStepsReplaysHeadless) {
    const fs::path rec = dir / "window.jsonl";
    Result w = Run({"--level", "1", "--record", rec.string(), "--frames", "120"}, true);
    if (w.status == 1 && w.out.find("cannot open a window") != std::string::npos) GTEST_SKIP() << w.out;
    ASSERT_EQ(w.status, 0) << w.out;
    std::ifstream in(rec);
    std::string line;
    std::set<double> steps;
    while (std::getline(in, line)) {
        const json v = json::parse(line, nullptr, false);
        if (v.contains("dt")) steps.insert(v["dt"].get<double>());
    }
    EXPECT_GT(steps.size(), 1u);  // measured, not one fixed step
    Result r = Run({"--replay", rec.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("The replay matches the recording"), std::string::npos) << r.out;
    EXPECT_EQ(r.End(), w.End()) << r.out;
}

// Every track's kept run, recorded by `scripts/record-runs.sh`, still ends where it did: a
// change to the car or a track that changes how the same keys drive shows here.
TEST_F(ReplayCli, KeptRunOfEveryTrackEndsAsRecorded) {
    const fs::path runs = fs::path(VANTOR_TEST_DATA_DIR) / "runs";
    int checked = 0;
    for (int n = 1; fs::exists(runs / ("track_" + std::to_string(n) + ".jsonl")); ++n) {
        const fs::path file = runs / ("track_" + std::to_string(n) + ".jsonl");
        std::ifstream in(file);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        const json kept = json::parse(last, nullptr, false)["end"];
        Result r = Run({"--replay", file.string()});
        const json end = r.End();
        ASSERT_TRUE(end.is_object()) << file << "\n" << r.out;
        EXPECT_EQ(end["state"], "finished") << file;
        EXPECT_EQ(end["state"], kept["state"]) << file << " (re-record with scripts/record-runs.sh if intended)";
        if (r.status != 0) {
            // Bit for bit only on the machine that recorded it (maths libraries differ in the
            // last bit between processors); elsewhere the run must still end in the same place.
            EXPECT_NEAR(end["finishTime"].get<double>(), kept["finishTime"].get<double>(), 0.5) << file;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(end["position"][i].get<double>(), kept["position"][i].get<double>(), 3.0) << file;
            RecordProperty("track_" + std::to_string(n), "not bit for bit here");
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

// On a track without --sandbox the keys drive and Esc leaves; --trace prints once a second
// of game time, here at 30 frames a second.
TEST_F(ReplayCli, KeysDriveEscLeavesAndTraceFollowsGameTime) {
    const fs::path script = Script(400, {{2, "W", true}, {140, "Escape", true}}, 1.0f / 30.0f);
    Result r = Run({"--level", "1", "--trace", "--replay", script.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    const json end = r.End();
    ASSERT_TRUE(end.is_object()) << r.out;
    EXPECT_EQ(end["frames"], 140) << r.out;  // Esc ended the run
    EXPECT_GT(end["position"][2].get<double>(), 20.0) << r.out;
    int traces = 0;
    for (size_t at = r.out.find("\nt "); at != std::string::npos; at = r.out.find("\nt ", at + 1)) ++traces;
    if (r.out.rfind("t ", 0) == 0) ++traces;
    EXPECT_EQ(traces, 5) << r.out;  // 140 frames of 1/30 s: seconds 0 to 4
}

TEST_F(ReplayCli, RecordsForAnotherTrackCarOrVersionAndDamagedOnesAreRefused) {
    const fs::path script = Script(30, {{2, "Up", true}});
    struct Case {
        std::vector<std::string> args;
        const char* expect;
    };
    const std::string text = vantor::test::ReadTextFile(script);
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(dir / name) << body;
        return (dir / name).string();
    };
    std::string other = text;
    other.replace(other.find("\"0.1.0\""), 7, "\"0.0.9\"");
    const std::string cut = text.substr(0, text.size() / 2);
    const std::vector<Case> cases = {
        {{"--level", "2", "--replay", script.string()}, "recorded on track 1, not on track 2"},
        {{"--car", "car_3", "--replay", script.string()}, "recorded with car_1, not with car_3"},
        {{"--replay", write("old.jsonl", other)}, "recorded with version 0.0.9, this is version 0.1.0"},
        {{"--replay", write("cut.jsonl", cut)}, ": line "},
        {{"--replay", (dir / "nothing.jsonl").string()}, "no such record file"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Run end"), std::string::npos) << r.out;  // refused before it ran
    }
}

}  // namespace
