#pragma once
// The sea's mesh: a fan around the centre and rings out from it, each ring optionally with
// twice the vertices of the one inside, so the mesh is fine under the camera and coarse at
// the horizon.
#include <vector>

#include "engine/core/MeshData.h"

namespace vantor {

struct GenerateOceanMesh {
    struct Ring {
        float radius = 1.0f;
        bool doubleVertices = true;
    };
    int startSegment = 4;
    float uvScale = 0.0125f;
    std::vector<Ring> rings;

    // False (out untouched) without a ring or with startSegment < 3.
    bool Generate(MeshData& out) const;
    // The rings the game's sea uses: doubling to 128 around within 20 m, then rings
    // growing outwards to radius.
    static GenerateOceanMesh Standard(float radius);
};

}  // namespace vantor
