#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vantor {
namespace {
// Textures are also made off the main thread (the interface atlas is painted on one).
std::atomic<uint64_t> nextId{1};
// Never destroyed: textures and meshes held by statics are released during static
// teardown, after a list of its own would be gone.
std::vector<uint64_t>& ReleasedTextures() {
    static auto* r = new std::vector<uint64_t>();
    return *r;
}
// Never destroyed: textures and meshes held by statics are released during static
// teardown, after a list of its own would be gone.
std::vector<uint64_t>& ReleasedTargets() {
    static auto* r = new std::vector<uint64_t>();
    return *r;
}
// Rounds half away from zero, as lround does (a product under 256 plus a half is exact in
// double), without the library call: procedural images set every texel through here.
uint8_t ToByte(float v) {
    const float x = Math::Clamp01(v) * 255.0f;
    return x == x ? static_cast<uint8_t>(static_cast<int>(static_cast<double>(x) + 0.5)) : 0;
}

float Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / float(0xFFFFFF);
}
}  // namespace

Texture::Texture(int w, int h, uint8_t fill)
    : width(std::max(1, w)), height(std::max(1, h)), pixels(size_t(width) * height * 4, fill), id(nextId++), rowsInUse(height) {}
Texture::~Texture() { ReleasedTextures().push_back(id); }

void Texture::MarkChanged() {
    ++version;
    changedBegin = 0;
    changedEnd = height;
}

void Texture::MarkRowsChanged(int first, int count) {
    const int begin = std::clamp(first, 0, height), end = std::clamp(first + count, 0, height);
    ++version;
    if (begin >= end) return;
    if (changedBegin >= changedEnd) {
        changedBegin = begin;
        changedEnd = end;
    } else {
        changedBegin = std::min(changedBegin, begin);
        changedEnd = std::max(changedEnd, end);
    }
}

void Texture::SetRowsInUse(int rows) { rowsInUse = std::clamp(rows, 0, height); }

bool Texture::ChangedRowsSince(uint64_t uploaded, int& first, int& count) const {
    if (uploaded < changedSince) return false;
    first = changedBegin;
    count = std::max(0, changedEnd - changedBegin);
    return true;
}

void Texture::NoteUploaded() const {
    changedSince = version;
    changedBegin = changedEnd = 0;
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture>(size, size);
    int cell = std::max(1, size / std::max(1, cells));
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
    return t;
}

std::shared_ptr<Texture> Texture::Stripes(int size, int count, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture>(size, size);
    int w = std::max(1, size / std::max(1, count));
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) t->SetPixel(x, y, ((x / w) % 2) ? b : a);
    return t;
}

std::shared_ptr<Texture> Texture::Noise(int size, float frequency, const Color& a, const Color& b, uint32_t seed) {
    auto t = std::make_shared<Texture>(size, size);
    // Tiling value noise: the lattice wraps at the image edge so the texture repeats cleanly.
    int period = std::max(1, int(std::lround(frequency)));
    auto lattice = [&](int x, int y) { return Hash(((x % period) + period) % period, ((y % period) + period) % period, seed); };
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            float fx = float(x) / t->width * period, fy = float(y) / t->height * period;
            int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            float ux = fx - ix, uy = fy - iy;
            ux = ux * ux * (3 - 2 * ux);
            uy = uy * uy * (3 - 2 * uy);
            float v = Math::LerpUnclamped(Math::LerpUnclamped(lattice(ix, iy), lattice(ix + 1, iy), ux),
                                          Math::LerpUnclamped(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), ux), uy);
            t->SetPixel(x, y, Color::Lerp(a, b, v));
        }
    return t;
}

std::shared_ptr<Texture> Texture::Solid(const Color& c) {
    auto t = std::make_shared<Texture>(1, 1);
    t->SetPixel(0, 0, c);
    return t;
}

std::vector<uint64_t> Texture::TakeReleased() {
    std::vector<uint64_t> out;
    out.swap(ReleasedTextures());
    return out;
}

RenderTarget::RenderTarget(int w, int h, bool d) : width(std::max(1, w)), height(std::max(1, h)), depth(d), id(nextId++) {}
RenderTarget::~RenderTarget() { ReleasedTargets().push_back(id); }
std::vector<uint64_t> RenderTarget::TakeReleased() {
    std::vector<uint64_t> out;
    out.swap(ReleasedTargets());
    return out;
}

}  // namespace vantor
