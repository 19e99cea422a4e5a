#pragma once
// The cross-section meshes our track pieces are swept from. Each spans z 0..1 (the sweep
// stretches that over one segment) with enough rows along z to bend smoothly; x runs
// -1..1 so a piece's channel scale sets its width.
#include <memory>

#include "engine/core/MeshData.h"

namespace vantor::TrackSampleMeshes {

using SamplePtr = std::shared_ptr<const MeshData>;

// Side skirts of a walled asphalt piece: 36 vertices in the layout the wall modifier's
// drop table expects (left face 0..17, right face 18..35, nine rows each).
SamplePtr Wall();
// Flat road top, x -1..1 at y 0, u across.
SamplePtr Surface();
// Low kerb block (2 wide, 0.25 high) for road edges.
SamplePtr Kerb();
// Barrier block (2 wide, 1.2 high) for walled roads.
SamplePtr Barrier();
// Slab under an open road: sides and bottom, 0.8 deep.
SamplePtr Underside();
// Tube shells around an axis at y 1 (radius 1): lower half and upper half, facing the
// axis. u runs round the shell.
SamplePtr TubeShellLower();
SamplePtr TubeShellUpper();
// Striped sleeve just outside the shells, facing out.
SamplePtr TubeRing();
// Metal plate with raised lips.
SamplePtr MetalPlate();
// Half-pipe gutter (the lower tube shell with an outer skin).
SamplePtr Gutter();
// Round side bar (dot track rails).
SamplePtr Rail();
// Unit box x -0.5..0.5, y 0..1, z -0.5..0.5 (spokes, crowd props, pillars).
SamplePtr Bar();

// The thinner cross-section a far copy of a piece uses in place of `sample` (fewer rows,
// fewer steps round), or null when the piece keeps its own.
SamplePtr Far(const SamplePtr& sample);
// The thinner cross-section a piece is drawn from near the camera in place of `sample`,
// with `rows` rows along (4 or 2 of the sample's 8; a plain metal deck; a walled road's
// skirts on the full wall's vertices), or null when there is
// none. Every vertex is one of the sample's, so a floor the wheels roll on is drawn on its
// collider's vertices.
SamplePtr Near(const SamplePtr& sample, int rows);
// How far (m) a mesh swept segment by segment from `sample` strays off its surface (along
// its normals), at the rows a copy with `rows` rows drops, from the straight lines between
// the rows it keeps: what a piece drawn from that copy would lie off its collider. With
// anyDirection, the stray along the surface counts too: an edge that must meet another
// piece's (a walled road's skirt under its barrier) may not sag along its own face either.
// Infinite when the mesh is not laid out so.
float RowGap(const MeshData& built, const MeshData& sample, int rows, bool anyDirection = false);

}  // namespace vantor::TrackSampleMeshes
