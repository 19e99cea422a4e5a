#pragma once
// The depth of the things standing in the sea (cars, characters, pillars), drawn by a
// secondary camera that sees only them: just before it renders, each registered object is
// moved into the "Depth" layer (the only one the camera sees) and just after, it gets its
// own layer back. The camera looks through the screen's camera at a fraction of its size
// and writes only depth, which the sea's material reads as "_CameraDepthTexture" to lay
// foam where the water meets them. It draws only in frames where that foam can show: the
// sea in view and something registered in view near the surface.
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace vantor {

class Renderer;

// How the sea's depth is captured, set by the render quality (a divisor of the screen's
// size; 0 switches the capture off).
struct WaterDepthSettings {
    static int captureDownSample;  // CameraDepthCapture: everything registered
    static int bufferDownSample;   // RenderToDepthBuffer: its fixed list of static meshes
    static void Reset();
};

class CameraDepthCapture : public Component {
public:
    static CameraDepthCapture* current;
    static CameraDepthCapture* Current();

    std::vector<MaterialPtr> registerMaterials;  // receive the texture
    ReplacementShader depthShader = ReplacementShader::Depth;
    // Divisor of the screen size; 0: WaterDepthSettings decides.
    int resolutionDownSample = 0;
    RenderTargetPtr depthTexture;
    std::vector<Ref<SceneObject>> gameObjects;
    std::vector<int> layers;  // scratch: each registered object's own layer during a capture
    int layer = -1;           // the "Depth" layer

    // The camera it looks through; empty: the screen's main camera.
    Ref<SceneObject> replicateCamera;
    float surfaceHeight = 0.0f;  // the sea's height
    float foamDistance = 1.3f;   // metres of water over a thing that still foams
    float maxDistance = 300.0f;  // farther than this, shore foam is under a pixel anyway
    // Metres the shapes are drawn wider than they are, so the foam rings them on the water.
    float inflate = 0.0f;

    void Add(SceneObject* obj);
    void Add(const std::vector<SceneObject*>& objects);
    void Remove(SceneObject* obj);
    void CleanDeadObjects();

    // Around the camera's render (wired to its hooks when created).
    bool ShouldRender();
    void BeforeCull();
    void AfterRender();
    // Whether the last frame drew the capture.
    bool CapturedLastFrame() const { return captured; }

    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Publish(bool on);
    bool captured = false;
};

// Registers the objects it is given with the depth capture when created (the pillars).
class StaticDepthObjectsKeeper : public Component {
public:
    std::vector<Ref<SceneObject>> gameObjects;
    void OnStart() override;
};

// Whether a lens at this pose sees any of the sea plane at height y within its far plane
// (what covers the water is not considered).
bool SeaInView(const Camera& camera, float aspect, float surfaceHeight);
// Whether a box lies at least partly inside the view (world-space bounds).
bool BoundsInView(const Mat4& viewProjection, const Bounds& bounds);
// The size of a capture image for the screen and a divisor (at least 1 x 1).
void CaptureSize(int screenWidth, int screenHeight, int downSample, int& width, int& height);
// The depth image on every material, with the values the sea's shader reads:
// "_ShoreFoam" (1 when the image is fresh this frame) and "_DepthParams" (near, far, foam
// distance, 0 of the lens that drew it).
void PublishDepthTexture(const std::vector<MaterialPtr>& materials, const RenderTargetPtr& texture, bool fresh,
                         float nearClip, float farClip, float foamDistance);

}  // namespace vantor
