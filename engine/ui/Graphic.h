#pragma once
// What an interface element shows: images (sprite or colour, simple, nine-slice or filled)
// and texts (stb_truetype glyphs from the atlas, aligned, wrapped, with outline or shadow).
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/UIDrawList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIAtlas.h"

namespace vantor {

// A material of its own for an image: an effect and its named values. Images sharing one
// draw together; a private copy draws apart.
struct UIMaterial {
    std::string name;
    UIEffect effect = UIEffect::None;
    PropertySet values;
    // ColorTexture: "_ColorTex_ST" tiles the texture over the image's own rectangle (one tile
    // fills it) rather than over the screen.
    bool colorTexInRect = false;
    std::shared_ptr<UIMaterial> Clone() const { return std::make_shared<UIMaterial>(*this); }
};
using UIMaterialPtr = std::shared_ptr<UIMaterial>;

// Collects quads into the frame's draw list, starting a new command only when the texture,
// the material or the clip changes.
class UIMeshBuilder {
public:
    explicit UIMeshBuilder(UIDrawList& list) : list(list) {}
    void SetClip(bool on, const UIRect& screenRect);
    void SetMaterial(const UIMaterial* material);
    // The texture the next quads sample (null: the interface atlas).
    void SetTexture(const Texture* texture);
    // The screen rectangle of the image now drawn, for effects laid over the image itself.
    void SetEffectRect(const UIRect& screenRect, Vec2 screenSize);
    // Corners counter-clockwise from the bottom left.
    void Quad(const Vec2 p[4], const Vec2 uv[4], uint32_t color);
    // A triangle fan around p[0].
    void Fan(const Vec2* p, const Vec2* uv, int count, uint32_t color);
    UIDrawList& List() { return list; }

private:
    UIDrawCommand& Current();
    UIDrawList& list;
    bool clip = false;
    UIRect clipRect;
    const UIMaterial* material = nullptr;
    const Texture* texture = nullptr;
    UIRect effectRect;
    Vec2 effectScreen{0.0f};
    bool dirty = true;
};

struct UIDrawContext {
    UIMeshBuilder* builder = nullptr;
    float alpha = 1.0f;
    float canvasScale = 1.0f;  // pixels per unit
    Vec2 screen{0.0f};         // the screen's size in pixels
};

class Graphic : public UIComponent {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Multiplied into the colour by selectables (pressed, disabled...).
    Color tint = Color::White();
    virtual void Populate(UIDrawContext& ctx) = 0;

protected:
    void Register(RectTransform& r) override { r.graphic = this; }
    void Unregister(RectTransform& r) override {
        if (r.graphic == this) r.graphic = nullptr;
    }
    uint32_t FinalColor(const UIDrawContext& ctx, Color base) const;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    SpritePtr sprite;  // null: a solid colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Filled: the share shown. Sliced: below 1 the image grows from the left to this share
    // of its width (progress bars keep their rounded ends).
    float fillAmount = 1.0f;
    // Horizontal: 0 from the left, 1 from the right. Vertical: 0 bottom, 1 top.
    // Radial: 0 from the top, clockwise.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Sliced: canvas units per sprite texel at the borders (corner size).
    float borderScale = 0.5f;
    // Null: the shared atlas look.
    UIMaterialPtr material;
    // A picture of its own, outside the atlas (rendered pictures): drawn whole instead of the
    // sprite, tinted by the colour.
    TexturePtr texture;

    void Populate(UIDrawContext& ctx) override;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 32.0f;  // canvas units
    bool bold = true;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;
    // Shrinks the size (down to minFontSize) until the text fits the rect.
    bool bestFit = true;
    float minFontSize = 10.0f;
    float lineSpacing = 1.0f;
    bool outline = false;
    Color outlineColor{0, 0, 0, 0.6f};
    float outlineWidth = 2.0f;
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.35f};
    Vec2 shadowOffset{0.0f, -3.0f};

    void Populate(UIDrawContext& ctx) override;
    // Width of one line at a size, in canvas units.
    float MeasureLine(const std::string& line, float size) const;

    // "12,500": an integer with thousands separators.
    static std::string FormatNumber(long long value);

private:
    const Font& GetFont() const;
    std::vector<std::string> Lines(float size, float width) const;
};

// Decodes the next UTF-8 codepoint (U+FFFD on bad input).
uint32_t NextCodepoint(const std::string& s, size_t& i);

}  // namespace vantor
