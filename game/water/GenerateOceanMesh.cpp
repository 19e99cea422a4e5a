#include "game/water/GenerateOceanMesh.h"

#include <algorithm>
#include <cmath>

namespace vantor {

bool GenerateOceanMesh::Generate(MeshData& out) const {
    if (rings.empty() || startSegment <= 2) return false;
    MeshData m;
    m.submeshes.resize(1);
    auto& idx = m.submeshes[0];
    auto add = [&](const Vec3& p) {
        m.positions.push_back(p);
        m.normals.push_back(Vec3(0, 1, 0));
        m.uv[0].push_back(Vec2(p.x * uvScale, p.z * uvScale));
        m.colors.push_back(Color::White());
    };
    add(Vec3(0.0f));
    const float twoPi = 6.28318530718f;
    uint32_t prevStart = 0;
    int prevCount = 0;
    int count = startSegment;
    for (size_t k = 0; k < rings.size(); ++k) {
        if (k > 0 && rings[k].doubleVertices) count *= 2;
        const uint32_t start = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j < count; ++j) {
            const float a = twoPi * static_cast<float>(j) / static_cast<float>(count);
            add(Vec3(std::cos(a) * rings[k].radius, 0.0f, std::sin(a) * rings[k].radius));
        }
        auto ring = [&](uint32_t s, int n, int j) { return s + static_cast<uint32_t>(((j % n) + n) % n); };
        if (k == 0) {
            // Angles grow from +x towards +z, which seen from above (y up, left-handed)
            // is clockwise: centre, next, current.
            for (int j = 0; j < count; ++j) idx.insert(idx.end(), {0u, ring(start, count, j + 1), ring(start, count, j)});
        } else if (count == prevCount) {
            for (int j = 0; j < count; ++j) {
                uint32_t i0 = ring(prevStart, prevCount, j), i1 = ring(prevStart, prevCount, j + 1);
                uint32_t o0 = ring(start, count, j), o1 = ring(start, count, j + 1);
                idx.insert(idx.end(), {i0, i1, o1, i0, o1, o0});
            }
        } else {
            // Each inner edge faces three outer vertices 2j, 2j+1, 2j+2.
            for (int j = 0; j < prevCount; ++j) {
                uint32_t i0 = ring(prevStart, prevCount, j), i1 = ring(prevStart, prevCount, j + 1);
                uint32_t o0 = ring(start, count, 2 * j), o1 = ring(start, count, 2 * j + 1), o2 = ring(start, count, 2 * j + 2);
                idx.insert(idx.end(), {i0, o1, o0, i0, i1, o1, i1, o2, o1});
            }
        }
        prevStart = start;
        prevCount = count;
    }
    out = std::move(m);
    return true;
}

GenerateOceanMesh GenerateOceanMesh::Standard(float radius) {
    GenerateOceanMesh g;
    g.startSegment = 6;
    // Doubling out to 48 vertices around within 6 m, then 3 m steps near the camera
    // (where the swells are seen), growing by 40 % each ring past 30 m out to the
    // horizon: about 2000 triangles for the whole sea.
    float r = 0.75f;
    for (int i = 0; i < 4; ++i, r *= 2.0f) g.rings.push_back({r, i > 0});
    float step = 3.0f;
    r = g.rings.back().radius;
    while (r < radius) {
        r = std::min(radius, r + step);
        g.rings.push_back({r, false});
        if (r > 30.0f) step *= 1.4f;
    }
    return g;
}

}  // namespace vantor
