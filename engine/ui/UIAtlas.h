#pragma once
// One texture for the whole interface: the procedural sprites and the glyphs of every text
// size in use, so a screen draws in one batch. Glyphs are baked at the exact pixel size they
// are shown at, which keeps text crisp at every canvas scale.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace vantor {

struct Sprite {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // texels in the atlas (y up)
    Vec2 uv0{0.0f}, uv1{0.0f};
    Vec4 border{0.0f};  // nine-slice borders in texels: left, bottom, right, top
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

// A TrueType face read with stb_truetype.
class Font {
public:
    bool Load(const std::string& path, std::string* error = nullptr);
    bool Loaded() const { return !data.empty(); }
    // Metrics for a pixel size (the font's ascent-to-descent height).
    float Scale(float pixelSize) const;
    float Ascent(float pixelSize) const { return ascent * Scale(pixelSize); }
    float Descent(float pixelSize) const { return descent * Scale(pixelSize); }
    float LineHeight(float pixelSize) const { return (ascent - descent + lineGap) * Scale(pixelSize); }
    float Advance(uint32_t codepoint, float pixelSize) const;
    float Kerning(uint32_t a, uint32_t b, float pixelSize) const;
    // An 8-bit coverage bitmap, top row first.
    std::vector<uint8_t> Bitmap(uint32_t codepoint, float pixelSize, int& w, int& h, int& xoff, int& yoff) const;
    int Index() const { return index; }

private:
    std::vector<unsigned char> data;
    std::shared_ptr<void> info;  // stbtt_fontinfo
    int ascent = 0, descent = 0, lineGap = 0;
    int index = 0;
    static int nextIndex;
};

struct Glyph {
    Vec2 uv0{0.0f}, uv1{0.0f};
    float xoff = 0, yoff = 0;  // bitmap's bottom left from the pen, pixels, y up
    float width = 0, height = 0;
    float advance = 0;
    bool empty = true;
};

class UIAtlas {
public:
    static constexpr int size = 2048;
    // The shared atlas (made on first use, with the white texel).
    static UIAtlas& Instance();
    // The same, made (when there is none yet) on a cleared size-by-size texture prepared
    // elsewhere.
    static UIAtlas& InstanceWith(TexturePtr cleared);
    // Test and tool use: a fresh atlas.
    static void ResetInstance();

    const TexturePtr& GetTexture() const { return texture; }
    // A sprite of w by h texels, drawn by paint(x, y) -> colour for each texel centre in
    // 0..w, 0..h (y up). Null when the atlas is full.
    // The same from texels already painted (w by h, RGBA, rows from the bottom).
    SpritePtr AddSpritePixels(std::string name, int w, int h, const uint8_t* rgba, const Vec4& border = Vec4(0.0f));
    // A colour channel as a texel byte, as AddSprite stores it.
    static uint8_t ToByte(float v);
    SpritePtr AddSprite(std::string name, int w, int h, const std::function<Color(float, float)>& paint,
                        const Vec4& border = Vec4(0.0f));
    SpritePtr Find(std::string_view name) const;
    // UV of a fully white texel, for solid colour quads.
    Vec2 WhiteUV() const { return whiteUV; }

    // The glyph of codepoint in font at an integer pixel size, baked on first use.
    const Glyph& GetGlyph(const Font& font, uint32_t codepoint, int pixelSize);
    size_t GlyphCount() const { return glyphs.size(); }

    // Fonts of the interface: regular and bold, loaded from the content folder.
    static const Font& Regular();
    static const Font& Bold();
    // Loads both from a folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf.
    static bool LoadFonts(const std::string& folder, std::string* error = nullptr);

private:
    explicit UIAtlas(TexturePtr cleared);
    bool Allocate(int w, int h, int& x, int& y);
    void FlushGlyphs();

    TexturePtr texture;
    std::unordered_map<std::string, SpritePtr> sprites;
    std::unordered_map<uint64_t, Glyph> glyphs;
    Vec2 whiteUV{0.0f};
    // Shelf packing: sprites from the bottom, glyphs above them.
    int shelfX = 0, shelfY = 0, shelfH = 0;
    int glyphFloor = 0;  // first row the glyphs may use
    bool glyphMode = false;
};

}  // namespace vantor
