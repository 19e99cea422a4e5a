#pragma once
// Small edits on MeshData shared by the sweep generator and the game's mesh builders.
#include <cstddef>

#include "engine/core/Bounds.h"
#include "engine/core/MeshData.h"

namespace vantor::MeshOps {

// Smooth vertex normals from the triangles; a triangle (a, b, c) faces along
// cross(b - a, c - a).
void RecalculateNormals(MeshData& mesh);
// Box around the positions; a zero box at the origin for an empty mesh.
Bounds CalculateBounds(const MeshData& mesh);
size_t TriangleCount(const MeshData& mesh);
// Appends src, transformed by m (normals by its rotation part), onto dst. With
// mergeSubmeshes every source submesh goes into dst's submesh `targetSubmesh`; otherwise
// the source submeshes are added after dst's own. Per-vertex channels present in only one
// of the two are filled with defaults so the arrays stay aligned.
void Append(MeshData& dst, const MeshData& src, const Mat4& m, bool mergeSubmeshes, size_t targetSubmesh = 0);
void Clear(MeshData& mesh);

}  // namespace vantor::MeshOps
