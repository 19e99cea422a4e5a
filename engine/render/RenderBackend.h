#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/UIDrawList.h"

namespace vantor {

struct DrawItem {
    const Mesh* mesh = nullptr;
    int submesh = 0;
    const Material* material = nullptr;
    const PropertySet* overrides = nullptr;  // may be null
    Mat4 model{1.0f};
    bool receiveShadows = true;
    float sortDepth = 0.0f;  // view depth, for transparent ordering
    // Skinned draws: boneCount rows-of-mat3x4 matrices (12 floats each) that already hold the
    // world transform; model is then ignored.
    const float* bonePalette = nullptr;
    int boneCount = 0;
};

struct SkySettings {
    Color zenith{0.22f, 0.47f, 0.88f, 1};
    Color horizon{0.70f, 0.85f, 0.98f, 1};
    Color ground{0.55f, 0.62f, 0.70f, 1};
    Color cloud{1, 1, 1, 1};
    float cloudCover = 0.45f;  // 0 clear .. 1 overcast
    float cloudScale = 0.6f;
    Vec2 cloudOffset{0.0f};  // drifts with time
};

struct FogSettings {
    bool enabled = true;
    Color color{0.72f, 0.85f, 0.97f, 1};
    float start = 60.0f;
    float end = 400.0f;
};

// What every draw of one camera view shares.
struct ViewState {
    Mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    Vec3 cameraPosition{0.0f};
    float nearClip = 0.3f, farClip = 1000.0f;
    // Every draw writes depth only, through the built-in depth program (a capture camera).
    bool depthOnly = false;
    float depthInflate = 0.0f;  // metres the shapes grow sideways in a depth-only view
    // The environment reflected by glossy programs: a latitude-longitude image of the sky
    // around the scene (null: none; programs then use their own sky colour).
    TexturePtr reflection;
    RenderTarget* target = nullptr;  // null = screen
    int width = 1, height = 1;
    CameraClear clear = CameraClear::Sky;
    Color clearColor;
    // Sun.
    bool hasLight = false;
    Vec3 lightDirection{0, -1, 0};
    Color lightColor = Color::White();
    bool shadows = false;
    float shadowStrength = 0.0f;
    Mat4 lightViewProjection{1.0f};
    Color ambientSky{0.55f, 0.62f, 0.75f, 1}, ambientGround{0.35f, 0.33f, 0.3f, 1};
    FogSettings fog;
    SkySettings sky;
};

// The drawing half of the renderer. The scene side (culling, batching, ordering, counts)
// is shared; a backend only turns the resulting calls into pixels, or into nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* Name() const = 0;
    virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
    // Frees resources of destroyed meshes, textures and targets.
    virtual void Release(const std::vector<uint64_t>& meshes, const std::vector<uint64_t>& textures,
                         const std::vector<uint64_t>& targets) = 0;
    // soft: filtered compares (else nearest, hard edges).
    virtual void RenderShadowMap(int resolution, bool soft, const Mat4& lightViewProjection, const std::vector<DrawItem>& casters) = 0;
    virtual void BeginView(const ViewState& view) = 0;
    virtual void Draw(const DrawItem& item) = 0;
    virtual void DrawSky() = 0;
    // Copies source to destination (null = screen) through an optional unlit material
    // ("_Color" tints).
    // A material with a program of the library draws the copy itself: the source's colour is
    // its "_MainTex", the source's depth (when it has one) "_CameraDepth", extra's colour
    // "_BloomTex", and the material's values feed its uniforms.
    virtual void Blit(RenderTarget& source, RenderTarget* destination, const Material* material,
                      RenderTarget* extra = nullptr) = 0;
    // Pixels of the target (null = screen), RGBA, top row first. False when there are none.
    virtual bool ReadPixels(RenderTarget* source, int& width, int& height, std::vector<uint8_t>& rgba) = 0;
    // The interface over everything drawn so far this frame, on the screen; one draw per command.
    virtual void DrawUI(const UIDrawList& /*list*/, int /*screenWidth*/, int /*screenHeight*/) {}
    virtual void EndFrame() = 0;
    // Waits until every submitted draw is done (timing).
    virtual void Finish() {}
};

// Draws nothing; lets the whole scene side run in tests and headless runs.
class NullRenderBackend : public RenderBackend {
public:
    const char* Name() const override { return "null"; }
    void BeginFrame(int, int) override {}
    void Release(const std::vector<uint64_t>&, const std::vector<uint64_t>&, const std::vector<uint64_t>&) override {}
    void RenderShadowMap(int, bool, const Mat4&, const std::vector<DrawItem>&) override {}
    void BeginView(const ViewState&) override {}
    void Draw(const DrawItem&) override {}
    void DrawSky() override {}
    void Blit(RenderTarget&, RenderTarget*, const Material*, RenderTarget*) override {}
    bool ReadPixels(RenderTarget*, int&, int&, std::vector<uint8_t>&) override { return false; }
    void EndFrame() override {}
};

// GL 3.3 core (or GLES 3.0) on the context current on this thread. Null when the context
// cannot serve it (no context, too old, shaders failing); the reason goes to the log.
std::unique_ptr<RenderBackend> CreateGLRenderBackend(bool gles = false);

// Shader text for one target: the common body with the #version/precision header of
// desktop GL 3.3 core or GLSL ES 3.0, then the given #define lines.
std::string ShaderSource(const char* body, bool gles, const std::string& defines = {});

}  // namespace vantor
