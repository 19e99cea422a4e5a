#pragma once
// The surroundings as glossy surfaces mirror them. A probe holds one image of everything
// around a point in latitude-longitude form (x: the compass from +z turning towards +x,
// y: from straight down at the bottom row to straight up at the top). The renderer hands
// the image of the first active probe to every program as "uReflectionMap" (with
// "uReflectionOn" = 1); programs read it per vertex, where it costs almost nothing.
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace vantor {

class ReflectionProbe : public Component {
public:
    TexturePtr texture;  // the baked image
};

// The sky of these settings as a probe image: the gradient, the ground colour below the
// horizon and the sun's glow, without the clouds (a blur of them is what a mirror shows).
TexturePtr BakeSkyReflection(const SkySettings& sky, const Vec3& sunDirection, const Color& sunColor, int width = 64,
                             int height = 32);

// The image's texel coordinates (0..1) of a direction; the inverse of the layout above.
Vec2 ReflectionUV(const Vec3& direction);

}  // namespace vantor
