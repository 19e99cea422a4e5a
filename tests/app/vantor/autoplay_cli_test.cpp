// `vantor --headless --level N --autoplay`: the bot plays the whole session of every track to
// the win through the controls, prints the time and leaves the rewards in the save; with
// --lose it ends on the fail screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "app/vantor/RunGame.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackDataManager.h"

using namespace vantortest;
namespace fs = std::filesystem;

namespace {

class Autoplay : public ::testing::Test {
protected:
    void SetUp() override {
        save = fs::temp_directory_path() / ("vantor-autoplay-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override { fs::remove_all(save); }
    Result Play(int level, bool lose = false) {
        std::vector<std::string> args = {VANTOR_BINARY, "--headless", "--level", std::to_string(level), "--autoplay",
                                         "--data-dir", save.string()};
        if (lose) args.push_back("--lose");
        return RunIn(VANTOR_BUILD_DIR, args);
    }
    static std::string Rewards(int cash0, int cash1, int d0, int d1, int l0, int l1) {
        return "Rewards: cash " + std::to_string(cash0) + " -> " + std::to_string(cash1) + ", diamond " + std::to_string(d0) +
               " -> " + std::to_string(d1) + ", level " + std::to_string(l0) + " -> " + std::to_string(l1);
    }
    fs::path save;
};

class AutoplayEveryTrack : public Autoplay, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(AutoplayEveryTrack, TheBotWinsAndThePrizeIsPaid) {
    const int n = GetParam();
    const vantor::TrackDataManager tracks = vantor::TrackDataManager::LoadFolder(vantor::TrackDataManager::DefaultFolder());
    const vantor::LevelData* data = tracks.Track(n);
    ASSERT_NE(data, nullptr);
    Result r = Play(n);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Track " + std::to_string(n) + " \"" + data->name + "\" won in "), std::string::npos) << r.out;
    // A first-run save: progress level 1, so only track 1 is the newest one.
    EXPECT_NE(r.out.find(Rewards(0, vantor::TrackCommonData::GetRewardCashForLevel(0), 0, data->rewardDiamond, 1, n == 1 ? 2 : 1)),
              std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Tracks, AutoplayEveryTrack, ::testing::Range(1, 15));

// The rewards are in the save the next run reads: a replay of track 1 pays the same table
// entry without raising the level, then the newest track raises it again.
TEST_F(Autoplay, RewardsStayInTheSaveAcrossRuns) {
    Result a = Play(1);
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_NE(a.out.find(Rewards(0, 200, 0, 5, 1, 2)), std::string::npos) << a.out;
    Result b = Play(1);
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    EXPECT_NE(b.out.find(Rewards(200, 400, 5, 10, 2, 2)), std::string::npos) << b.out;
    Result c = Play(2);
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    EXPECT_NE(c.out.find(Rewards(400, 600, 10, 18, 2, 3)), std::string::npos) << c.out;
}

TEST_F(Autoplay, TheLosingBotEndsOnTheFailScreenWithStatusOne) {
    Result r = Play(1, true);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("failed: no character and no respawn left"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Rewards"), std::string::npos);
}

TEST_F(Autoplay, NeedsATrackAndOneMode) {
    EXPECT_EQ(RunIn(VANTOR_BUILD_DIR, {VANTOR_BINARY, "--headless", "--autoplay"}).status, 2);
    EXPECT_EQ(RunIn(VANTOR_BUILD_DIR, {VANTOR_BINARY, "--headless", "--level", "1", "--lose"}).status, 2);
    EXPECT_EQ(RunIn(VANTOR_BUILD_DIR, {VANTOR_BINARY, "--headless", "--level", "1", "--autoplay", "--autopilot"}).status, 2);
}
