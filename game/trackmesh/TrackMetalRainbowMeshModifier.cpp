#include "game/trackmesh/TrackMetalRainbowMeshModifier.h"

namespace vantor {

void TrackMetalRainbowMeshModifier::ModifyMesh(SplineMesh& generator) {
    MeshData& mesh = generator.mesh;
    if (mesh.positions.empty() || generator.channels.empty() || colors.empty()) return;
    const size_t v = generator.channels[0].VerticesPerSegment();
    if (v == 0) return;
    const size_t segments = mesh.positions.size() / v;
    const int count = static_cast<int>(colors.size());
    std::vector<Color> out(mesh.positions.size(), Color::Clear());
    for (size_t s = 0; s < segments; ++s) {
        // Non-negative wrap so a negative start index still picks a palette entry.
        int idx = (startColorIndex + static_cast<int>(s % static_cast<size_t>(count))) % count;
        if (idx < 0) idx += count;
        for (size_t k = 0; k < v; ++k) out[s * v + k] = colors[static_cast<size_t>(idx)];
    }
    mesh.colors = std::move(out);
}

void TrackMetalRainbowMeshModifier::ApplyResolution() {
    SplineMesh* gen = meshGenerator.Get();
    if (!gen || gen->channels.empty()) return;
    gen->channels[0].count = resolution;
    gen->Rebuild();
}

}  // namespace vantor
