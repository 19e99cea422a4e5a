#pragma once
// Process-wide render settings, read by the renderer every frame: how the sun's shadow is
// made and at what internal resolution cameras draw. Scenes may change them and put them
// back (the home scene does, with its own shadows).

namespace vantor {

enum class ShadowQuality { Disable, HardOnly, All };  // All: filtered (soft) edges
enum class ShadowProjection { CloseFit, StableFit };  // StableFit: snapped to whole texels

struct QualitySettings {
    static ShadowQuality shadows;
    static ShadowProjection shadowProjection;
    static int shadowResolution;  // texels on a side of the shadow map
    static float shadowDistance;  // metres of the view the map covers
    // Off: only moving renderers (not marked static) cast, so a small map is enough.
    static bool shadowStaticCasters;
    // Cameras that draw to the screen draw at this fraction of its size and are scaled up
    // (1 = full size).
    static float renderScale;
    // Back to the values of a fresh process (tests).
    static void Reset();
};

}  // namespace vantor
