// `vantor --ui-gallery`: the screen list, bad arguments, and a picture of a screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the binary through popen with fixed, quoted arguments; returns the exit status.
int RunGallery(const std::string& args, std::string* out = nullptr) {
    // The string goes to a shell, so single quotes keep the binary and data paths whole, while
    // args is pasted in as it stands and a caller must quote its own paths. The data directory
    // carries the running test's name: tests keep apart, calls within one test share it.
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '") + VANTOR_BINARY + "' " + args +
                      " --data-dir '" + ::testing::TempDir() + "vantor_gallery_data_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 256> buf{};
    // Reading to the end before pclose keeps the child from blocking on a full pipe.
    std::string text;
    while (fgets(buf.data(), int(buf.size()), p)) text += buf.data();
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(UIGalleryCommandLine, ListsTheScreensAndRejectsBadArguments) {
    std::string out;
    ASSERT_EQ(RunGallery("--ui-gallery --list", &out), 0);
    for (const char* name : {"hud\n", "onfoot\n", "carousel\n", "pause\n", "wasted\n", "fail\n", "complete\n", "intro\n",
                             "fade\n", "loading\n", "settings\n"})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    EXPECT_EQ(RunGallery("--ui-gallery --screen nosuch"), 2);
    EXPECT_EQ(RunGallery("--screen hud"), 2) << "--screen belongs to the gallery";
    EXPECT_EQ(RunGallery("--ui-gallery --window 12x"), 2);
    EXPECT_EQ(RunGallery("--ui-gallery --window 0x720"), 2);
}

TEST(UIGalleryCommandLine, PortraitPictureOfTheResultScreen) {
    const std::string shot = ::testing::TempDir() + "vantor_gallery.png";
    // A picture left by an earlier run would otherwise pass for this one's.
    std::remove(shot.c_str());
    int rc = RunGallery("--ui-gallery --screen fail --window 360x640 --screenshot '" + shot + "'");
    std::ifstream f(shot, std::ios::binary);
    if (rc == 1 && !f) GTEST_SKIP() << "no GL context for the off-screen run";
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(f);
    // PNG header, then the IHDR size: 360 by 640.
    std::vector<unsigned char> head(24);
    f.read(reinterpret_cast<char*>(head.data()), 24);
    // Joins four bytes, highest first. The width follows 8 signature bytes, 4 of chunk length and
    // 4 of chunk type, so it starts at 16: bytes 0, 0, 1, 104 give 256 + 104 = 360.
    auto be = [&](int i) { return (head[size_t(i)] << 24) | (head[size_t(i) + 1] << 16) | (head[size_t(i) + 2] << 8) | head[size_t(i) + 3]; };
    EXPECT_EQ(be(16), 360);
    EXPECT_EQ(be(20), 640);
}
