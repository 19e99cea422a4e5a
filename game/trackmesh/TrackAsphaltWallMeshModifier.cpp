/*
 * Reshapes a swept wall mesh after it is built, then derives two end caps from it. The order
 * matters: wall bottoms are dropped first, then heights go into u, and the caps copy the finished
 * positions. Vertices are addressed by their place in a 36-vertex cross-section, so the tables
 * here hold only for a sample mesh with that layout.
 */
#include "game/trackmesh/TrackAsphaltWallMeshModifier.h"

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/MeshOps.h"

namespace vantor {
namespace {
// Where each even vertex of a wall cross-section gets dropped: the bottom vertex takes the
// x and z of the top vertex above it. Returns false for rows the table leaves alone.
bool WallDrop(int i, int r, int& dst, int& src) {
    // Over the even rows 0 to 34, every vertex of the section is either a source or a target,
    // never both, so the order of the drops does not matter. Row 18, for example, drops vertex 21
    // below vertex 18.
    if (r == 0) { dst = i; src = i + 3; }
    else if (r == 2) { dst = i - 1; src = i; }
    else if (r >= 4 && r <= 14) { dst = i + 1; src = i; }
    else if (r == 16) { dst = i; src = i + 1; }
    else if (r == 18) { dst = i + 3; src = i; }
    else if (r == 20) { dst = i; src = i - 1; }
    else if (r >= 22 && r <= 32) { dst = i; src = i + 1; }
    else if (r == 34) { dst = i + 1; src = i; }
    else return false;
    return true;
}
}  // namespace

void TrackAsphaltWallMeshModifier::ModifyMesh(SplineMesh& meshGenerator) {
    MeshData& mesh = meshGenerator.mesh;
    const int n = static_cast<int>(mesh.positions.size());
    if (modifyWallMeshVertex) {
        for (int i = 0; i < n; i += 2) {
            int dst = 0, src = 0;
            if (!WallDrop(i, i % sampleMeshVertexCount, dst, src)) continue;
            // Offsets reach up to three vertices ahead, which can pass the end of an incomplete
            // last section.
            if (dst < 0 || dst >= n || src < 0 || src >= n) continue;
            const Vec3 s = mesh.positions[static_cast<size_t>(src)];
            mesh.positions[static_cast<size_t>(dst)] = Vec3(s.x, height, s.z);
        }
    }
    auto& uv = mesh.uv[0];
    uv.resize(mesh.positions.size(), Vec2(0.0f));
    // Dropped bottoms get u = 0; with height -160 and scale 0.01, a top at y = 0 gets 1.6.
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        uv[i].x = normalHeightMapScale * (mesh.positions[i].y - height);

    // A partial cross-section has no caps to close.
    if (n < sampleMeshVertexCount) return;
    const int first[4] = {34, 35, 16, 17};
    // With whole sections these are rows 2, 1, 20 and 19 of the last one: top, bottom, bottom,
    // top, as in the first cap.
    const int last[4] = {n - 34, n - 35, n - 16, n - 17};
    BuildCap(fillFirstMesh, mesh, first);
    BuildCap(fillLastMesh, mesh, last);
    ShowCap(fillFirstMeshFilter.Get(), fillFirstMesh);
    ShowCap(fillLastMeshFilter.Get(), fillLastMesh);
}

void TrackAsphaltWallMeshModifier::ShowCap(SceneObject* node, const std::shared_ptr<MeshData>& cap) {
    if (!node || !cap) return;
    if (auto* r = node->GetComponent<MeshRenderer>()) {
        if (!r->mesh) r->mesh = std::make_shared<Mesh>();
        r->mesh->SetData(*cap);
    }
    if (auto* col = node->GetComponent<MeshCollider>()) col->SetMesh(std::shared_ptr<const MeshData>(cap));
}

void TrackAsphaltWallMeshModifier::BuildCap(std::shared_ptr<MeshData>& cap, const MeshData& mesh,
                                            const int (&indices)[4]) const {
    if (!cap) cap = std::make_shared<MeshData>();
    else MeshOps::Clear(*cap);
    static constexpr Vec2 kCapUv[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        Vec3 p = mesh.positions[static_cast<size_t>(indices[k])];
        cap->positions.push_back(p);
        // Only the horizontal coordinate comes from the table; v is the height above the wall
        // bottom in mesh units.
        cap->uv[0].push_back(Vec2(kCapUv[k].x, p.y - height));
    }
    cap->submeshes = {{0, 1, 2, 2, 3, 0}};
    MeshOps::RecalculateNormals(*cap);
}

}  // namespace vantor
