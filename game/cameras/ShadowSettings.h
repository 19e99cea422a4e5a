#pragma once
// The global shadow settings as one record, and the game's render quality presets.
#include <optional>
#include <string_view>

#include "engine/render/QualitySettings.h"

namespace vantor {

// Default is what a phone-class device (and a two-core software renderer) holds at 60
// frames per second; High adds back the static track's shadows for strong machines; Low
// also draws at a lower internal resolution.
enum class RenderQuality { Low, Default, High };
std::optional<RenderQuality> ParseRenderQuality(std::string_view name);
const char* RenderQualityName(RenderQuality q);

struct ShadowSettings {
    float distance = 120.0f;
    ShadowProjection projection = ShadowProjection::StableFit;
    int resolution = 1024;
    ShadowQuality quality = ShadowQuality::All;
    bool staticCasters = true;

    static ShadowSettings Get();
    static void Set(const ShadowSettings& s);
    static ShadowSettings ForQuality(RenderQuality q);
};

// Shadows and render scale of the preset, written to QualitySettings.
void ApplyRenderQuality(RenderQuality q);

}  // namespace vantor
