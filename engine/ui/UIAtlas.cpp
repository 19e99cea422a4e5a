/*
 * Loads TrueType fonts and packs sprites and rendered glyphs into one shared square RGBA texture.
 * Space is handed out in shelves from row 0 up. Sprites are permanent and lie below glyphFloor,
 * while glyphs are a cache: adding a sprite or running out of room flushes them, and GetGlyph
 * draws them again on demand. Glyph references and their texture coordinates are therefore good
 * only until the next flush. Changed rows are marked on the texture, so each write to its pixels
 * needs a matching mark.
 */
#include "engine/ui/UIAtlas.h"

#include <stb/stb_truetype.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace vantor {

// Goes up with each successful load. The number is part of the glyph key, so fonts sharing the
// atlas do not get each other's glyphs.
int Font::nextIndex = 1;

// The font's members change only after the file has passed the checks, so a failed load leaves an
// earlier font usable.
bool Font::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open font " + path;
        return false;
    }
    // Read in one go (a character iterator takes milliseconds over a font's size).
    in.seekg(0, std::ios::end);
    // A failed tellg gives -1, which becomes an empty buffer below and is turned down by the size
    // check, as is a failed read.
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    std::vector<unsigned char> bytes(length > 0 ? size_t(length) : 0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) bytes.clear();
    // A font file is a few hundred kilobytes; anything far larger or tiny is not one.
    if (bytes.size() < 1024 || bytes.size() > (32u << 20)) {
        if (error) *error = "not a usable font file: " + path;
        return false;
    }
    auto fi = std::make_shared<stbtt_fontinfo>();
    int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(fi.get(), bytes.data(), offset)) {
        if (error) *error = "not a TrueType font: " + path;
        return false;
    }
    // stb does not copy the file but reads glyphs from these bytes on demand, so they have to stay
    // unchanged for as long as info is used.
    data = std::move(bytes);
    fi->data = data.data();  // the vector's buffer moved with it
    stbtt_GetFontVMetrics(fi.get(), &ascent, &descent, &lineGap);
    info = fi;
    index = nextIndex++;
    return true;
}

// Pixels per font unit, such that ascent to descent spans px: with 1900 and -500, a height of 24
// gives 24 / 2400 = 0.01. An unloaded font gives 0.
float Font::Scale(float px) const {
    if (!info) return 0.0f;
    return stbtt_ScaleForPixelHeight(static_cast<stbtt_fontinfo*>(info.get()), px);
}

float Font::Advance(uint32_t cp, float px) const {
    if (!info) return 0.0f;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(static_cast<stbtt_fontinfo*>(info.get()), int(cp), &adv, &lsb);
    return float(adv) * Scale(px);
}

// The correction to add to the advance of a when b follows it, often negative.
float Font::Kerning(uint32_t a, uint32_t b, float px) const {
    if (!info) return 0.0f;
    return float(stbtt_GetCodepointKernAdvance(static_cast<stbtt_fontinfo*>(info.get()), int(a), int(b))) * Scale(px);
}

// The box is relative to the pen on the baseline with y down, so yoff is normally negative: the
// top row lies above the baseline.
std::vector<uint8_t> Font::Bitmap(uint32_t cp, float px, int& w, int& h, int& xoff, int& yoff) const {
    w = h = xoff = yoff = 0;
    if (!info) return {};
    auto* fi = static_cast<stbtt_fontinfo*>(info.get());
    float s = Scale(px);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(fi, int(cp), s, s, &x0, &y0, &x1, &y1);
    w = x1 - x0;
    h = y1 - y0;
    xoff = x0;
    yoff = y0;
    // Blank characters such as the space have an empty box; GetGlyph then keeps only their
    // advance.
    if (w <= 0 || h <= 0) return {};
    std::vector<uint8_t> out(size_t(w) * h);
    stbtt_MakeCodepointBitmap(fi, out.data(), w, h, w, s, s, int(cp));
    return out;
}

namespace {
// Never destroyed at exit: the atlas's texture would otherwise outlive the renderer's
// bookkeeping of released textures, which static destruction may already have torn down.
UIAtlas*& Slot() {
    static UIAtlas* atlas = nullptr;
    return atlas;
}
Font& RegularFont() {
    static Font f;
    return f;
}
Font& BoldFont() {
    static Font f;
    return f;
}
}  // namespace

