#include "engine/render/SkyDome.h"

#include <cmath>

namespace vantor {
namespace {

float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float ValueNoise(float x, float y) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Math::LerpUnclamped(Hash(ix, iy), Hash(ix + 1, iy), fx);
    float b = Math::LerpUnclamped(Hash(ix, iy + 1), Hash(ix + 1, iy + 1), fx);
    return Math::LerpUnclamped(a, b, fy);
}

Vec3 Mix(const Color& a, const Color& b, float t) { return glm::mix(Vec3(a.r, a.g, a.b), Vec3(b.r, b.g, b.b), t); }

}  // namespace

Color SkyColor(const SkySettings& sky, const Vec3& dirIn, const Vec3& sunDirection, const Color& sunColor) {
    Vec3 dir = Math::Normalize(dirIn);
    float y = dir.y;
    Vec3 col;
    if (y >= 0.0f) {
        col = Mix(sky.horizon, sky.zenith, std::sqrt(y));
        // Clouds on a flat layer overhead, thinning towards the horizon.
        float k = sky.cloudScale * 3.0f / (y + 0.15f);
        float u = dir.x * k + sky.cloudOffset.x, v = dir.z * k + sky.cloudOffset.y;
        float n = ValueNoise(u, v) * 0.65f + ValueNoise(u * 2.3f + 17.0f, v * 2.3f + 5.0f) * 0.35f;
        float c = Math::SmoothStep(0.0f, 1.0f, (n - (1.0f - sky.cloudCover)) / 0.3f) * Math::SmoothStep(0.0f, 1.0f, y / 0.3f);
        col = glm::mix(col, Vec3(sky.cloud.r, sky.cloud.g, sky.cloud.b), c * 0.85f);
    } else {
        col = Mix(sky.horizon, sky.ground, std::min(-y * 4.0f, 1.0f));
    }
    float sun = std::max(Math::Dot(dir, -Math::Normalize(sunDirection)), 0.0f);
    col += Vec3(sunColor.r, sunColor.g, sunColor.b) * (std::pow(sun, 24.0f) * 0.35f + std::pow(sun, 4.0f) * 0.08f);
    return {std::min(col.x, 1.0f), std::min(col.y, 1.0f), std::min(col.z, 1.0f), 1.0f};
}

MeshData BuildSkyDome(const SkySettings& sky, const Vec3& sunDirection, const Color& sunColor, int az, int el) {
    MeshData d;
    az = std::max(8, az);
    el = std::max(4, el);
    // Elevation rings from straight down to the zenith, dense near the horizon where the
    // gradient and the clouds change fastest. The whole sphere: the dome is the last thing
    // drawn in a view and covers every pixel nothing else did, so the view need not clear
    // its colour first (a full-screen fill the software renderer would pay for every frame).
    std::vector<float> rings;
    rings.push_back(-Math::PI * 0.5f);
    rings.push_back(-0.35f);
    rings.push_back(-0.05f);
    for (int i = 0; i <= el; ++i) {
        float t = float(i) / el;
        rings.push_back(t * t * (Math::PI * 0.5f));
    }
    for (float e : rings)
        for (int a = 0; a <= az; ++a) {
            float phi = 2.0f * Math::PI * a / az;
            Vec3 dir(std::cos(e) * std::cos(phi), std::sin(e), std::cos(e) * std::sin(phi));
            d.positions.push_back(dir);
            d.normals.push_back(-dir);
            d.colors.push_back(SkyColor(sky, dir, sunDirection, sunColor));
        }
    d.submeshes.resize(1);
    const uint32_t row = uint32_t(az + 1);
    for (uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (uint32_t a = 0; a < uint32_t(az); ++a) {
            uint32_t i0 = r * row + a, i1 = i0 + 1, j0 = i0 + row, j1 = j0 + 1;
            d.submeshes[0].insert(d.submeshes[0].end(), {i0, j0, j1, i0, j1, i1});
        }
    return d;
}

}  // namespace vantor
