#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

// Plain mesh arrays shared by the renderer, the physics and the track builders.
// Each submesh is a triangle list of indices into the vertex arrays.
struct MeshData {
    std::vector<Vec3> positions, normals;
    std::array<std::vector<Vec2>, 4> uv;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> submeshes;
};

}  // namespace vantor