UIAtlas& UIAtlas::Instance() {
    if (!Slot()) Slot() = new UIAtlas(nullptr);
    return *Slot();
}

// Counts only when it comes before the first use of the atlas; later the texture passed in is
// dropped and the existing atlas returned.
UIAtlas& UIAtlas::InstanceWith(TexturePtr cleared) {
    if (!Slot()) Slot() = new UIAtlas(std::move(cleared));
    return *Slot();
}

// References and glyphs obtained from the old atlas dangle after this. The fonts are statics of
// their own and stay loaded.
void UIAtlas::ResetInstance() {
    delete Slot();
    Slot() = nullptr;
}

UIAtlas::UIAtlas(TexturePtr cleared) {
    // Clear: 16 MB written once, not twice (or already, by whoever handed it over).
    texture = cleared && cleared->Width() == size && cleared->Height() == size ? std::move(cleared)
                                                                            : std::make_shared<Texture>(size, size, 0);
    texture->filter = TextureFilter::Linear;
    texture->wrap = TextureWrap::Clamp;
    // Filled from the bottom: only the rows holding sprites and glyphs go to the GPU, and a
    // new glyph sends only its own rows.
    texture->SetRowsInUse(0);
    // A white block; its centre texel is sampled for solid colours.
    AddSprite("white", 4, 4, [](float, float) { return Color::White(); });
    // The block starts at texel 1 and is 4 wide, so the middle is (1 + 5) / 2 = 3, with white
    // texels all around it for linear filtering.
    whiteUV = (Find("white")->uv0 + Find("white")->uv1) * 0.5f;
}

// Each item gets one texel of border on every side, hence the 2. The first 4 by 4 block lands at
// (1, 1) and leaves shelfX and shelfH at 6. An item that does not fit the width closes the shelf
// and starts one above it; a taller one raises the open shelf, which is possible because nothing
// lies above it yet.
bool UIAtlas::Allocate(int w, int h, int& x, int& y) {
    const int pad = 2;
    if (w + pad > size) return false;
    if (shelfX + w + pad > size) {
        shelfY += shelfH;
        shelfX = 0;
        shelfH = 0;
    }
    if (shelfY + h + pad > size) return false;
    x = shelfX + 1;
    y = shelfY + 1;
    shelfX += w + pad;
    shelfH = std::max(shelfH, h + pad);
    texture->SetRowsInUse(std::max(texture->RowsInUse(), shelfY + shelfH));
    return true;
}

void UIAtlas::FlushGlyphs() {
    // Without glyphs the open shelf is kept, so sprites added in a row share it.
    if (glyphs.empty()) return;
    glyphs.clear();
    shelfY = glyphFloor;
    shelfX = 0;
    shelfH = 0;
    uint8_t* px = texture->MutablePixels();
    // GetGlyph does not write the border around a glyph, so old pixels left here would show at the
    // edges of new ones.
    std::memset(px + size_t(glyphFloor) * size * 4, 0, size_t(size - glyphFloor) * size * 4);
    texture->MarkRowsChanged(glyphFloor, texture->RowsInUse() - glyphFloor);
}

// Rounds to the nearest step: 0.5 becomes 127.5 and then 128.
uint8_t UIAtlas::ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

SpritePtr UIAtlas::AddSprite(std::string name, int w, int h, const std::function<Color(float, float)>& paint,
                             const Vec4& border) {
    std::vector<uint8_t> rgba(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // paint receives texel centres, from 0.5 to w - 0.5, and its first row ends up at the
            // bottom edge, uv0.
            const Color c = paint(float(i) + 0.5f, float(j) + 0.5f);
            uint8_t* p = &rgba[(size_t(j) * size_t(w) + size_t(i)) * 4];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
            p[3] = ToByte(c.a);
        }
    return AddSpritePixels(std::move(name), w, h, rgba.data(), border);
}

