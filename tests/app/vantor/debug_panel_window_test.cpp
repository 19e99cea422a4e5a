// In the running game the debug panel opens over the track (drawn through the overlay into
// the same picture the screenshot reads) and the house banner sits at the bottom centre.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "tests/app/vantor/RunGame.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const std::filesystem::path& p) {
        int n = 0;
        unsigned char* d = stbi_load(p.c_str(), &w, &h, &n, 4);
        if (!d) return false;
        px.assign(d, d + size_t(w) * h * 4);
        stbi_image_free(d);
        return true;
    }
    // Mean absolute difference of two images over a rectangle (top-left origin), 0..255.
    double Diff(const Image& o, int x0, int y0, int x1, int y1) const {
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c, ++n) sum += std::abs(int(px[(size_t(y) * w + x) * 4 + c]) - int(o.px[(size_t(y) * o.w + x) * 4 + c]));
        return n ? sum / n : 0.0;
    }
};

TEST(DebugPanelWindow, OpensOverTheTrackAndTheBannerShows) {
    const auto dir = vantor::test::FreshDir("debug-window");
    auto shot = [&](bool panel, const std::string& name) {
        std::vector<std::string> args{VANTOR_BINARY, "--level", "1", "--sandbox", "--frames", "140", "--screenshot",
                                      (dir / name).string(), "--data-dir", (dir / "save").string()};
        if (panel) args.push_back("--debug-panel");
        return vantortest::RunIn(dir, args, {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}});
    };
    auto a = shot(false, "plain.png");
    if (a.status != 0 && a.err.find("cannot open a window") != std::string::npos) GTEST_SKIP() << a.err;
    ASSERT_EQ(a.status, 0) << a.err;
    auto b = shot(true, "panel.png");
    ASSERT_EQ(b.status, 0) << b.err;
    Image plain, panel;
    ASSERT_TRUE(plain.Load(dir / "plain.png"));
    ASSERT_TRUE(panel.Load(dir / "panel.png"));
    ASSERT_EQ(plain.w, panel.w);
    // The panel covers the top-left corner; the middle of the track is the same picture.
    EXPECT_GT(panel.Diff(plain, 15, 15, 200, 150), 20.0);
    EXPECT_LT(panel.Diff(plain, plain.w / 2 - 50, plain.h / 2, plain.w / 2 + 50, plain.h / 2 + 100), 3.0);
    // The banner (shown 2 s after the ads start) is a coloured strip at the bottom centre.
    const int y = plain.h - 20, x = plain.w / 2 - 100;
    const unsigned char* p = &plain.px[(size_t(y) * plain.w + x) * 4];
    EXPECT_GT(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 40) << "not a coloured banner";
    std::filesystem::remove_all(dir);
}

// The game a player starts: on the track the home scene leads to, F1's panel is there too.
TEST(DebugPanelWindow, OpensOverTheTrackOfTheFrontEnd) {
    const auto dir = vantor::test::FreshDir("debug-window-front");
    auto shot = [&](bool panel, const std::string& name) {
        std::vector<std::string> args{VANTOR_BINARY, "--startup-hold", "0", "--front-end-screen", "tutorial-1", "--screenshot",
                                      (dir / name).string(), "--data-dir", (dir / name).string() + ".save"};
        if (panel) args.push_back("--debug-panel");
        return vantortest::RunIn(dir, args, {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}});
    };
    auto a = shot(false, "plain.png");
    if (a.status != 0 && a.err.find("cannot open a window") != std::string::npos) GTEST_SKIP() << a.err;
    ASSERT_EQ(a.status, 0) << a.err;
    auto b = shot(true, "panel.png");
    ASSERT_EQ(b.status, 0) << b.err;
    Image plain, panel;
    ASSERT_TRUE(plain.Load(dir / "plain.png"));
    ASSERT_TRUE(panel.Load(dir / "panel.png"));
    ASSERT_EQ(plain.w, panel.w);
    EXPECT_GT(panel.Diff(plain, 15, 15, 200, 150), 20.0);
    std::filesystem::remove_all(dir);
}

}  // namespace
