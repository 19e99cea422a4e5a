/*
 * Rebuilds mesh from copies of a bar mesh standing round a half circle and facing outward. Without
 * a bar mesh, or with no segments, the result is a mesh with one empty submesh.
 */
#include "game/trackmesh/CrowdPP.h"

#include <cmath>

#include "engine/spline/MeshOps.h"

namespace vantor {

void CrowdPP::OnValidate() {
    auto out = std::make_shared<MeshData>();
    out->submeshes.resize(1);
    if (sampleBarMesh && segment > 0) {
        MeshData first = *sampleBarMesh;
        // Only the first submesh is used, to match the single one in the output.
        if (first.submeshes.size() > 1) first.submeshes.resize(1);
        for (int k = 0; k < segment; ++k) {
            // Twelve segments stand 15 degrees apart, from 0 to 165; the half circle's far end at
            // 180 stays free.
            const float a = static_cast<float>(k) / static_cast<float>(segment) * Math::PI;
            const Vec3 d(std::cos(a), 0.0f, std::sin(a));
            // Half the length is added to the radius: length 2 and radius 10 put the bar's origin
            // at 11.
            Vec3 pos = d * (length * 0.5f + radius);
            pos.y = -height;
            MeshOps::Append(*out, first, Math::TRS(pos, Math::LookRotation(d, Vector3::up), Vec3(width, height, length)), true);
        }
    }
    mesh = std::move(out);
}

}  // namespace vantor
