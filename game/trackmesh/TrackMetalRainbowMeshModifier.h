#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"
#include "game/trackmesh/MeshGeneratorOverrider.h"

namespace vantor {

// Colours a metal piece segment by segment from a palette (the rainbow stripes). The
// piece's generator must keep its colour channel (clearColors off).
class TrackMetalRainbowMeshModifier : public MeshGeneratorOverrider {
public:
    // The surface's sweep; found on surfaceRenderer's object when left empty.
    Ref<SplineMesh> meshGenerator;
    Ref<MeshRenderer> surfaceRenderer;
    int startColorIndex = 0;
    std::vector<Color> colors;
    TexturePtr normalMap;
    Vec2 bumpTiling{1.0f, 1.0f};
    float normalStrength = -1.0f;
    float shininess = 0.12f;
    float albedoStrength = 0.125f;
    int resolution = 4;

    void ModifyMesh(SplineMesh& generator) override;
    void OnStart() override { UpdateMaterialProperty(); }
    // Authoring edit: material values, then `resolution` segments on the sample channel
    // and a rebuild (which runs ModifyMesh).
    void OnValidate();
    void UpdateMaterialProperty();
    void Clear();
    void ApplyResolution();
    SplineMesh* Generator();
};

}  // namespace vantor
