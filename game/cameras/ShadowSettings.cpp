#include "game/cameras/ShadowSettings.h"

#include "game/cameras/CameraDepthCapture.h"

namespace vantor {

std::optional<RenderQuality> ParseRenderQuality(std::string_view name) {
    if (name == "low") return RenderQuality::Low;
    if (name == "default") return RenderQuality::Default;
    if (name == "high") return RenderQuality::High;
    return std::nullopt;
}

const char* RenderQualityName(RenderQuality q) {
    switch (q) {
        case RenderQuality::Low: return "low";
        case RenderQuality::Default: return "default";
        case RenderQuality::High: return "high";
    }
    return "default";
}

ShadowSettings ShadowSettings::Get() {
    ShadowSettings s;
    s.distance = QualitySettings::shadowDistance;
    s.projection = QualitySettings::shadowProjection;
    s.resolution = QualitySettings::shadowResolution;
    s.quality = QualitySettings::shadows;
    s.staticCasters = QualitySettings::shadowStaticCasters;
    return s;
}

void ShadowSettings::Set(const ShadowSettings& s) {
    QualitySettings::shadowDistance = s.distance;
    QualitySettings::shadowProjection = s.projection;
    QualitySettings::shadowResolution = s.resolution;
    QualitySettings::shadows = s.quality;
    QualitySettings::shadowStaticCasters = s.staticCasters;
}

ShadowSettings ShadowSettings::ForQuality(RenderQuality q) {
    ShadowSettings s;
    switch (q) {
        case RenderQuality::High:
            // The whole near track casts: 12 cm texels over 120 m.
            s.distance = 120.0f;
            s.resolution = 1024;
            s.quality = ShadowQuality::All;
            s.staticCasters = true;
            break;
        case RenderQuality::Default:
        case RenderQuality::Low:
            // No shadow map: the cars lay a soft patch under themselves (CarBlobShadow).
            // A map pass is a frame of its own on small devices, and the main pass must
            // wait for it before it can read it. Were one switched back on, only moving
            // things would cast, into a small map over the near view.
            s.distance = 40.0f;
            s.resolution = 512;
            s.quality = ShadowQuality::Disable;
            s.staticCasters = false;
            break;
    }
    return s;
}

void ApplyRenderQuality(RenderQuality q) {
    ShadowSettings::Set(ShadowSettings::ForQuality(q));
    // The default draws straight into the window at its own size. A software renderer pays
    // for the pass that scales a smaller picture up about as much as for drawing those
    // pixels itself (measured: four fifths across plus the upscale was slower than full
    // size), so only the low setting draws smaller: two thirds across, under half the
    // pixels, scaled up with filtering.
    QualitySettings::renderScale = q == RenderQuality::Low ? 0.67f : 1.0f;
    // The sea's shore foam: the whole capture (floating cars too) at a quarter of the screen
    // or half on strong machines; on low only the standing things, from a fixed list, at an
    // eighth.
    WaterDepthSettings::captureDownSample = q == RenderQuality::High ? 2 : (q == RenderQuality::Default ? 4 : 0);
    WaterDepthSettings::bufferDownSample = q == RenderQuality::Low ? 8 : 0;
}

}  // namespace vantor
