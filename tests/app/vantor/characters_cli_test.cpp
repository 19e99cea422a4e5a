/*
 * Starts the game binary with the character and on-foot options and judges it from outside.
 * RunGame is the one way in: it forks, prepares the child's environment and data folder, and hands
 * back the exit status. The game's output is discarded, so the tests can go only by that status
 * and by the screenshot file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns -1 when a signal ended the game, a value no exit status can have, so a crash matches
// none of the expected results.
int RunGame(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<std::string> copy = args;
        copy.push_back("--data-dir");
        // One folder per test: ctest runs the tests side by side and a data folder takes one game.
        copy.push_back(::testing::TempDir() + "vantor_characters_cli_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string bin = VANTOR_BINARY;
        // The pointers are taken once copy is complete, since a later push_back could move the
        // strings.
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CharactersCommandLine, ModesRunHeadlessAndRefuseBadCombinations) {
    EXPECT_EQ(RunGame({"--characters", "--headless", "--frames", "20"}), 0);
    EXPECT_EQ(RunGame({"--on-foot", "--headless", "--frames", "20"}), 0);
    EXPECT_EQ(RunGame({"--on-foot", "--character", "character_4", "--headless", "--frames", "5"}), 0);
    EXPECT_EQ(RunGame({"--on-foot", "--character", "../character_4", "--headless", "--frames", "5"}), 2);
    EXPECT_EQ(RunGame({"--characters", "--on-foot"}), 2);
    EXPECT_EQ(RunGame({"--characters", "--level", "1"}), 2);
    EXPECT_EQ(RunGame({"--character", "character_2"}), 2);
    // --window-view is accepted together with --enter-car and refused without it in the next line.
    EXPECT_EQ(RunGame({"--on-foot", "--enter-car", "--window-view", "--headless", "--frames", "5"}), 0);
    EXPECT_EQ(RunGame({"--on-foot", "--window-view"}), 2);
}

TEST(CharactersCommandLine, ShowScreenshotOffscreen) {
    std::string path = ::testing::TempDir() + "vantor_characters_shot.png";
    // The path is the same on every run, so an old picture could pass for a new one.
    std::remove(path.c_str());
    int rc = RunGame({"--characters", "--frames", "3", "--screenshot", path});
    if (rc == 1) {
        // Status 1 skips the test only if no picture was written; with a file there, the assertion
        // below fails.
        std::ifstream f(path);
        if (!f) GTEST_SKIP() << "no GL context for the off-screen run";
    }
    ASSERT_EQ(rc, 0);
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    // Bytes 1 to 3 of a PNG file spell its name; a shorter file leaves zeros here and fails.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
}

}  // namespace
