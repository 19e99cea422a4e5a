#pragma once
// The sea's surface object: it follows the camera on a coarse grid (so the wave pattern
// stays put in the world while the mesh travels), switches the waves on near the water
// and the underwater view when the camera is about to go under.
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace vantor {

class DirectionalLight;
class MeshRenderer;

class OceanRendering : public Component {
public:
    Ref<SceneObject> renderCameraTransform;
    Ref<SceneObject> lightDirectionTransform;
    float activeWaveHeightThreshold = 42.0f;
    float followCameraPad = 3.0f;
    float positionY = 0.0f;
    bool isUnderWaterRenderingActive = false;
    bool isWaveActive = false;
    bool enableDistortion = false;
    MaterialPtr material;

    MeshRenderer* GetOceanVolumeMeshFilter() const;
    MeshRenderer* GetOceanSurfaceMeshFilter() const;

    void OnCreate() override;
    void OnAfterFrame() override;
};

// A low-resolution camera that captures the churned water round floating things (the sea
// trigger's foam particles, on the "WaterFoam" layer) through the player's lens into the
// sea's "_FoamMap", which the ocean shader lays on as foam while "FOAM" is on. It is
// switched on only while something floats (reference-counted), so it costs nothing else.
class WaterFoamCapture : public Component {
public:
    MaterialPtr oceanMaterial;
    Ref<SceneObject> replicateCamera;
    RenderTargetPtr renderTexture;
    int enabledCount = 0;

    void MarkEnabled();
    void MarkDisabled();
    void OnCreate() override;
    void OnAfterFrame() override;
    void OnDestroy() override;
};

class TrackLevel;

// What the level session does once the chase camera exists: the sea follows that camera,
// and the camera's underwater view gets the sea's height, colours and sun. Nothing on a
// sky level.
void ConnectOceanToCamera(TrackLevel& level, SceneObject& cameraObject);
// Moves the sea and its depth and foam captures to another lens (the on-foot camera while
// walking) without touching the camera effects, which stay with the lens first connected.
void FollowLensWithOcean(TrackLevel& level, SceneObject& cameraObject);

// The sea's look: the ocean program with this level's colours and swells.
MaterialPtr MakeOceanMaterial(const Color& seaColor, const Color& skyColor);

}  // namespace vantor
