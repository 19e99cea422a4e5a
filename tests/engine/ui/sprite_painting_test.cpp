#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/UIAtlas.h"
#include "engine/ui/UISprites.h"

using namespace vantor;

namespace {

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
