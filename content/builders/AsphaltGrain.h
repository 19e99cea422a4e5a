#pragma once
#include "engine/render/Texture.h"

namespace vantor {

// The road's grain baked into a small tiling image: a smooth octave (32 cells across) under a
// fine one (one random value per texel), half and half, in every channel. The road program
// reads it once a pixel instead of working out five hashes; it repeats every 128/90 of the
// road's texture units, so the fine octave lands at 90 cells a unit as before.
// One shared image; the same every run.
TexturePtr AsphaltGrainTexture();

}  // namespace vantor
