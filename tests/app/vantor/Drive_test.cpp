#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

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
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
    EXPECT_TRUE(sawShift);
    EXPECT_GE(lines, 2);
    RunResult human = Vantor("drive reverse --seconds 2");
    EXPECT_EQ(human.code, 0);
    EXPECT_NE(human.out.find("reverse"), std::string::npos);
}

}  // namespace
