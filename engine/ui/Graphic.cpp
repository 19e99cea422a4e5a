/*
 * Turns images and text into coloured, textured triangles grouped into draw commands. The
 * builder's setters only record state and mark it dirty; a command is opened when the next quad or
 * fan really needs one, so state changes that draw nothing leave no command behind. Each Populate
 * reads the rectangle and the matrix that RectTransform computed, so layout has to run before it.
 * Geometry is appended in call order, which is why text emits its shadow and outline before its
 * fill.
 */
#include "engine/ui/Graphic.h"

namespace vantor {

// ---- mesh builder -------------------------------------------------------------------------

void UIMeshBuilder::SetClip(bool on, const UIRect& r) {
    // While clipping is off on both sides the rectangle is not compared, so a different unused one
    // does not split the batch.
    if (on == clip && (!on || (r.x == clipRect.x && r.y == clipRect.y && r.width == clipRect.width && r.height == clipRect.height)))
        return;
    clip = on;
    clipRect = r;
    dirty = true;
}

void UIMeshBuilder::SetMaterial(const UIMaterial* m) {
    // Materials are compared by address: changing the values inside the current material does not
    // start a new command.
    if (m == material) return;
    material = m;
    dirty = true;
}

void UIMeshBuilder::SetEffectRect(const UIRect& r, Vec2 screen) {
    effectRect = r;
    effectScreen = screen;
    // This looks at the current material, so SetMaterial has to come first. Other materials ignore
    // the rectangle, and their images can go on sharing a command.
    if (material && material->colorTexInRect) dirty = true;
}

void UIMeshBuilder::SetTexture(const Texture* t) {
    if (t == texture) return;
    texture = t;
    dirty = true;
}

// Call this before appending indices, because a new command takes the current index count as its
// start. The returned reference points into the command vector and holds only until another
// command is added.
UIDrawCommand& UIMeshBuilder::Current() {
    if (dirty || list.commands.empty()) {
        dirty = false;
        UIDrawCommand c;
        c.texture = texture ? texture : UIAtlas::Instance().GetTexture().get();
        c.firstIndex = uint32_t(list.indices.size());
        c.clip = clip;
        if (clip) {
            // The clip is widened outwards to whole pixels: x 10.4 with width 20.2 ends at 30.6,
            // which gives clipX 10 and clipW 21.
            c.clipX = int(std::floor(clipRect.x));
            c.clipY = int(std::floor(clipRect.y));
            c.clipW = int(std::ceil(clipRect.x + clipRect.width)) - c.clipX;
            c.clipH = int(std::ceil(clipRect.y + clipRect.height)) - c.clipY;
        }
        if (material) {
            c.effect = material->effect;
            if (material->effect == UIEffect::ColorTexture) {
                TexturePtr t = material->values.GetTexture("_ColorTex");
                // The command keeps a bare pointer and the local handle goes away with this block,
                // so another owner has to keep the texture alive until the list is drawn.
                c.effectTexture = t.get();
                Vec4 st = material->values.GetVector("_ColorTex_ST", Vec4(1, 1, 0, 0));
                const UIRect& r = effectRect;
                if (material->colorTexInRect && r.width > 0.0f && r.height > 0.0f) {
                    // The shader samples at the pixel's share of the screen: carry the tiling
                    // over the rectangle into those terms.
                    const Vec2 k(st.x / r.width, st.y / r.height);
                    // With tiling 1, a rectangle at x 100 of width 200 and a screen 1000 wide, k.x
                    // is 0.005, the scale 5 and the offset -0.5. The left edge, at 0.1 of the
                    // screen, then samples 0, and the right edge, at 0.3, samples 1.
                    st = Vec4(k.x * effectScreen.x, k.y * effectScreen.y, st.z - k.x * r.x, st.w - k.y * r.y);
                }
                c.params[0] = st;
            } else if (material->effect == UIEffect::LightSweep) {
                c.params[0] = Vec4(material->values.GetFloat("_Brightness", 0.0f), material->values.GetFloat("_CosAngle", 1.0f),
                                   material->values.GetFloat("_SinAngle", 0.0f), 0.0f);
                c.params[1] = material->values.GetVector("_LightTilingOffset", Vec4(1, 1, 0, 0));
            }
        }
        // An empty previous command with the same start is replaced rather than kept.
        if (!list.commands.empty() && list.commands.back().indexCount == 0)
            list.commands.back() = c;
        else
            list.commands.push_back(c);
    }
    return list.commands.back();
}

void UIMeshBuilder::Quad(const Vec2 p[4], const Vec2 uv[4], uint32_t color) {
    // The top byte of a packed colour is its alpha. Fully transparent quads return before
    // Current(), so they neither open a command nor clear the dirty flag.
    if ((color >> 24) == 0) return;
    UIDrawCommand& c = Current();
    uint32_t b = uint32_t(list.vertices.size());
    for (int i = 0; i < 4; ++i) list.vertices.push_back({p[i], uv[i], color});
    // Two triangles share the diagonal from corner 0 to corner 2. Indices count from the start of
    // the whole vertex list, not from the command's first vertex.
    const uint32_t idx[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    list.indices.insert(list.indices.end(), idx, idx + 6);
    c.indexCount += 6;
}

void UIMeshBuilder::Fan(const Vec2* p, const Vec2* uv, int count, uint32_t color) {
    if (count < 3 || (color >> 24) == 0) return;
    UIDrawCommand& c = Current();
    uint32_t b = uint32_t(list.vertices.size());
    for (int i = 0; i < count; ++i) list.vertices.push_back({p[i], uv[i], color});
    // A fan of n points gives n - 2 triangles and does not close itself: for a full turn the
    // caller has to repeat the first rim point at the end.
    for (int i = 1; i + 1 < count; ++i) {
        list.indices.push_back(b);
        list.indices.push_back(b + uint32_t(i));
        list.indices.push_back(b + uint32_t(i) + 1);
        c.indexCount += 3;
    }
}

// ---- graphics -----------------------------------------------------------------------------

uint32_t Graphic::FinalColor(const UIDrawContext& ctx, Color c) const {
    c.r *= tint.r;
    c.g *= tint.g;
    c.b *= tint.b;
    // Only alpha takes the context's factor, so fading leaves the hue alone; the selectable's tint
    // affects all four channels.
    c.a *= tint.a * ctx.alpha;
    return PackColor(c);
}

namespace {

void EmitRect(UIMeshBuilder& b, const UIMatrix& m, const Vec2& lo, const Vec2& hi, const Vec2& uvLo, const Vec2& uvHi,
              uint32_t col) {
    // Callers rely on this to drop empty pieces, such as the cells of a nine-slice whose border is
    // zero. Inverted rectangles are dropped too.
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    Vec2 p[4] = {m.Apply(lo), m.Apply(Vec2(hi.x, lo.y)), m.Apply(hi), m.Apply(Vec2(lo.x, hi.y))};
    Vec2 uv[4] = {uvLo, Vec2(uvHi.x, uvLo.y), uvHi, Vec2(uvLo.x, uvHi.y)};
    b.Quad(p, uv, col);
}

}  // namespace

void Image::Populate(UIDrawContext& ctx) {
    RectTransform* rt = Rect();
    if (!rt) return;
    UIMeshBuilder& b = *ctx.builder;
    // The material is set before the effect rectangle because SetEffectRect checks the current
    // material to decide whether a new command is needed.
    b.SetMaterial(material.get());
    if (material && material->colorTexInRect) b.SetEffectRect(rt->ScreenBounds(), ctx.screen);
    const UIMatrix& m = rt->LocalToScreen();
    UIRect r = rt->Rect();
    uint32_t col = FinalColor(ctx, color);
    // Without a sprite both corners get the same white point, so every pixel samples white and the
    // result is the plain colour.
    Vec2 uv0 = sprite ? sprite->uv0 : UIAtlas::Instance().WhiteUV();
    Vec2 uv1 = sprite ? sprite->uv1 : UIAtlas::Instance().WhiteUV();
    // This branch returns early, so the image type, the fill settings and the borders have no
    // effect on an image with its own texture.
    if (texture) {
        b.SetTexture(texture.get());
        uv0 = Vec2(0.0f);
        uv1 = Vec2(1.0f);
        if (preserveAspect && texture->Height() > 0 && r.height > 0) {
            const float sa = float(texture->Width()) / float(texture->Height()), ra = r.width / r.height;
            // The picture is fitted whole and centred. A 200x100 texture in a 300x100 rect has
            // ratios 2 against 3, so the width becomes 200 and x moves by 50.
            if (ra > sa) {
                const float w = r.height * sa;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / sa;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
        EmitRect(b, m, r.Min(), r.Max(), uv0, uv1, col);
        return;
    }

    if (preserveAspect && sprite && sprite->height > 0 && r.height > 0) {
        float sa = float(sprite->width) / float(sprite->height), ra = r.width / r.height;
        if (ra > sa) {
            float w = r.height * sa;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / sa;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }

    // A sprite without borders falls through to the plain quad at the end, where fillAmount is not
    // used.
    if (type == ImageType::Sliced && sprite && sprite->HasBorder()) {
        // A sliced bar fills from the left by growing, so its rounded ends stay round.
        if (fillAmount < 1.0f) {
            float f = std::clamp(fillAmount, 0.0f, 1.0f);
            if (f <= 0.0f) return;
            // The width shrinks before the borders are worked out, so a nearly empty bar squeezes
            // its borders rather than letting them cross.
            r.width *= f;
        }
        Vec4 bt = sprite->border;  // texels
        // Two versions of the border are kept: texels place the cuts in the texture, units place
        // them on the rect. At a borderScale of 0.5, a 20-texel border is 10 units wide.
        Vec4 bu = bt * borderScale;  // units
        // Borders never overlap: a small rect scales them down together.
        float sx = (bu.x + bu.z) > r.width ? r.width / (bu.x + bu.z) : 1.0f;
        float sy = (bu.y + bu.w) > r.height ? r.height / (bu.y + bu.w) : 1.0f;
        // The smaller factor applies to both axes so that corners keep their proportions. Borders
        // of 10 + 10 in a width of 12 give 0.6, and the top and bottom borders shrink by 0.6 as
        // well.
        float k = std::min(sx, sy);
        bu *= k;
        float xs[4] = {r.x, r.x + bu.x, r.x + r.width - bu.z, r.x + r.width};
        float ys[4] = {r.y, r.y + bu.y, r.y + r.height - bu.w, r.y + r.height};
        // Texture coordinates per texel, which turns the texel borders into positions inside the
        // sprite's part of the atlas.
        Vec2 tex = (uv1 - uv0) / Vec2(float(sprite->width), float(sprite->height));
        float us[4] = {uv0.x, uv0.x + bt.x * tex.x, uv1.x - bt.z * tex.x, uv1.x};
        float vs[4] = {uv0.y, uv0.y + bt.y * tex.y, uv1.y - bt.w * tex.y, uv1.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EmitRect(b, m, Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j]), Vec2(us[i + 1], vs[j + 1]), col);
        return;
    }

    if (type == ImageType::Filled) {
        float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0.0f) return;
        if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
            Vec2 lo = r.Min(), hi = r.Max(), tlo = uv0, thi = uv1;
            int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
            // Rect and texture coordinates are cut by the same share, so the picture is revealed
            // rather than squeezed: at 0.25 a 200-unit rect shows 50 units and the first quarter
            // of the sprite. Any origin other than 0 fills from the far edge.
            if (fillOrigin == 0) {
                hi[axis] = lo[axis] + (hi[axis] - lo[axis]) * f;
                thi[axis] = tlo[axis] + (thi[axis] - tlo[axis]) * f;
            } else {
                lo[axis] = hi[axis] - (hi[axis] - lo[axis]) * f;
                tlo[axis] = thi[axis] - (thi[axis] - tlo[axis]) * f;
            }
            EmitRect(b, m, lo, hi, tlo, thi, col);
            return;
        }
        // Radial: a fan from the centre along the rect's edge.
        const int steps = std::max(2, int(std::ceil(64 * f)));
        std::vector<Vec2> p, uv;
        p.reserve(size_t(steps) + 2);
        uv.reserve(size_t(steps) + 2);
        Vec2 c = r.Center(), half = r.Size() * 0.5f;
        Vec2 uc = (uv0 + uv1) * 0.5f, uh = (uv1 - uv0) * 0.5f;
        p.push_back(m.Apply(c));
        uv.push_back(uc);
        // Each origin step turns the start by a quarter clockwise: 0 is the top, 1 the right, 2
        // the bottom and 3 the left.
        float start = glm::radians(90.0f - 90.0f * float(fillOrigin));
        float dir = fillClockwise ? -1.0f : 1.0f;
        for (int i = 0; i <= steps; ++i) {
            float a = start + dir * glm::two_pi<float>() * f * float(i) / float(steps);
            Vec2 d(std::cos(a), std::sin(a));
            // Dividing by the larger component pushes the direction out to the square's edge: 45
            // degrees, about (0.71, 0.71), becomes the corner (1, 1). A unit direction has a
            // nonzero larger component, so the division is defined.
            float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));
            Vec2 e = d * k;  // on the unit square
            p.push_back(m.Apply(c + e * half));
            uv.push_back(uc + e * uh);
        }
        b.Fan(p.data(), uv.data(), int(p.size()), col);
        return;
    }

