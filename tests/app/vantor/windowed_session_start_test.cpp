// A level session in a window builds its level before the window opens and hands the
// renderer the window's backend afterwards: the first frame is drawn and timed, the steps
// come in that order, and the picture a moment later is the lit track, not the null
// renderer's nothing.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <regex>
#include <string>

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

    // Past the intro's fade: the sea and the sky fill most of the picture.
    const auto shot = dir / "session.png";
    auto pictured = vantortest::RunIn(dir, {VANTOR_BINARY, "--level", "1", "--autoplay", "--frames", "90", "--screenshot",
                                            shot.string(), "--screenshot-frame", "90", "--data-dir", (dir / "save").string()},
                                      kOffscreen);
    EXPECT_EQ(pictured.err.find("could not be written"), std::string::npos) << pictured.err;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(px) << pictured.err;
    long bright = 0;
    for (long i = 0; i < long(w) * h; ++i) bright += (px[i * 4] + px[i * 4 + 1] + px[i * 4 + 2]) > 3 * 80;
    stbi_image_free(px);
    EXPECT_GT(bright, long(w) * h / 2) << "a dark picture: the level was not drawn through the window";
    std::filesystem::remove_all(dir);
}

}  // namespace
