#pragma once
// Shared skid-mark builder: a ring of strip segments that the renderer draws as quads along
// each strip, fading by intensity. Here it is plain data; drawing belongs to the renderer.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

struct VelkSkidSegment {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float intensity = 0.0f;
    float width = 0.0f;
    int previous = -1;   // index of the segment this one continues, -1 at a strip's start
    uint32_t serial = 0; // grows with every segment; lets the renderer see what changed
};

class VelkSkidmarks {
public:
    explicit VelkSkidmarks(int capacity = 2048);
    // Adds one segment continuing the strip that ends at lastIndex (-1 starts a new strip)
    // and returns the new segment's index. Old segments are overwritten once the ring is full;
    // a continuation of an overwritten segment starts a new strip.
    int AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, float width, int lastIndex);
    const std::vector<VelkSkidSegment>& Segments() const { return segments; }
    int Count() const { return count; }
    int Capacity() const { return static_cast<int>(segments.size()); }
    uint32_t Serial() const { return serial; }
    void Clear();

private:
    std::vector<VelkSkidSegment> segments;
    int next = 0;
    int count = 0;
    uint32_t serial = 0;
};

}  // namespace vantor
