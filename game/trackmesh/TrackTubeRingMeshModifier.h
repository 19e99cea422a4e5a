#pragma once
#include "engine/math/Math.h"
#include "game/trackmesh/MeshGeneratorOverrider.h"

namespace vantor {

enum class UVDirection { AB = 0, A = 1, B = 2, BA = 3 };

// Striped tube: each ring segment shows the stripe texture forward, reversed or one half
// of it, so neighbouring rings alternate without a seam. Its node has three children with
// sweeps: 0 and 2 the shells, 1 the rings.
class TrackTubeRingMeshModifier : public MeshGeneratorOverrider {
public:
    UVDirection startUvDirection = UVDirection::A;
    UVDirection endUvDirection = UVDirection::B;
    int pad = 1;
    Color colorA = Color::White(), colorB = Color::White();
    Vec2 surfaceNormalTiling{1.0f, 1.0f};
    float maskTiling = 10.0f;
    int count = 5;
    int ringCount = 5;

    void ModifyMesh(SplineMesh& generator) override;
    void OnStart() override { UpdateMaterialProperty(); }
    // Authoring edit: material values, then the channel settings and a rebuild.
    void OnValidate() {
        UpdateMaterialProperty();
        ApplyChannelSettings();
    }
    // Shell 0 gets the stripe colours and its normal tiling; the rings and shell 2 the
    // colours.
    void UpdateMaterialProperty();

    struct Band {
        UVDirection direction;
        float offset, scale;
    };
    // The band each segment of an S-segment tube uses (exposed for the stripe tests and
    // the level preview).
    std::vector<Band> SegmentBands(int segments) const;
    static Band TableBand(UVDirection d);
    // Authoring edit: segment counts and tilings on the three children, then a rebuild.
    void ApplyChannelSettings();
};

}  // namespace vantor
