// A level session in a window builds its level before the window opens and hands the
// renderer the window's backend afterwards: the first frame is drawn and timed, the steps
// come in that order, and the picture a moment later is the lit track, not the null
// renderer's nothing.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <regex>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/vantor/RunGame.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace {

const vantortest::Env kOffscreen = {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}};

// Milliseconds of a step in the "(ms after launch: ...)" line; -1 when missing.
int StepAt(const std::string& out, const std::string& step) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("[(, ]" + step + " ([0-9]+)"))) return -1;
    return std::stoi(m[1].str());
}

TEST(WindowedSessionStart, TheLevelIsBuiltBeforeTheWindowAndDrawnThroughIt) {
    const auto dir = vantor::test::FreshDir("windowed-session");
    auto timed = vantortest::RunIn(dir, {VANTOR_BINARY, "--level", "1", "--frames", "2", "--startup-time", "--data-dir",
                                         (dir / "save").string()},
                                   kOffscreen);
    if (timed.status != 0 && timed.err.find("cannot open a window") != std::string::npos) GTEST_SKIP() << timed.err;
    ASSERT_EQ(timed.status, 0) << timed.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(timed.out, m, std::regex("First frame drawn ([0-9]+) ms after launch"))) << timed.out;
    const int drawn = std::stoi(m[1].str());
    const int mainAt = StepAt(timed.out, "main reached"), level = StepAt(timed.out, "level built"),
              window = StepAt(timed.out, "window and GL context"), submitted = StepAt(timed.out, "frame submitted");
    ASSERT_GE(mainAt, 0) << timed.out;
    ASSERT_GE(level, 0) << timed.out;
    ASSERT_GE(window, 0) << timed.out;
    ASSERT_GE(submitted, 0) << timed.out;
    EXPECT_LE(mainAt, level);
    EXPECT_LE(level, window) << "the level is built before the window opens";
    EXPECT_LE(window, submitted);
    EXPECT_LE(submitted, drawn + 1);

    // Past the intro's fade: the sea and the sky fill most of the picture. The debug panel,
    // whose component starts before the window (and its overlay) exists, still opens.
    auto picture = [&](const std::string& name, bool panel, std::vector<unsigned char>& rgba, int& w, int& h) {
        const auto shot = dir / name;
        std::vector<std::string> args{VANTOR_BINARY, "--level", "1", "--autoplay", "--frames", "90", "--screenshot",
                                      shot.string(), "--screenshot-frame", "90", "--data-dir", (dir / "save").string()};
        if (panel) args.push_back("--debug-panel");
        auto run = vantortest::RunIn(dir, args, kOffscreen);
        EXPECT_EQ(run.err.find("could not be written"), std::string::npos) << run.err;
        int n = 0;
        unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
        if (!px) return false;
        rgba.assign(px, px + size_t(w) * h * 4);
        stbi_image_free(px);
        return true;
    };
    std::vector<unsigned char> plain, panel;
    int w = 0, h = 0, pw = 0, ph = 0;
    ASSERT_TRUE(picture("session.png", false, plain, w, h));
    long bright = 0;
    for (long i = 0; i < long(w) * h; ++i) bright += (plain[i * 4] + plain[i * 4 + 1] + plain[i * 4 + 2]) > 3 * 80;
    EXPECT_GT(bright, long(w) * h / 2) << "a dark picture: the level was not drawn through the window";
    ASSERT_TRUE(picture("panel.png", true, panel, pw, ph));
    ASSERT_EQ(pw, w);
    double diff = 0;
    long count = 0;
    for (int y = 15; y < 150; ++y)
        for (int x = 15; x < 200; ++x, ++count)
            for (int c = 0; c < 3; ++c) diff += std::abs(int(panel[(size_t(y) * w + x) * 4 + c]) - int(plain[(size_t(y) * w + x) * 4 + c]));
    EXPECT_GT(diff / (3.0 * count), 20.0) << "no debug panel over the top-left corner";
    std::filesystem::remove_all(dir);
}

// --quality reaches a session in a window too (it makes its renderer before the window).
TEST(WindowedSessionStart, TheQualityOptionReachesTheSession) {
    const auto dir = vantor::test::FreshDir("windowed-session-quality");
    vantortest::Env env = kOffscreen;
    env.push_back({"VANTOR_LOG", "debug"});
    const struct {
        const char* quality;
        const char* line;
    } cases[] = {
        {"low", "render quality low: drawn at 0.67 of the window across"},
        {"high", "render quality high: drawn at 1.00 of the window across"},
        {"default", "render quality default: drawn at 1.00 of the window across"},
    };
    for (const auto& c : cases) {
        auto r = vantortest::RunIn(dir, {VANTOR_BINARY, "--level", "1", "--frames", "2", "--quality", c.quality,
                                         "--data-dir", (dir / (std::string("save-") + c.quality)).string()},
                                   env);
        if (r.status != 0 && r.err.find("cannot open a window") != std::string::npos) GTEST_SKIP() << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE((r.out + r.err).find(c.line), std::string::npos) << c.quality << ": " << r.err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
