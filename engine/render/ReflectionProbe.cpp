/*
 * Maps a direction to latitude-longitude image coordinates and fills such an image from the sky
 * colour. Both halves must keep the same yaw and pitch layout, or reflections would turn against
 * the sky.
 */
#include "engine/render/ReflectionProbe.h"

#include <cmath>

#include "engine/render/SkyDome.h"

namespace vantor {

Vec2 ReflectionUV(const Vec3& d) {
    const Vec3 n = Math::Normalize(d);
    float u = std::atan2(n.x, n.z) / (2.0f * Math::PI);
    // atan2 covers -0.5..0.5 of a turn, so the negative half moves up: a direction along -x gives
    // -0.25, then u = 0.75.
    if (u < 0.0f) u += 1.0f;
    // Rounding can leave n.y just past 1, where asin would give NaN.
    const float v = std::asin(std::clamp(n.y, -1.0f, 1.0f)) / Math::PI + 0.5f;
    return {u, v};
}

TexturePtr BakeSkyReflection(const SkySettings& sky, const Vec3& sunDirection, const Color& sunColor, int width,
                             int height) {
    SkySettings clear = sky;
    clear.cloudCover = 0.0f;
    auto t = std::make_shared<Texture>(std::max(4, width), std::max(2, height));
    t->filter = TextureFilter::Linear;
    t->wrap = TextureWrap::Repeat;
    for (int y = 0; y < t->Height(); ++y) {
        // Texel centres; the texture's first row is the bottom one (v = 0: straight down).
        const float v = (float(y) + 0.5f) / float(t->Height());
        const float pitch = (v - 0.5f) * Math::PI;
        for (int x = 0; x < t->Width(); ++x) {
            const float yaw = (float(x) + 0.5f) / float(t->Width()) * 2.0f * Math::PI;
            const Vec3 dir(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
            Color c = SkyColor(clear, dir, sunDirection, sunColor);
            c.a = 1.0f;
            t->SetPixel(x, y, c);
        }
    }
    t->MarkChanged();
    return t;
}

}  // namespace vantor
