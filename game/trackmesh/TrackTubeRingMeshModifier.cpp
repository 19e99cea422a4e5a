/*
 * Remaps the V coordinates of a tube mesh ring by ring so that the rings show different parts of a
 * stripe texture, and pushes counts, tilings and colours to three child nodes. SegmentBands picks
 * an offset and scale for each segment, and ModifyMesh applies them to the mesh that the generator
 * has built. ApplyChannelSettings and UpdateMaterialProperty work on the children by index, so the
 * child order matters.
 */
#include "game/trackmesh/TrackTubeRingMeshModifier.h"

#include <algorithm>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"
#include "game/trackmesh/PropertyBlockWrite.h"

namespace vantor {

// A band maps V as offset + scale * V. BA has a negative scale, so V = 0.25 becomes 0.75; B
// squeezes 0..1 into 0.5..0.99.
TrackTubeRingMeshModifier::Band TrackTubeRingMeshModifier::TableBand(UVDirection d) {
    switch (d) {
        case UVDirection::AB: return {d, 0.0f, 1.0f};
        case UVDirection::A: return {d, 0.0f, 0.49f};
        case UVDirection::B: return {d, 0.5f, 0.49f};
        case UVDirection::BA: return {d, 1.0f, -1.0f};
    }
    return {UVDirection::AB, 0.0f, 1.0f};
}

// Walks the segments with the last direction as state, since each middle choice depends on the one
// before. With the defaults (start A, end B, pad 1) five segments give A, AB, BA, AB, B. With pad
// 2 the middle runs A, AB, B, BA, A, AB.
std::vector<TrackTubeRingMeshModifier::Band> TrackTubeRingMeshModifier::SegmentBands(int segments) const {
    std::vector<Band> out;
    // A pad of zero or less would break the modulo below, so the period is at least 1.
    const int period = std::max(1, pad);
    UVDirection d = startUvDirection;
    for (int s = 0; s < segments; ++s) {
        // The first segment is tested before the last, so a tube of one segment takes the start
        // direction.
        if (s == 0) {
            d = startUvDirection;
            out.push_back(TableBand(d));
        } else if (s == segments - 1) {
            d = endUvDirection;
            out.push_back(TableBand(d));
        } else {
            const int m = s % period;
            if (m == 1 && d == UVDirection::AB) {
                d = UVDirection::B;
                out.push_back({d, 0.5f, 0.49f});
            } else if (m == 1 && d == UVDirection::BA) {
                d = UVDirection::A;
                out.push_back({d, 0.0f, 0.49f});
            } else if (m == 0 && (d == UVDirection::AB || d == UVDirection::B)) {
                d = UVDirection::BA;
                out.push_back({d, 1.0f, -1.0f});
            } else if (m == 0 && (d == UVDirection::A || d == UVDirection::BA)) {
                d = UVDirection::AB;
                out.push_back({d, 0.0f, 1.0f});
            } else {
                out.push_back(TableBand(d));
            }
        }
    }
    return out;
}

void TrackTubeRingMeshModifier::ModifyMesh(SplineMesh& generator) {
    MeshData& mesh = generator.mesh;
    if (generator.channels.empty()) return;
    const size_t v = generator.channels[0].VerticesPerSegment();
    // The loop indexes UVs by position count, so both arrays must match in size; a zero ring size
    // would divide by zero.
    if (v == 0 || mesh.uv[0].size() != mesh.positions.size()) return;
    const size_t segments = mesh.positions.size() / v;
    const auto bands = SegmentBands(static_cast<int>(segments));
    for (size_t s = 0; s < segments; ++s)
        for (size_t k = 0; k < v; ++k) {
            Vec2& uv = mesh.uv[0][s * v + k];
            // The remap is done in place and needs freshly generated V values; a second pass over
            // the same mesh would compound the bands.
            uv.y = bands[s].offset + bands[s].scale * uv.y;
        }
}

void TrackTubeRingMeshModifier::ApplyChannelSettings() {
    SplineMesh* gens[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; c < 3; ++c)
        if (Transform* t = GetTransform().GetChild(c)) gens[c] = t->Owner().GetComponent<SplineMesh>();
    for (int c : {0, 2})
        if (gens[c] && !gens[c]->channels.empty()) {
            gens[c]->channels[0].count = count;
            gens[c]->channels[0].SetLargeScaleVTiling(maskTiling);
        }
    if (gens[1] && !gens[1]->channels.empty()) gens[1]->channels[0].count = ringCount;
    // Rebuilding comes last so that the sweeps see the new counts and tilings. Children that are
    // missing or have no sweep stay null and are skipped.
    for (SplineMesh* g : gens)
        if (g) g->Rebuild();
}

}  // namespace vantor

namespace vantor {

void TrackTubeRingMeshModifier::UpdateMaterialProperty() {
    for (int c = 0; c < 3; ++c) {
        Transform* t = GetTransform().GetChild(c);
        MeshRenderer* r = t ? t->Owner().GetComponent<MeshRenderer>() : nullptr;
        PropertyBlockWrite::Write(r, -1, [&](MaterialPropertyBlock& b) {
            b.SetColor("_ColorA", colorA);
            b.SetColor("_ColorB", colorB);
            if (c == 0) b.SetVector("_MainTex_ST", PropertyBlockWrite::Tiling(surfaceNormalTiling));
        });
    }
}

}  // namespace vantor
