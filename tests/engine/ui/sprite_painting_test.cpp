/*
 * Checks that the sprite atlas comes out the same however it is filled: by one thread, by
 * background threads and the main thread together, or from a cache file. Each test first paints on
 * one thread and keeps that as the reference, then resets the atlas, fills it another way and
 * compares texels and texture coordinates. The atlas is one shared instance, so it is reset before
 * each fill and once more at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/UIAtlas.h"
#include "engine/ui/UISprites.h"

using namespace vantor;

namespace {

// The coordinates cover the icons first and then the three shapes Shoot adds, and a sprite number
// in a failure message counts in that order.
struct AtlasShot {
    std::vector<uint8_t> texels;
    std::vector<std::pair<Vec2, Vec2>> uvs;  // of every icon, in name order
};

AtlasShot Shoot() {
    AtlasShot shot;
    const UIAtlas& atlas = UIAtlas::Instance();
    shot.texels = atlas.GetTexture()->Pixels();
    int count = 0;
    const char* const* names = UISprites::IconNames(count);
    for (int i = 0; i < count; ++i) {
        SpritePtr s = atlas.Find(names[i]);
        EXPECT_TRUE(s) << names[i];
        // A missing sprite is left out of the list, so the shots differ in length and the size
        // check in the tests stops before any index runs past the end.
        if (s) shot.uvs.emplace_back(s->uv0, s->uv1);
    }
    for (const char* name : {"rounded", "button", "soft_shadow"}) {
        SpritePtr s = atlas.Find(name);
        EXPECT_TRUE(s) << name;
        if (s) shot.uvs.emplace_back(s->uv0, s->uv1);
    }
    return shot;
}

}  // namespace

// The sprites painted by the start-up threads and the main thread together land where, and
// as, a painting on one thread puts them, run after run.
TEST(SpritePaintingTest, SharedPaintingPacksTheSameAtlasAsOneThread) {
    UIAtlas::ResetInstance();
    UISprites::EnsureBuiltIn();
    const AtlasShot alone = Shoot();
    // Thread timing differs from run to run, so the shared painting is tried three times against
    // the same reference.
    for (int round = 0; round < 3; ++round) {
        UIAtlas::ResetInstance();
        UISprites::PaintInBackground();
        UISprites::EnsureBuiltIn();
        const AtlasShot shared = Shoot();
        ASSERT_EQ(shared.uvs.size(), alone.uvs.size());
        for (size_t i = 0; i < alone.uvs.size(); ++i) {
            EXPECT_EQ(shared.uvs[i].first, alone.uvs[i].first) << "sprite " << i << ", round " << round;
            EXPECT_EQ(shared.uvs[i].second, alone.uvs[i].second) << "sprite " << i << ", round " << round;
        }
        EXPECT_TRUE(shared.texels == alone.texels) << "round " << round;
    }
    UIAtlas::ResetInstance();
}

// A start that finds this build's painting in the data directory packs it as painted; a
// damaged file, or one another build wrote, is painted again (and written anew).
TEST(SpritePaintingTest, TheKeptPaintingIsReadBackAndABadOneIsPaintedAgain) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vantor_sprite_cache";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "interface_sprites.cache";
    UIAtlas::ResetInstance();
    UISprites::EnsureBuiltIn();
    const AtlasShot alone = Shoot();

    // One whole start with the cache file. The wait matters: the caller goes on to check, damage
    // or reread the file, which has to be complete by then.
    auto start = [&] {
        UIAtlas::ResetInstance();
        UISprites::PaintInBackground(file);
        UISprites::EnsureBuiltIn();
        UISprites::WaitForCacheWrite();
        return Shoot();
    };
    auto same = [&](const AtlasShot& shot, const char* what) {
        ASSERT_EQ(shot.uvs.size(), alone.uvs.size()) << what;
        for (size_t i = 0; i < alone.uvs.size(); ++i) {
            EXPECT_EQ(shot.uvs[i].first, alone.uvs[i].first) << what << ", sprite " << i;
            EXPECT_EQ(shot.uvs[i].second, alone.uvs[i].second) << what << ", sprite " << i;
        }
        EXPECT_TRUE(shot.texels == alone.texels) << what;
    };
    same(start(), "first start");
    EXPECT_FALSE(UISprites::LastFromCache());
    ASSERT_TRUE(std::filesystem::exists(file));
    same(start(), "read back");
    EXPECT_TRUE(UISprites::LastFromCache());

    auto rewrite = [&](auto change) {
        std::string bytes;
        {
            // The inner scope closes the reader before the same file is truncated and written.
            std::ifstream f(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        change(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    // The third change alters its byte whatever it was: an 'f' becomes '0' and anything else
    // becomes 'f'.
    const Case cases[] = {
        {"a texel changed", [](std::string& b) { b[b.size() / 2] ^= 0x40; }},
        {"cut short", [](std::string& b) { b.resize(b.size() / 3); }},
        {"another build's", [](std::string& b) { b[14] = b[14] == 'f' ? '0' : 'f'; }},  // in the build ID
        {"empty", [](std::string& b) { b.clear(); }},
    };
    // Two starts for each case: the first must reject the damaged file and paint, the second must
    // find the file that the first one wrote.
    for (const Case& c : cases) {
        rewrite(c.change);
        same(start(), c.what);
        EXPECT_FALSE(UISprites::LastFromCache()) << c.what;
        same(start(), "written anew");
        EXPECT_TRUE(UISprites::LastFromCache()) << c.what;
    }
    UIAtlas::ResetInstance();
    std::filesystem::remove_all(dir);
}
