#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "game/trackmesh/MeshGeneratorOverrider.h"

namespace vantor {

// Colours a metal piece segment by segment from a palette (the rainbow stripes). The
// piece's generator must keep its colour channel (clearColors off).
class TrackMetalRainbowMeshModifier : public MeshGeneratorOverrider {
public:
    Ref<SplineMesh> meshGenerator;
    int startColorIndex = 0;
    std::vector<Color> colors;
    int resolution = 4;

    void ModifyMesh(SplineMesh& generator) override;
    // Authoring edit: the sample channel gets `resolution` segments and the piece is
    // rebuilt (which runs ModifyMesh).
    void ApplyResolution();
};

}  // namespace vantor
