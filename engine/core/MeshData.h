#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

// Plain mesh contents shared by the mesh builders, the renderer and the physics mesh
// collider. Per-vertex arrays are either empty or as long as positions; uv[0] is the main
// UV channel, uv[1..3] the extra ones. Each submesh is a triangle list of vertex indices.
struct MeshData {
    std::vector<Vec3> positions, normals;
    std::array<std::vector<Vec2>, 4> uv;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> submeshes;
};

}  // namespace vantor
