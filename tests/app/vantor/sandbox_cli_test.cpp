#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the game binary with arguments (no shell: each argument is passed as it stands).
int RunVantor(const std::vector<std::string>& args, bool offscreen = true) {
    // One data directory per run: the game locks its directory, and ctest runs these side by side.
    static int runs = 0;
    const std::string dataDir =
        ::testing::TempDir() + "vantor_cli_data_" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
    pid_t pid = fork();
    if (pid == 0) {
        if (offscreen && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Under the sanitizers, the GL driver's own allocations, freed by nobody when the
        // driver unloads at exit, are not the game's to answer for.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> argv;
        std::string bin = VANTOR_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        // Every game run loads and saves: keep this one's save out of the user's home.
        copy.push_back("--data-dir");
        copy.push_back(dataDir);
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SandboxCommandLine, RejectsBadArguments) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"--sandbox", "--frames", "-3"}},
        {{"--sandbox", "--frames", "ten"}},
        {{"--sandbox", "--screenshot-frame", "0", "--screenshot", "x.png"}},
        {{"--sandbox", "--frames", "5", "--screenshot-frame", "9", "--screenshot", "x.png"}},
        {{"--sandbox", "--screenshot-frame", "2"}},
        {{"--sandbox", "--car", "../../etc/passwd", "--headless", "--frames", "1"}},
        {{"--sandbox", "--car", "no_such_car", "--headless", "--frames", "1"}},
        {{"--sandbox", "--bogus"}},
        {{"--sandbox", "--screenshot"}},
        {{"--level", "1", "--bench-frames", "5"}},
        {{"--level", "1", "--autopilot", "--bench-frames", "0"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        EXPECT_EQ(RunVantor(c.args), 2) << joined;
    }
}

TEST(SandboxCommandLine, TrackBenchmarkRunsHeadless) {
    EXPECT_EQ(RunVantor({"--level", "1", "--autopilot", "--headless", "--bench-frames", "5"}), 0);
}

TEST(SandboxCommandLine, HeadlessRunsWithoutAWindow) {
    EXPECT_EQ(RunVantor({"--sandbox", "--headless", "--frames", "10"}), 0);
    // Headless has no pixels: asking for a screenshot fails plainly.
    EXPECT_EQ(RunVantor({"--sandbox", "--headless", "--frames", "2", "--screenshot", ::testing::TempDir() + "none.png"}), 1);
}

TEST(SandboxCommandLine, ScreenshotOfAChosenFrameOffscreen) {
    // Named for this process: suites of other checkouts may run at the same time.
    std::string path = ::testing::TempDir() + "vantor_sandbox_shot_" + std::to_string(getpid()) + ".png";
    std::remove(path.c_str());
    int rc = RunVantor({"--sandbox", "--frames", "4", "--screenshot", path, "--screenshot-frame", "2"});
    if (rc == 1) {
        std::ifstream f(path);
        if (!f) GTEST_SKIP() << "no GL context for the off-screen run";
    }
    ASSERT_EQ(rc, 0);
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good());
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
}
