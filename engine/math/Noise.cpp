/*
 * Gradient noise on an integer grid: PerlinNoise finds the cell around a point, hashes each corner
 * to a direction and blends the four corner values. No table or seed is kept, so equal input gives
 * equal output.
 */
#include "engine/math/Noise.h"

#include <cmath>
#include <cstdint>

namespace vantor::Math {
namespace {
// Works in unsigned arithmetic, where negative cells and overflow wrap in a defined way.
uint32_t HashCell(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float Gradient(int ix, int iy, float dx, float dy) {
    // Eight directions around the circle.
    static const float g[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                  {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
    const float* v = g[HashCell(ix, iy) & 7u];
    return v[0] * dx + v[1] * dy;
}
// Has zero slope at 0 and 1, which hides the seams between cells.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}  // namespace

float PerlinNoise(float x, float y) {
    // Floor, not a bare cast: -0.25 belongs to cell -1 with fraction 0.75.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float u = Fade(fx), v = Fade(fy);
    const float a = Gradient(ix, iy, fx, fy), b = Gradient(ix + 1, iy, fx - 1, fy);
    const float c = Gradient(ix, iy + 1, fx, fy - 1), d = Gradient(ix + 1, iy + 1, fx - 1, fy - 1);
    const float n = (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;  // about -0.7..0.7
    const float out = n * 0.7071f + 0.5f;
    return out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
}

}  // namespace vantor::Math
