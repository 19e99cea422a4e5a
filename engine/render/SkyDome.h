#pragma once
#include "engine/core/MeshData.h"
#include "engine/render/RenderBackend.h"

namespace vantor {

// The procedural sky as a dome of unit directions with colours per vertex: the blue
// gradient, soft clouds from tiling value noise and the glow around the sun. Colour per
// vertex keeps the sky nearly free to draw, which counts on software renderers.
MeshData BuildSkyDome(const SkySettings& sky, const Vec3& sunDirection, const Color& sunColor, int azimuthSteps = 64,
                      int elevationSteps = 18);

// The colour the dome gives a direction (the same formula, for tests and tools).
Color SkyColor(const SkySettings& sky, const Vec3& direction, const Vec3& sunDirection, const Color& sunColor);

}  // namespace vantor
