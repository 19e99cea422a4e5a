#pragma once
// Screen-space geometry of the user interface for one frame: vertices in pixels from the
// bottom left, indexed triangles, and the commands that split them by texture, clip and
// effect. The UI toolkit fills it; the renderer draws it over every camera.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace vantor {

struct UIVertex {
    Vec2 position;
    Vec2 uv;
    uint32_t color;  // RGBA8, premultiplied by nothing (straight alpha)
};

// Effects an image's private material can ask for; the parameters are its named values.
enum class UIEffect : int {
    None = 0,
    ColorTexture = 1,  // colour from "_ColorTex" (tiled by "_ColorTex_ST"), alpha from the sprite
    LightSweep = 2,    // a bright band across the sprite ("_Brightness", "_CosAngle", "_SinAngle", "_LightTilingOffset")
};

struct UIDrawCommand {
    const Texture* texture = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clip = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // pixels, bottom left origin
    UIEffect effect = UIEffect::None;
    const Texture* effectTexture = nullptr;
    Vec4 params[2]{};  // ColorTexture: [0] = tiling/offset. LightSweep: [0] = (brightness, cos, sin, 0), [1] = tiling/offset
};

struct UIDrawList {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UIDrawCommand> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

// Something that draws interface over the 3D views (the UI toolkit).
class UIDrawSource {
public:
    virtual ~UIDrawSource() = default;
    // Builds this frame's list for a screen of the given size in pixels.
    virtual const UIDrawList& BuildUI(int screenWidth, int screenHeight) = 0;
};

inline uint32_t PackColor(const Color& c) {
    auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

}  // namespace vantor
