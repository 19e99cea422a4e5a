/*
 * Paints a swept mesh in palette stripes and sets the surface's material values. An authoring edit
 * writes the material first, then changes the segment count and rebuilds the sweep, which calls
 * back into ModifyMesh to colour the new vertices. Starting up only writes the material.
 */
#include "game/trackmesh/TrackMetalRainbowMeshModifier.h"

#include "game/trackmesh/PropertyBlockWrite.h"

namespace vantor {

void TrackMetalRainbowMeshModifier::ModifyMesh(SplineMesh& generator) {
    MeshData& mesh = generator.mesh;
    if (mesh.positions.empty() || generator.channels.empty() || colors.empty()) return;
    const size_t v = generator.channels[0].VerticesPerSegment();
    if (v == 0) return;
    // Relies on vertices being stored segment after segment, v at a time; a remainder that fills
    // no whole segment stays clear.
    const size_t segments = mesh.positions.size() / v;
    const int count = static_cast<int>(colors.size());
    std::vector<Color> out(mesh.positions.size(), Color::Clear());
    for (size_t s = 0; s < segments; ++s) {
        // Non-negative wrap so a negative start index still picks a palette entry.
        int idx = (startColorIndex + static_cast<int>(s % static_cast<size_t>(count))) % count;
        // The remainder keeps the sign of a negative start: with start -1 and three colours,
        // segment 0 gives -1 and becomes 2, and segment 1 gives 0.
        if (idx < 0) idx += count;
        for (size_t k = 0; k < v; ++k) out[s * v + k] = colors[static_cast<size_t>(idx)];
    }
    mesh.colors = std::move(out);
}

SplineMesh* TrackMetalRainbowMeshModifier::Generator() {
    // The sweep found here is kept, so later calls skip the search.
    if (!meshGenerator && surfaceRenderer) meshGenerator = surfaceRenderer->GetComponent<SplineMesh>();
    return meshGenerator.Get();
}

void TrackMetalRainbowMeshModifier::UpdateMaterialProperty() {
    PropertyBlockWrite::Write(surfaceRenderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        if (normalMap) b.SetTexture("_NormalMap", normalMap);
        b.SetFloat("_NormalStrenth", normalStrength);
        b.SetFloat("_Shininess", shininess);
        b.SetFloat("_AlbedoStrength", albedoStrength);
        b.SetVector("_MainTex_ST", PropertyBlockWrite::Tiling(bumpTiling));
    });
}

void TrackMetalRainbowMeshModifier::Clear() { PropertyBlockWrite::Clear(surfaceRenderer.Get()); }

void TrackMetalRainbowMeshModifier::OnValidate() {
    UpdateMaterialProperty();
    ApplyResolution();
}

void TrackMetalRainbowMeshModifier::ApplyResolution() {
    SplineMesh* gen = Generator();
    if (!gen || gen->channels.empty()) return;
    gen->channels[0].count = resolution;
    gen->Rebuild();
}

}  // namespace vantor
