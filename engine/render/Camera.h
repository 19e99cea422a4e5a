#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"

namespace vantor {

class Renderer;

enum class CameraClear { Sky, SolidColor, DepthOnly, Nothing };

// Drawn instead of every material a camera sees. Depth: only opaque things, into the depth
// image alone (no colour, no sun, no sky): what water shaders read to find what stands in it.
enum class ReplacementShader { None, Depth };

// A perspective view from its object's pose: looks along +z with +y up (z into the screen).
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    uint32_t cullingMask = Layers::All;
    // Per layer: objects farther than this are not drawn; 0 means the far plane.
    std::array<float, Layers::Count> layerCullDistances{};
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor{0.35f, 0.6f, 0.9f, 1.0f};
    // Renders into this image instead of the screen when set.
    RenderTargetPtr targetTexture;
    // Cameras render in ascending depth.
    int depth = 0;
    // Run just before the camera culls and just after it has rendered (image passes
    // included); a camera that draws a subset of the scene moves objects in and out of its
    // layers here.
    std::function<void()> onPreCull, onPostRender;
    // Asked first each frame: false skips the camera for that frame (a capture with nothing
    // in view); onPreCull and onPostRender then do not run either.
    std::function<bool()> shouldRender;
    ReplacementShader replacementShader = ReplacementShader::None;
    // Depth: every shape grown sideways by this many metres along its normals.
    float replacementInflate = 0.0f;

    // Runs after the camera has rendered: read source, write destination (null = the
    // camera's final output) with Renderer::Blit or draws of its own. Passes chain in order.
    using ImagePass = std::function<void(RenderTarget& source, RenderTarget* destination, Renderer& renderer)>;
    // Returns an id for RemoveImagePass.
    int AddImagePass(ImagePass pass) {
        imagePasses.push_back(std::move(pass));
        passIds.push_back(++lastPassId);
        return lastPassId;
    }
    void RemoveImagePass(int id) {
        for (size_t i = 0; i < passIds.size(); ++i)
            if (passIds[i] == id) {
                passIds.erase(passIds.begin() + long(i));
                imagePasses.erase(imagePasses.begin() + long(i));
                return;
            }
    }
    void ClearImagePasses() {
        imagePasses.clear();
        passIds.clear();
    }
    const std::vector<ImagePass>& ImagePasses() const { return imagePasses; }

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
    // Screen point in pixels (origin bottom left) and depth in metres; z < 0 behind the lens.
    Vec3 WorldToScreenPoint(const Vec3& p, int width, int height) const;

    static Camera* Main(Engine& engine);

private:
    std::vector<ImagePass> imagePasses;
    std::vector<int> passIds;
    int lastPassId = 0;
};

// The sun: light travels along its object's forward axis.
class DirectionalLight : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.7f;
    // How far and how fine: QualitySettings, unless this light asks for its own (> 0).
    float shadowDistance = 0.0f;
    int shadowResolution = 0;
};

}  // namespace vantor
