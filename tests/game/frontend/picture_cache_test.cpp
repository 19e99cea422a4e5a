// The picture cache on its own: a stored picture comes back only for its own key and size,
// a damaged file is dropped, and a newer key replaces the older picture.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "game/frontend/PictureCache.h"

using namespace vantor;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("vantor_pictures_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

CachedPicture Gradient(int w, int h) {
    CachedPicture p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (uint8_t v : {uint8_t(x * 7), uint8_t(y * 11), uint8_t(x + y), uint8_t(255)}) p.rgba.push_back(v);
    return p;
}

}  // namespace

TEST(PictureCache, KeysFollowEveryPart) {
    const std::string k = PictureCache::Key({"studio-1", "level text"});
    EXPECT_EQ(k.size(), 16u);
    EXPECT_EQ(k, PictureCache::Key({"studio-1", "level text"}));
    for (const std::string& other : {PictureCache::Key({"studio-2", "level text"}), PictureCache::Key({"studio-1", "level text "}),
                                     PictureCache::Key({"studio-1level", " text"})})
        EXPECT_NE(k, other);
}

TEST(PictureCache, FindsOnlyWhatWasStoredUnderItsKeyAndSize) {
    TempDir dir;
    PictureCache cache(dir.path);
    const CachedPicture p = Gradient(12, 8);
    EXPECT_FALSE(cache.Find("track_01", "aaaa", 12, 8)) << "nothing yet";
    ASSERT_TRUE(cache.Store("track_01", "aaaa", p));
    auto back = cache.Find("track_01", "aaaa", 12, 8);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, p.rgba);

    struct Case {
        const char *name, *key;
        int w, h;
    };
    for (Case c : {Case{"track_01", "bbbb", 12, 8}, Case{"track_02", "aaaa", 12, 8}, Case{"track_01", "aaaa", 12, 9}})
        EXPECT_FALSE(cache.Find(c.name, c.key, c.w, c.h)) << c.name << " " << c.key << " " << c.w << "x" << c.h;
    // The wrong size counts as damaged: it is removed, to be made again.
    EXPECT_FALSE(std::filesystem::exists(cache.PathOf("track_01", "aaaa")));
}

TEST(PictureCache, ADamagedFileIsDroppedAndANewKeyReplacesTheOld) {
    TempDir dir;
    PictureCache cache(dir.path);
    ASSERT_TRUE(cache.Store("car_frame_car_1", "0001", Gradient(6, 4)));
    const std::filesystem::path first = cache.PathOf("car_frame_car_1", "0001");
    for (const std::string& junk : {std::string(), std::string("not a picture"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)}) {
        { std::ofstream(first, std::ios::binary | std::ios::trunc) << junk; }
        EXPECT_FALSE(cache.Find("car_frame_car_1", "0001", 6, 4)) << junk.size();
        EXPECT_FALSE(std::filesystem::exists(first));
        ASSERT_TRUE(cache.Store("car_frame_car_1", "0001", Gradient(6, 4)));
    }
    // A picture made from newer sources takes the old one's place; other names stay.
    ASSERT_TRUE(cache.Store("car_frame_car_10", "0001", Gradient(6, 4)));
    ASSERT_TRUE(cache.Store("car_frame_car_1", "0002", Gradient(6, 4)));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(cache.Find("car_frame_car_1", "0002", 6, 4));
    EXPECT_TRUE(cache.Find("car_frame_car_10", "0001", 6, 4));
    // Names cannot reach outside the folder.
    EXPECT_EQ(cache.PathOf("../../etc/x", "../k").parent_path(), dir.path);
}
