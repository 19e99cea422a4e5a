// The game as started from a shell: track numbers follow the level files, whatever happens
// to the files around them, and a machine without a sound card gets one line about it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "RunGame.h"
#include "engine/core/ContentDir.h"
#include "game/session/TrackDataManager.h"

namespace fs = std::filesystem;
using vantortest::Result;
using vantortest::RunIn;

namespace {

class GameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vantor-tracks-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        const fs::path from = vantor::ContentDir::Get();
        fs::create_directories(root / "content");
        for (const char* sub : {"levels", "cars", "shaders"}) fs::copy(from / sub, root / "content" / sub, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root); }
    Result Play(int level) {
        return RunIn(root, {VANTOR_BINARY, "--headless", "--level", std::to_string(level), "--autopilot", "--frames", "3",
                            "--data-dir", (root / "save").string(), "--content-dir", (root / "content").string()});
    }
    std::string Name(int level) {
        auto all = vantor::TrackDataManager::LoadFolder(vantor::TrackDataManager::DefaultFolder());
        return all.Track(level) ? all.Track(level)->name : "?";
    }
    fs::path root;
};

TEST_F(GameFolder, ABrokenOrMissingLevelKeepsTheOthersNumbers) {
    const std::string three = Name(3), six = Name(6);
    std::ofstream(root / "content" / "levels" / "02.json") << "{ broken";
    Result r = Play(3);
    EXPECT_NE(r.out.find("Track 3 \"" + three + "\""), std::string::npos) << r.out << r.err;
    r = Play(6);
    EXPECT_NE(r.out.find("Track 6 \"" + six + "\""), std::string::npos) << r.out << r.err;
    // The bad one cannot be played, and says why.
    r = Play(2);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("track 2 cannot be played"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("02.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not valid JSON"), std::string::npos) << r.err;

    fs::remove(root / "content" / "levels" / "02.json");
    r = Play(3);
    EXPECT_NE(r.out.find("Track 3 \"" + three + "\""), std::string::npos) << r.out << r.err;
    r = Play(2);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("there is no track 2"), std::string::npos) << r.err;
    r = Play(15);  // past the last track
    EXPECT_EQ(r.status, 2);
}

// With no sound card, a windowed run prints one line that sound is off and nothing from
// the sound libraries underneath.
TEST_F(GameFolder, NoSoundCardMeansOneQuietLine) {
    // OpenAL tries ALSA alone, whose configuration names no card: no sound device here,
    // whatever the machine has.
    std::ofstream(root / "no-alsa.conf") << "";
    Result r = RunIn(root, {VANTOR_BINARY, "--level", "1", "--frames", "5", "--data-dir", (root / "save").string()},
                     {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSA_CONFIG_PATH", (root / "no-alsa.conf").string()},
                      {"ALSOFT_DRIVERS", "alsa"}});
    if (r.status != 0 && r.err.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no display: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    int lines = 0;
    for (char ch : r.err) lines += ch == '\n';
    EXPECT_EQ(lines, 1) << r.err;
    EXPECT_NE(r.err.find("sound is off"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("AL lib"), std::string::npos) << r.err;
}

}  // namespace