SpritePtr UIAtlas::AddSpritePixels(std::string name, int w, int h, const uint8_t* rgba, const Vec4& border) {
    // The sprite has to lie below the new glyphFloor. Placed above cached glyphs, it would push
    // the floor over them and their space would be lost for good.
    FlushGlyphs();
    int x = 0, y = 0;
    if (!Allocate(w, h, x, y)) {
        Log::Warn("interface atlas full: sprite " + name + " not added");
        return nullptr;
    }
    uint8_t* px = texture->MutablePixels();
    for (int j = 0; j < h; ++j)
        std::memcpy(&px[(size_t(y + j) * size + size_t(x)) * 4], &rgba[size_t(j) * size_t(w) * 4], size_t(w) * 4);
    // Edge texels repeated into the padding so linear filtering never reads a neighbour.
    for (int j = -1; j <= h; ++j) {
        // Clamping picks the nearest texel of the sprite, so row -1 copies row 0 and the corners
        // copy the corner texels.
        int sj = std::clamp(j, 0, h - 1);
        for (int i = -1; i <= w; ++i) {
            if (i >= 0 && i < w && j >= 0 && j < h) continue;
            const int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= size || ty >= size) continue;
            int si = std::clamp(i, 0, w - 1);
            std::memcpy(&px[(size_t(ty) * size + size_t(tx)) * 4], &px[(size_t(y + sj) * size + size_t(x + si)) * 4], 4);
        }
    }
    // Covers the whole open shelf, so a later flush cannot wipe this sprite.
    glyphFloor = std::max(glyphFloor, shelfY + shelfH);
    texture->MarkRowsChanged(y - 1, h + 2);
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->x = x;
    s->y = y;
    s->width = w;
    s->height = h;
    s->uv0 = Vec2(float(x) / size, float(y) / size);
    s->uv1 = Vec2(float(x + w) / size, float(y + h) / size);
    s->border = border;
    // A repeated name replaces the entry, but the old sprite's texels stay, so those still holding
    // it can go on drawing.
    sprites[name] = s;
    return s;
}

SpritePtr UIAtlas::Find(std::string_view name) const {
    auto it = sprites.find(std::string(name));
    return it == sprites.end() ? nullptr : it->second;
}

const Glyph& UIAtlas::GetGlyph(const Font& font, uint32_t cp, int px) {
    px = std::clamp(px, 4, 256);
    // Font, size and character share no bits, as the size is at most 256 and has 16 of them: font
    // 1, size 24 and code point 65 give 0x0001001800000041.
    uint64_t key = (uint64_t(font.Index()) << 48) | (uint64_t(px) << 32) | cp;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    g.advance = font.Advance(cp, float(px));
    int w, h, xo, yo;
    std::vector<uint8_t> bmp = font.Bitmap(cp, float(px), w, h, xo, yo);
    if (!bmp.empty()) {
        int x, y;
        if (!Allocate(w, h, x, y)) {
            FlushGlyphs();
            // A glyph too large even after the flush is cached with its advance alone, so text
            // keeps its spacing and the flush is not repeated for it at each lookup.
            if (!Allocate(w, h, x, y)) return glyphs[key] = g;
        }
        uint8_t* dst = texture->MutablePixels();
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // stb's rows run from the top, the atlas's from the bottom: with h at 10, row 0
                // goes to y + 9.
                uint8_t* p = &dst[(size_t(y + (h - 1 - j)) * size + (x + i)) * 4];
                p[0] = p[1] = p[2] = 255;
                // Coverage goes into alpha over plain white, so blending at the edges brings in no
                // dark colour.
                p[3] = bmp[size_t(j) * w + i];
            }
        texture->MarkRowsChanged(y - 1, h + 2);
        g.uv0 = Vec2(float(x) / size, float(y) / size);
        g.uv1 = Vec2(float(x + w) / size, float(y + h) / size);
        g.xoff = float(xo);
        // The bottom edge relative to the baseline, y up: with yo at -12 and a height of 15 it is
        // -3, a descender of 3 pixels.
        g.yoff = -float(yo + h);  // stb's y points down from the baseline
        g.width = float(w);
        g.height = float(h);
        g.empty = false;
    }
    return glyphs[key] = g;
}

const Font& UIAtlas::Regular() { return RegularFont(); }
const Font& UIAtlas::Bold() { return BoldFont(); }

// Fonts already loaded are skipped, so a call after a partial failure tries only the missing one.
// Both are tried even if the first fails, and error then holds the message of the last failure.
bool UIAtlas::LoadFonts(const std::string& folder, std::string* error) {
    bool ok = true;
    if (!RegularFont().Loaded()) ok &= RegularFont().Load(folder + "/DejaVuSans.ttf", error);
    if (!BoldFont().Loaded()) ok &= BoldFont().Load(folder + "/DejaVuSans-Bold.ttf", error);
    return ok;
}

}  // namespace vantor
