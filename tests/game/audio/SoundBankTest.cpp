#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <cmath>
#include <thread>
#include <vector>

#include "game/audio/SoundBank.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace vantor {
namespace {

float Sample(const AudioClip& c, int i) { return c.Data()[i] / 32767.0f; }

// The jump from the last sample back to the first, against the largest steps the sound
// makes anyway (its 99.9th percentile: a sawtooth's own edges are not a seam).
double SeamRatio(const AudioClip& c) {
    int n = c.Frames();
    std::vector<double> steps;
    for (int i = 1; i < n; ++i) steps.push_back(std::fabs(Sample(c, i) - Sample(c, i - 1)));
    auto at = steps.begin() + static_cast<long>(steps.size() * 0.999);
    std::nth_element(steps.begin(), at, steps.end());
    return std::fabs(Sample(c, 0) - Sample(c, n - 1)) / std::max(*at, 1e-6);
}

double Rms(const AudioClip& c) {
    double sum = 0.0;
    for (int16_t s : c.Data()) sum += (s / 32767.0) * (s / 32767.0);
    return std::sqrt(sum / c.Data().size());
}

TEST(SoundBankTest, EveryEffectIsAnAudibleMonoClip) {
    SoundBank& bank = SoundBank::Instance();
    for (const std::string& name : bank.Names()) {
        if (name.rfind("music_", 0) == 0) continue;
        auto clip = bank.Get(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->Channels(), 1) << name;
        EXPECT_GT(clip->Length(), 0.04f) << name;
        EXPECT_LT(clip->Length(), 3.0f) << name;
        EXPECT_GT(Rms(*clip), 0.01) << name;
    }
    EXPECT_FALSE(bank.Get("no_such_sound"));
}

TEST(SoundBankTest, TheGameFindsTheSoundsItNeeds) {
    SoundBank& bank = SoundBank::Instance();
    for (const char* name : {"engine_on", "engine_off", "engine_idle", "engine_start", "skid_asphalt", "skid_grass",
                             "skid_sand", "wind", "brake", "nos_loop", "nos_loop_2", "nos_start", "turbo_whine",
                             "reversing_beep", "door_open", "door_close", "splash", "button_click", "popup_whoosh",
                             "win_jingle", "wasted_sting"})
        EXPECT_TRUE(bank.Get(name)) << name;
    EXPECT_EQ(bank.Variants("crash").size(), 4u);
    EXPECT_EQ(bank.Variants("scrape").size(), 2u);
    EXPECT_EQ(bank.Variants("gear_shift").size(), 3u);
    EXPECT_EQ(bank.Variants("blow_off").size(), 2u);
    EXPECT_EQ(bank.Variants("ragdoll_impact").size(), 4u);  // 0-1 light, 2-3 strong
    EXPECT_TRUE(bank.Variants("nothing").empty());
}

TEST(SoundBankTest, LoopsHaveNoSeam) {
    SoundBank& bank = SoundBank::Instance();
    int loops = 0;
    for (const std::string& name : bank.Names()) {
        if (!SoundBank::IsLoop(name) || name.rfind("music_", 0) == 0) continue;
        ++loops;
        EXPECT_LT(SeamRatio(*bank.Get(name)), 3.0) << name;
    }
    EXPECT_GE(loops, 10);
    // A sine cut a quarter cycle short of a whole number of cycles does have a seam.
    std::vector<float> cut(1025);
    for (size_t i = 0; i < cut.size(); ++i) cut[i] = 0.5f * std::sin(2.0f * 3.14159265f * i / 100.0f);
    EXPECT_GT(SeamRatio(*AudioClip::FromPcm("cut", cut, 1, 44100)), 3.0);
    EXPECT_FALSE(SoundBank::IsLoop("crash_0"));
}

TEST(SoundBankTest, StrongRagdollImpactsAreLouderThanLightOnes) {
    auto v = SoundBank::Instance().Variants("ragdoll_impact");
    ASSERT_EQ(v.size(), 4u);
    auto energy = [](const AudioClip& c) { return Rms(c) * Rms(c) * c.Frames(); };
    EXPECT_GT(std::min(energy(*v[2]), energy(*v[3])), std::max(energy(*v[0]), energy(*v[1])));
}

TEST(SoundBankTest, MusicTracksRunAMinuteAndLoopSeamlessly) {
    SoundBank& bank = SoundBank::Instance();
    for (int i = 0; i < SoundBank::musicTrackCount; ++i) {
        auto track = bank.MusicTrack(i);
        ASSERT_TRUE(track);
        EXPECT_GE(track->Length(), 60.0f) << i;
        EXPECT_GT(Rms(*track), 0.08) << i;
        EXPECT_LT(SeamRatio(*track), 3.0) << i;
        // Built once, then shared; the index wraps.
        EXPECT_EQ(bank.MusicTrack(i + SoundBank::musicTrackCount), track);
        EXPECT_EQ(bank.Get("music_" + std::to_string(i)), track);
    }
    EXPECT_NE(bank.MusicTrack(0)->Data(), bank.MusicTrack(1)->Data());
}

}  // namespace
}  // namespace vantor

// Started before the save names the music: the effects are made, then the first track named
// (wrapped to the track count) and no other; a bank still waiting for a name shuts down.
TEST(SoundBankTest, BackgroundSynthesisMakesTheMusicTrackNamedLater) {
    using vantor::SoundBank;
    {
        SoundBank waiting;
        waiting.StartBackgroundSynthesis();
    }  // must not hang
    SoundBank bank;
    bank.StartBackgroundSynthesis();
    bank.StartBackgroundSynthesis(4);  // track 1
    bank.StartBackgroundSynthesis(2);  // too late: the first name holds
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bank.TryMusicTrack(1) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bank.TryMusicTrack(1));
    EXPECT_FALSE(bank.TryMusicTrack(0));
    EXPECT_FALSE(bank.TryMusicTrack(2));
}

#if defined(__linux__)
namespace {
// The scheduling classes of the process's threads (field 41 of each task's stat).
std::vector<int> ThreadPolicies() {
    std::vector<int> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream f(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 41 && rest >> field; ++i)
            if (i == 41) out.push_back(std::stoi(field));
    }
    return out;
}
int ThreadsIn(int policy) {
    int n = 0;
    for (int p : ThreadPolicies()) n += p == policy;
    return n;
}
}  // namespace

// A level session's start has the synthesis yield the processor entirely, asked before or
// after its thread runs, and gives it back its share after (it must finish on a busy machine).
TEST(SoundBankTest, TheSynthesisYieldsFullyOnlyWhileAsked) {
    using vantor::SoundBank;
    for (bool askedBeforeStart : {true, false}) {
        SCOPED_TRACE(askedBeforeStart ? "asked before the thread starts" : "asked while it runs");
        const int idleBefore = ThreadsIn(SCHED_IDLE);
        SoundBank bank;  // waits for a music track that is never named: its thread stays
        if (askedBeforeStart) bank.SetYieldFully(true);
        bank.StartBackgroundSynthesis();
        if (!askedBeforeStart) bank.SetYieldFully(true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ThreadsIn(SCHED_IDLE) == idleBefore && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ThreadsIn(SCHED_IDLE), idleBefore + 1);
        bank.SetYieldFully(false);
        EXPECT_EQ(ThreadsIn(SCHED_IDLE), idleBefore);
    }
}
#endif
