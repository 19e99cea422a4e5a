#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

enum class TextureFilter { Nearest, Linear, Mipmapped };
enum class TextureWrap { Repeat, Clamp };

// RGBA8 image on the CPU side; the backend uploads it on first use or after a change.
class Texture {
public:
    Texture(int width, int height, uint8_t fill = 255);  // every byte of every texel set to fill
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    uint64_t Id() const { return id; }
    uint64_t Version() const { return version; }
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    // Direct RGBA writes for generated images; call MarkChanged when done, or
    // MarkRowsChanged when only those rows were written: an image already on the GPU then
    // has only those rows sent again (an atlas baking one more glyph sends a few rows, not
    // 16 MB).
    uint8_t* MutablePixels() { return pixels.data(); }
    void MarkChanged();
    void MarkRowsChanged(int first, int count);
    // Rows from this one up are never sampled (an atlas filled from the bottom): a first
    // upload sends only the rows below it and leaves the rest undefined on the GPU. Grows
    // as the image fills; every row under it that is written must be marked changed.
    // Mipmapped textures are always sent whole. The GPU may then hold fewer rows than the
    // image, which the interface's draws allow for: such an image is for those only.
    void SetRowsInUse(int rows);
    int RowsInUse() const { return rowsInUse; }
    // For the backend: the rows changed since the version it uploaded last (false when it
    // must send the whole image), and that it has sent the current version.
    bool ChangedRowsSince(uint64_t uploadedVersion, int& first, int& count) const;
    void NoteUploaded() const;

    TextureFilter filter = TextureFilter::Mipmapped;
    TextureWrap wrap = TextureWrap::Repeat;

    // Procedural patterns (the game ships no image files).
    static std::shared_ptr<Texture> Checker(int size, int cells, const Color& a, const Color& b);
    // Stripes across x; count stripes alternate a and b.
    static std::shared_ptr<Texture> Stripes(int size, int count, const Color& a, const Color& b);
    // Smooth value noise between a and b; the same seed gives the same image.
    static std::shared_ptr<Texture> Noise(int size, float frequency, const Color& a, const Color& b,
                                          uint32_t seed = 1);
    static std::shared_ptr<Texture> Solid(const Color& c);

    static std::vector<uint64_t> TakeReleased();

private:
    int width, height;
    std::vector<uint8_t> pixels;
    uint64_t id;
    uint64_t version = 1;
    int rowsInUse = 0;  // set to the height by the constructor
    // Rows changed after version changedSince (the last one a backend sent).
    mutable uint64_t changedSince = 1;
    mutable int changedBegin = 0, changedEnd = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

// Off-screen image with colour and depth; cameras render into it and image passes read it.
class RenderTarget {
public:
    RenderTarget(int width, int height, bool withDepth = true);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    int Width() const { return width; }
    int Height() const { return height; }
    bool HasDepth() const { return depth; }
    uint64_t Id() const { return id; }
    static std::vector<uint64_t> TakeReleased();

private:
    int width, height;
    bool depth;
    uint64_t id;
};

using RenderTargetPtr = std::shared_ptr<RenderTarget>;

// What a capture camera drew, read by a material: its colour or its depth image (depth
// reads as 0..1 in the red channel, 1 where nothing was drawn).
struct TargetTexture {
    RenderTargetPtr target;
    bool depth = false;
    bool operator==(const TargetTexture&) const = default;
};

}  // namespace vantor
