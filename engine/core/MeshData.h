#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/math/Math.h"

namespace vantor {

// Plain mesh arrays shared by rendering and physics (triangle-mesh colliders). Triangles are
// listed clockwise seen from their front, as the left-handed frame expects.
struct MeshData {
    std::vector<Vec3> positions, normals;
    std::array<std::vector<Vec2>, 4> uv;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> submeshes;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const;
    // Area-weighted vertex normals from the triangles (front = clockwise).
    void RecalculateNormals();
    Bounds RecalculateBounds() const;
    // Appends other, moved by m, as new vertices; its submeshes are merged into the
    // submesh of the same index. Missing optional arrays are padded (white, zero UV).
    void Append(const MeshData& other, const Mat4& m = Mat4(1.0f));
    void Clear();
};

}  // namespace vantor
