#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/BoundedFile.h"

namespace fs = std::filesystem;
using namespace vantor;

// Every content loader reads its file through this; a file one byte over the bound must be
// refused with nothing read, one at the bound read whole.
TEST(BoundedFile, ReadsUpToTheBoundAndRefusesPastIt) {
    const fs::path dir = fs::temp_directory_path() / ("vantor-bounded-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "f.json";
    std::ofstream(file, std::ios::binary) << std::string("{\"a\":\0 1}", 9);

    struct Case {
        std::string path;
        std::uintmax_t max;
        BoundedFileRead want;
        std::string text;
        std::uintmax_t size;
    };
    const Case cases[] = {
        {file.string(), 9, BoundedFileRead::ok, std::string("{\"a\":\0 1}", 9), 9},
        {file.string(), 8, BoundedFileRead::tooLarge, "unchanged", 9},
        {(dir / "missing.json").string(), 100, BoundedFileRead::unreadable, "unchanged", 0},
        {dir.string(), 100, BoundedFileRead::unreadable, "unchanged", 0},
    };
    for (const Case& c : cases) {
        std::string text = "unchanged";
        std::uintmax_t size = 0;
        EXPECT_EQ(ReadBoundedFile(c.path, c.max, text, &size), c.want) << c.path << " max " << c.max;
        EXPECT_EQ(text, c.text) << c.path;
        EXPECT_EQ(size, c.size) << c.path;
    }
    fs::remove_all(dir);
}
