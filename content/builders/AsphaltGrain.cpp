#include "content/builders/AsphaltGrain.h"

#include <cstdint>

namespace vantor {
namespace {

constexpr int kSize = 128;
constexpr int kSmoothCells = 32;

float FineHash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + 0x9e3779b9u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0f;
}

}  // namespace

TexturePtr AsphaltGrainTexture() {
    static TexturePtr grain = [] {
        auto t = Texture::Noise(kSize, float(kSmoothCells), Color(0, 0, 0), Color(1, 1, 1), 7);
        // Nearest texels: the fine octave is one value per texel, as the hashed cells were,
        // and the smooth octave moves by under 1 % of the brightness between texels.
        t->filter = TextureFilter::Nearest;
        t->wrap = TextureWrap::Repeat;
        uint8_t* p = t->MutablePixels();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint8_t* texel = p + (size_t(y) * kSize + size_t(x)) * 4;
                float v = (float(texel[0]) / 255.0f) * 0.5f + FineHash(x, y) * 0.5f;
                uint8_t b = uint8_t(v * 255.0f + 0.5f);
                texel[0] = texel[1] = texel[2] = b;
                texel[3] = 255;
            }
        t->MarkChanged();
        return t;
    }();
    return grain;
}

}  // namespace vantor
