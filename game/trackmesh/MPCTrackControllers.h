#pragma once
// Per-piece material values of the track kinds. Each writes its values at start and on
// every authoring edit; several also set their pieces' sweep settings on an edit.
#include "engine/render/MeshRenderer.h"
#include "engine/spline/SplineMesh.h"
#include "game/trackmesh/MaterialPropertyControl.h"

namespace vantor {

class MPCDotTrack : public TrackMaterialController {
public:
    Ref<MeshRenderer> surfaceRenderer, barRenderer1, barRenderer2;
    Color wallColorA = Color::White(), wallColorB = Color::White();
    Vec2 surfaceMaskTiling{1, 1}, bumpTiling{1, 1}, barMaskTiling{1, 1};
    int count = 12;

    void OnValidate() override;
    void UpdateMaterialProperty() override;
    void Clear() override;
};

class MPCGutterTrack : public TrackMaterialController {
public:
    Ref<MeshRenderer> surfaceRenderer;
    TexturePtr maskTexture;
    Color colorA = Color::White(), colorB = Color::White();
    float maskTiling = 1.0f;
    Vec2 bumpTiling{1, 1};
    float normalStrength = -1.0f, shininess = 0.12f, albedoStrength = 0.125f;

    void UpdateMaterialProperty() override;
    void Clear() override;
    // "_MaskTex_ST": the mask repeats maskTiling times over the piece although the UVs
    // already repeat bumpTiling.y times.
    Vec4 MaskTiling() const;
};

class MPCMetalTrack : public TrackMaterialController {
public:
    Ref<MeshRenderer> surfaceRenderer;
    TexturePtr maskTexture;
    Color colorA = Color::White(), colorB = Color::White();
    float normalStrength = -1.0f, shininess = 0.12f, albedoStrength = 0.125f;
    int count = 12;
    float maskTiling = 10.0f;
    float normalTilingX = 1.0f, normalTilingY = 1.0f;

    void OnValidate() override;
    void UpdateMaterialProperty() override;
    void Clear() override;
};

class MPCMetalPlatform : public TrackMaterialController {
public:
    Ref<MeshRenderer> renderer;
    Color colorA = Color::White(), colorB = Color::White(), specularColor = Color::White();
    TexturePtr maskTexture, albedoTexture, normalMap;
    Vec4 maskTexTiling{1, 1, 0, 0}, albedoTexTiling{1, 1, 0, 0};
    float normalStrength = 1.0f, albedoStrength = 0.125f, shininess = 1.0f;

    void UpdateMaterialProperty() override;
    void Clear() override;
};

// One block per material slot, matching the ring-target mesh's four submeshes.
class MPCTargetPlatform : public TrackMaterialController {
public:
    Ref<MeshRenderer> renderer;
    Color colorA = Color::White(), colorB = Color::White();
    bool useTiling = false;
    float tiling = 1.0f;

    void UpdateMaterialProperty() override;
    void Clear() override;
};

class MPCTrackAsphaltFence : public TrackMaterialController {
public:
    Ref<SplineMesh> rightFenceSpline, leftFenceSpline;
    Ref<SplineMesh> rightColliderSpline, leftColliderSpline;
    Ref<SplineMesh> rightBarSpline, leftBarSpline;
    Vec2 maskTiling{1, 1};
    double clipFrom = 0.0, clipTo = 1.0;
    int count = 5, colliderCount = 5, barCount = 5;

    void OnValidate() override;
    void UpdateMaterialProperty() override;
    void Clear() override;
};

// Children 0..3 of its node carry the surface, the two edges and the side sweeps.
class MPCTrackAsphaltSurface : public TrackMaterialController {
public:
    Ref<MeshRenderer> sideRenderer, surfRenderer;
    Color sideColorA = Color::White(), sideColorB = Color::White();
    Vec2 surfNormalTiling{3, 6}, sideNormalTiling{0.4f, 6};
    int count = 20;
    float surfTiling = 1.0f, edgeTiling = 1.0f, edge2Tiling = 1.0f;

    void OnValidate() override;
    void UpdateMaterialProperty() override;
    void Clear() override;
};

// Children named "surf", "edge_left", "edge_right" and "wall" carry the sweeps.
class MPCTrackAsphaltWall : public TrackMaterialController {
public:
    Ref<MeshRenderer> wallRenderer, fillFirstRenderer, fillLastRenderer;
    Color wallColorA = Color::White(), wallColorB = Color::White();
    Color fillFirstColor = Color::White(), fillLastColor = Color::White();
    int count = 10;
    float scale = 1.0f;
    float surfTiling = 1.0f, edgeTiling = 1.0f, wallTiling = 1.0f;
    // Sweep settings are authoring-only: a running game never reshapes its walls.
    bool isPlaying = false;

    void OnValidate() override;
    void UpdateMaterialProperty() override;
    void Clear() override;
};

// The metal tube's look comes entirely from its ring modifier.
class MPCMetalTubeTrack : public TrackMaterialController {
public:
    void UpdateMaterialProperty() override {}
    void Clear() override {}
};

}  // namespace vantor
