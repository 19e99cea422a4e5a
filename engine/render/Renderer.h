#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/time/Engine.h"

namespace vantor {

struct RenderStats {
    int drawCalls = 0;        // every draw the backend was asked for (shadow, sky, blits included)
    int shadowDrawCalls = 0;  // of which in the shadow map
    int triangles = 0;        // triangles of those draws
    int visibleRenderers = 0;
    int culledRenderers = 0;
    int staticBatches = 0;
    int cameras = 0;
    int uiDrawCalls = 0;  // of the draw calls, those of the interface
    int uiVertices = 0;
};

// Renders every enabled camera in OnRender through one backend: frustum and per-layer
// distance culling, static batching, the sun's shadow map, sky, fog, particles, skid marks,
// debug lines and image passes.
class Renderer : public EngineSystem {
public:
    // Without a backend the null one is used.
    explicit Renderer(Engine& engine, std::unique_ptr<RenderBackend> backend = nullptr);
    ~Renderer() override;

    void OnRender() override;

    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return screenWidth; }
    int ScreenHeight() const { return screenHeight; }
    RenderBackend& Backend() { return *backend; }
    // Draws through this backend from the next frame on (a scene may be built before the
    // window and its GL context exist; until then the null backend stands in).
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    bool IsNull() const;
    const RenderStats& Stats() const { return stats; }
    // Blocks until the GPU has drawn everything submitted (benchmarks).
    void Finish() { backend->Finish(); }

    SkySettings sky;
    FogSettings fog;
    Color ambientSky{0.60f, 0.68f, 0.80f, 1};
    Color ambientGround{0.38f, 0.36f, 0.33f, 1};
    // Static geometry is merged per material within cells of this size, so culling still
    // drops far parts of a large level.
    float staticBatchCellSize = 50.0f;

    // Copies source into destination (null = screen) with an optional tinting material.
    // A material with a library program draws the copy (see RenderBackend::Blit).
    void Blit(RenderTarget& source, RenderTarget* destination, const Material* material = nullptr,
              RenderTarget* extra = nullptr);
    // Draws the meshes into target's depth (cleared first) seen through view and projection,
    // and nothing into its colour: a depth image for the shaders of a camera about to render.
    // No culling: the caller's list is short. Items need only mesh, submesh, model (or bones).
    // inflate grows every shape sideways by that many metres (see ReplacementShader::Depth).
    void RenderDepth(RenderTarget& target, const Mat4& view, const Mat4& projection, const std::vector<DrawItem>& items,
                     float inflate = 0.0f);
    // A screen-sized scratch target, reused between frames.
    RenderTarget& TemporaryTarget(int index, int width, int height);

    // The interface drawn over the cameras every frame (null: none). Not owned.
    void SetUIDrawSource(UIDrawSource* source) { uiSource = source; }
    UIDrawSource* GetUIDrawSource() const { return uiSource; }
    // Drawn after the cameras and the interface, before a screenshot is read (developer
    // panels, house ads).
    int AddOverlay(std::function<void()> draw);
    void RemoveOverlay(int id);
    // Expires when the renderer is destroyed (an overlay that outlives it checks this).
    std::weak_ptr<void> Lifetime() const { return lifetime; }

    // Writes the screen of the next rendered frame as PNG to path.
    void RequestScreenshot(std::string path);
    bool ScreenshotPending() const { return !screenshotPath.empty(); }
    // Result of the last screenshot request (false when nothing could be read or written).
    bool LastScreenshotWritten() const { return screenshotWritten; }
    // The screen after the last render, RGBA top row first.
    bool ReadScreen(int& width, int& height, std::vector<uint8_t>& rgba);

    // Lines drawn for duration seconds of real time (0: this frame only).
    void DrawLine(const Vec3& a, const Vec3& b, const Color& color, float duration = 0.0f);
    // The same on the current engine's renderer; does nothing without one.
    static void Line(const Vec3& a, const Vec3& b, const Color& color, float duration = 0.0f);

private:
    struct StaticBatch {
        MeshPtr mesh;
        MaterialPtr material;
        bool castShadows = true, receiveShadows = true;
        int layer = 0;
        Bounds bounds;
        // Drawn while the camera is nearer than this (0: always)...
        float maxDistance = 0.0f;
        // ...and from this distance on (a far copy of near geometry).
        float minDistance = 0.0f;
    };
    struct Line_ {
        Vec3 a, b;
        Color color;
        double until;
    };
    void RenderCamera(Camera& camera, const DirectionalLight* light);
    void RenderCameraView(Camera& camera, const DirectionalLight* light);
    void UpdateStaticBatches(const std::vector<MeshRenderer*>& renderers);
    void Submit(const DrawItem& item);

    Engine& engine;
    std::unique_ptr<RenderBackend> backend;
    UIDrawSource* uiSource = nullptr;
    int screenWidth = 1280, screenHeight = 720;
    RenderStats stats;
    std::string screenshotPath;
    bool screenshotWritten = false;

    std::vector<StaticBatch> staticBatches;
    std::vector<std::pair<const MeshRenderer*, uint64_t>> staticSignature;
    // The layer each batched renderer was merged under: one moved to another layer for the
    // length of a camera's render (a capture) is drawn on its own by that camera.
    std::unordered_map<const MeshRenderer*, int> staticLayers;
    TexturePtr frameReflection;  // the first active probe's image, this frame
    std::map<const ParticleSystem*, std::unique_ptr<Mesh>> particleMeshes;
    std::vector<Line_> lines;
    Mesh lineMesh;
    Material lineMaterial{ShaderKind::Lines, "DebugLines"};
    Material skidMaterial{ShaderKind::Unlit, "SkidMarks"};
    Material particleMaterial{ShaderKind::Particle, "Particles"};
    std::deque<MaterialPropertyBlock> frameBlocks;  // overrides of this frame's draws
    std::vector<RenderTargetPtr> temporaries;
    std::vector<std::pair<int, std::function<void()>>> overlays;
    int nextOverlay = 1;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0);
};

}  // namespace vantor
