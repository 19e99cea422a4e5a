// A built or installed game moved to another folder reads the content beside it, not the
// source tree's: each copy's level 1 gets its own name, and the run must print that name.
#include "tests/TestFiles.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ContentDir.h"
#include "RunGame.h"

namespace fs = std::filesystem;
using vantortest::Result;
using vantortest::RunIn;

namespace {

// Gives level 1 of a content folder another name.
void RenameLevelOne(const fs::path& content, const std::string& name) {
    const fs::path file = content / "levels" / "01.json";
    std::string text = vantor::test::ReadTextFile(file);
    const std::string key = "\"name\": \"";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find('"', at + key.size());
    text.replace(at + key.size(), end - at - key.size(), name);
    fs::remove(file);  // the build's copy may be a link into the source tree
    std::ofstream(file) << text;
}

void CopyContent(const fs::path& to) {
    const fs::path from = vantor::ContentDir::Get();
    fs::create_directories(to);
    for (const char* sub : {"levels", "cars", "shaders"})
        fs::copy(from / sub, to / sub, fs::copy_options::recursive);
}

class RelocatedGame : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vantor-reloc-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "elsewhere");
        ASSERT_TRUE(vantor::ContentDir::Found()) << vantor::ContentDir::Error();
    }
    void TearDown() override { fs::remove_all(root); }
    // A short autopilot run names its track on the last line.
    Result PlayLevelOne(const fs::path& binary, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {binary.string(), "--headless", "--level", "1", "--autopilot", "--frames", "3",
                                         "--data-dir", (root / "save").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunIn(root / "elsewhere", args);
    }
    fs::path root;
};

TEST_F(RelocatedGame, ACopyOfTheBuildReadsTheContentBesideIt) {
    const fs::path game = root / "game";
    fs::create_directories(game);
    fs::copy_file(VANTOR_BINARY, game / "vantor");
    fs::permissions(game / "vantor", fs::perms::owner_all, fs::perm_options::add);

    // Without content beside it, the copy says where it looked and how to point it.
    Result none = PlayLevelOne(game / "vantor");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("cannot find the game's content"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("--content-dir"), std::string::npos) << none.err;

    CopyContent(game / "content");
    RenameLevelOne(game / "content", "Copied Bay");
    Result r = PlayLevelOne(game / "vantor");
    EXPECT_NE(r.out.find("Track 1 \"Copied Bay\""), std::string::npos) << r.out << r.err;
}

TEST_F(RelocatedGame, ContentDirOverridesAndIsChecked) {
    CopyContent(root / "mine");
    RenameLevelOne(root / "mine", "My Bay");
    Result r = PlayLevelOne(VANTOR_BINARY, {"--content-dir", (root / "mine").string()});
    EXPECT_NE(r.out.find("Track 1 \"My Bay\""), std::string::npos) << r.out << r.err;

    Result bad = PlayLevelOne(VANTOR_BINARY, {"--content-dir", (root / "nothing here").string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("is not a content folder"), std::string::npos) << bad.err;

    Result drive = RunIn(root / "elsewhere", {VANTOR_BINARY, "drive", "brake", "--content-dir", (root / "mine").string()});
    EXPECT_EQ(drive.status, 0) << drive.err;
}

TEST_F(RelocatedGame, TheInstalledGameRunsFromItsPrefix) {
    const fs::path prefix = root / "prefix";
    Result inst = RunIn(root, {VANTOR_CMAKE, "--install", VANTOR_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
    const fs::path content = prefix / "share" / "vantor" / "content";
    ASSERT_TRUE(fs::is_regular_file(content / "levels" / "01.json"));
    EXPECT_TRUE(fs::is_regular_file(content / "cars" / "vehicle_settings.json"));
    EXPECT_TRUE(fs::is_directory(content / "shaders"));
    EXPECT_FALSE(fs::exists(content / "builders")) << "the builders are code, not data";

    RenameLevelOne(content, "Installed Bay");
    // The prefix is moved after installing: the game still finds its data.
    fs::rename(prefix, root / "moved");
    Result r = PlayLevelOne(root / "moved" / "bin" / "vantor");
    EXPECT_NE(r.out.find("Track 1 \"Installed Bay\""), std::string::npos) << r.out << r.err;
}

}  // namespace
