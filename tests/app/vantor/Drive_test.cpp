/*
 * Runs the built program as a child process and checks its exit codes and printed output for the
 * drive command and the car lineup. Each test goes through the Vantor helper, which returns the
 * exit code and the captured standard output. The JSON tests then split that output into lines and
 * parse each one as a separate event.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// The code stays -1 when the program could not be started or did not exit normally, so it cannot
// be mistaken for a real exit code.
struct RunResult {
    int code = -1;
    std::string out;
};

// Our own binary with fixed arguments; stderr is dropped.
RunResult Vantor(const std::string& args) {
    RunResult r;
    std::string cmd = std::string("'") + VANTOR_BINARY + "' " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    // The output is read to its end before this waits for the child, so a long output cannot block
    // it on a full pipe.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Covers a missing and an unknown scenario, an option without its value, a negative time, an
// option launch does not accept, two scenarios at once and an unknown car.
TEST(DriveCommand, BadScenarioOrOptionsExitTwo) {
    for (const char* args : {"drive", "drive donut", "drive launch --seconds", "drive launch --seconds -3",
                             "drive launch --speed 3", "drive launch circle", "drive launch --car car_99"})
        EXPECT_EQ(Vantor(args).code, 2) << args;
}

TEST(DriveCommand, JsonLinesCarryTheEvent) {
    RunResult r = Vantor("drive reverse --seconds 2 --json");
    ASSERT_EQ(r.code, 0) << r.out;
    size_t start = 0;
    int lines = 0;
    bool sawShift = false;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        // A line that is not valid JSON makes the parse throw, which fails the test. On a last
        // line without a newline, the oversized length is cut to what remains.
        auto j = nlohmann::json::parse(r.out.substr(start, end - start));
        ASSERT_TRUE(j.contains("event"));
        if (j["event"] == "shift") {
            sawShift = true;
            EXPECT_EQ(j["gear"], -1);
            EXPECT_TRUE(j.contains("time"));
            EXPECT_TRUE(j.contains("speed"));
        }
        ++lines;
        start = end == std::string::npos ? r.out.size() : end + 1;
    }
    // Without this the test would pass on output that never shifts, since the gear checks run only
    // inside a shift event.
    EXPECT_TRUE(sawShift);
    EXPECT_GE(lines, 2);
    RunResult human = Vantor("drive reverse --seconds 2");
    EXPECT_EQ(human.code, 0);
    EXPECT_NE(human.out.find("reverse"), std::string::npos);
}

}  // namespace

namespace {

TEST(DriveCommand, CrashReportsTheHitTheDentTheRepairAndTheScrape) {
    RunResult r = Vantor("drive crash --car car_4 --json");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> events;
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        auto j = nlohmann::json::parse(r.out.substr(start, end - start));
        events.push_back(j.at("event").get<std::string>());
        if (events.back() == "impact") {
            EXPECT_EQ(j.at("sounds"), j.at("hits"));
        }
        if (events.back() == "repair") {
            EXPECT_EQ(j.at("error").get<double>(), 0.0);
        }
        start = end + 1;
    }
    // The whole list is compared, so an extra, missing or reordered event fails.
    EXPECT_EQ(events, (std::vector<std::string>{"impact", "dent", "repair", "scrape"}));
    EXPECT_EQ(Vantor("drive crash --car car_404").code, 2);
}

TEST(LineupCommand, ShowsEveryCarAndRefusesAnotherMode) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // data.
    const std::string dir = (std::filesystem::temp_directory_path() / ("vantor-lineup-" + std::to_string(getpid()))).string();
    RunResult r = Vantor("--lineup --headless --frames 5 --data-dir '" + dir + "'");
    // Removed before the checks, so a failing one leaves no directory behind.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("14 cars in the lineup"), std::string::npos) << r.out;
    EXPECT_EQ(Vantor("--lineup --sandbox").code, 2);
    EXPECT_EQ(Vantor("--lineup --level 1").code, 2);
}

}  // namespace