    EmitRect(b, m, r.Min(), r.Max(), uv0, uv1, col);
}

// ---- text ---------------------------------------------------------------------------------

uint32_t NextCodepoint(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
    uint32_t c = byte(i++);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes. For C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call starts on it and a valid character
        // after a broken sequence survives.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

std::string Text::FormatNumber(long long v) {
    bool neg = v < 0;
    // Negating as unsigned also works for the smallest long long, whose positive value does not
    // fit the signed type.
    unsigned long long u = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(u), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits left are a multiple of three: in 12500 that is at i = 2.
        // The test on i keeps 500 from starting with one.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return neg ? "-" + out : out;
}

const Font& Text::GetFont() const { return bold ? UIAtlas::Bold() : UIAtlas::Regular(); }

// The result is in whatever unit the size is given in: Lines passes canvas units, the drawing pass
// passes pixels.
float Text::MeasureLine(const std::string& line, float size) const {
    const Font& f = GetFont();
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < line.size();) {
        uint32_t cp = NextCodepoint(line, i);
        if (prev) w += f.Kerning(prev, cp, size);
        w += f.Advance(cp, size);
        prev = cp;
    }
    return w;
}

std::vector<std::string> Text::Lines(float size, float width) const {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets a start at the very end count, so empty text gives one empty line and a trailing
    // newline adds one.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!wrap) {
            out.push_back(para);
        } else {
            std::string line;
            size_t p = 0;
            while (p <= para.size()) {
                size_t sp = para.find(' ', p);
                std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
                std::string trial = line.empty() ? word : line + " " + word;
                // A word is never split: one wider than the rect gets a line to itself and
                // overhangs. The space at a break is dropped.
                if (!line.empty() && MeasureLine(trial, size) > width) {
                    out.push_back(line);
                    line = word;
                } else {
                    line = trial;
                }
                if (sp == std::string::npos) break;
                p = sp + 1;
            }
            out.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

void Text::Populate(UIDrawContext& ctx) {
    RectTransform* rt = Rect();
    const Font& font = GetFont();
    if (!rt || text.empty() || !font.Loaded()) return;
    UIMeshBuilder& b = *ctx.builder;
    b.SetMaterial(nullptr);
    const UIMatrix& m = rt->LocalToScreen();
    const UIRect r = rt->Rect();
    // The floor keeps the divisions by scale below finite when the rect is scaled to nothing.
    const float scale = std::max(1e-4f, m.UniformScale());  // pixels per unit

    // Size in units; shrink to fit.
    float size = fontSize;
    std::vector<std::string> lines = Lines(size, r.width);
    // Half a unit of slack in both directions keeps rounding from shrinking text that fits
    // exactly.
    auto fits = [&](float s, const std::vector<std::string>& ls) {
        float h = font.LineHeight(s) * lineSpacing * float(ls.size());
        if (h > r.height + 0.5f) return false;
        for (auto& l : ls)
            if (MeasureLine(l, s) > r.width + 0.5f) return false;
        return true;
    };
    if (bestFit)
        while (size > minFontSize && !fits(size, lines)) {
            // Each step takes 8 percent off, so 32 goes to 29.44 and then about 27.08, and the
            // last step lands on minFontSize even if the text still does not fit. Lines are split
            // again because a smaller size can wrap differently.
            size = std::max(minFontSize, size * 0.92f);
            lines = Lines(size, r.width);
        }

    // Bake at the pixel size on screen, then lay out in pixels.
    const int px = std::max(4, int(std::lround(size * scale)));
    const float pxf = float(px);
    const float unitsPerPx = 1.0f / scale;
    const float lineH = font.LineHeight(pxf) * lineSpacing;
    const float totalH = lineH * float(lines.size());
    // This depends on the order of TextAnchor, three columns in each of three rows: LowerCenter is
    // 7, so column 1 and row 2.
    const int col = int(alignment) % 3, row = int(alignment) / 3;
    float top;  // pixels, in the rect's own space scaled to pixels
    const float rTop = (r.y + r.height) * scale, rBottom = r.y * scale;
    if (row == 0)
        top = rTop;
    else if (row == 2)
        top = rBottom + totalH;
    else
        top = (rTop + rBottom) * 0.5f + totalH * 0.5f;
    // Unrotated text is snapped to whole pixels to stay sharp. Rotated text is left unsnapped, as
    // rounding would make its letters jitter along the slope.
    const bool axisAligned = std::abs(m.ax.y) < 1e-5f && std::abs(m.ay.x) < 1e-5f;
    const Vec2 ex = m.ax / scale, ey = m.ay / scale;  // screen direction of one pixel along x and y

    // Draws the whole text once, moved by an offset in pixels along the text's own axes, so a
    // shadow turns with a rotated label.
    auto emitPass = [&](const Vec2& offsetPx, uint32_t c) {
        float baselineTop = top - font.Ascent(pxf);
        for (size_t li = 0; li < lines.size(); ++li) {
            const std::string& line = lines[li];
            float w = MeasureLine(line, pxf);
            float x;
            if (col == 0)
                x = r.x * scale;
            else if (col == 2)
                x = (r.x + r.width) * scale - w;
            else
                x = (r.x + r.width * 0.5f) * scale - w * 0.5f;
            float y = baselineTop - lineH * float(li);
            // The line start goes back to units because the matrix expects them; from here on the
            // pen moves directly in screen pixels.
            Vec2 pen = m.Apply(Vec2(x, y) * unitsPerPx) + ex * offsetPx.x + ey * offsetPx.y;
            if (axisAligned) pen = glm::round(pen);
            uint32_t prev = 0;
            for (size_t i = 0; i < line.size();) {
                uint32_t cp = NextCodepoint(line, i);
                if (prev) pen += ex * font.Kerning(prev, cp, pxf);
                const Glyph& g = UIAtlas::Instance().GetGlyph(font, cp, px);
                if (!g.empty) {
                    Vec2 o = pen + ex * g.xoff + ey * g.yoff;
                    // Only the glyph's corner is rounded, not the pen, so fractions from advances
                    // and kerning do not add up along the line.
                    if (axisAligned) o = glm::round(o);
                    Vec2 p[4] = {o, o + ex * g.width, o + ex * g.width + ey * g.height, o + ey * g.height};
                    Vec2 uv[4] = {g.uv0, Vec2(g.uv1.x, g.uv0.y), g.uv1, Vec2(g.uv0.x, g.uv1.y)};
                    b.Quad(p, uv, c);
                }
                // Empty glyphs such as spaces draw nothing but still move the pen.
                pen += ex * g.advance;
                prev = cp;
            }
        }
    };
    if (shadow) emitPass(shadowOffset * scale, FinalColor(ctx, shadowColor));
    if (outline) {
        // Thin outlines are kept at one pixel or more so they do not vanish on small screens.
        float o = std::max(1.0f, outlineWidth * scale);
        uint32_t oc = FinalColor(ctx, outlineColor);
        // The diagonals use 0.7, close to the square root of one half, so all eight copies lie
        // about equally far out. An outlined glyph therefore costs nine quads, ten with a shadow.
        const Vec2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        for (const Vec2& d : dirs) emitPass(d * o, oc);
    }
    emitPass(Vec2(0.0f), FinalColor(ctx, color));
}

}  // namespace vantor
