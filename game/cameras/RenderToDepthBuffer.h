#pragma once
// A depth image of a fixed list of meshes, drawn just before a camera renders, through that
// camera's view: the cheap way to give the sea the depth of what stands in it when the list
// is known in advance. Static meshes keep the world matrix they had when the buffer was
// created (pillars, towers); dynamic ones follow their transform. The image goes to the
// registered materials as "_CameraDepthTexture", like the depth capture's.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/Camera.h"

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "game/core/SceneSingleton.h"

namespace vantor {

class Camera;
class MeshRenderer;
class Transform;

struct StaticRenderData {
    uint64_t id = 0;  // the object's identity
    MeshPtr mesh;
    Mat4 matrix{1.0f};
};

struct DynamicRenderData {
    uint64_t id = 0;
    MeshPtr mesh;
    Ref<SceneObject> transform;
};

class RenderToDepthBuffer : public SceneSingleton<RenderToDepthBuffer> {
public:
    int resolutionDownsample = 2;  // 0: WaterDepthSettings decides
    ReplacementShader depthShader = ReplacementShader::Depth;
    std::vector<Ref<MeshRenderer>> staticMeshFilters, dynamicMeshFilters;
    std::vector<MaterialPtr> registerMaterials;
    std::vector<StaticRenderData> staticRenderDatas;
    std::vector<DynamicRenderData> dynamicRenderDatas;
    RenderTargetPtr depthTexture;
    Mat4 projectionMatrix{1.0f};
    Mat4 viewMatrix{1.0f};  // of the camera about to render
    MaterialPtr depthMaterial;

    float surfaceHeight = 0.0f;  // the sea's height: nothing is drawn while it is out of view
    float foamDistance = 1.3f;
    float inflate = 0.0f;  // metres the shapes are drawn wider (the foam rings them)

    void SetProjectionMatrix(const Mat4& matrix) { projectionMatrix = matrix; }
    // Draws the list through the view last given, when the sea can show it.
    void OnCameraPreRender(const Camera& camera);
    // The identity entries carry for an object (what RemoveStaticRenderer and
    // RemoveDynamicRenderer take).
    static uint64_t IdOf(const SceneObject& o);
    void RemoveStaticRenderer(uint64_t id);
    void RemoveDynamicRenderer(uint64_t id);
    // Whether the last call drew the image.
    bool DrewLastFrame() const { return drew; }

    void OnDisable() override;
    void OnDestroy() override;

protected:
    void OnSingletonCreate() override;

private:
    void Publish(bool fresh, const Camera* camera);
    bool drew = false;
};

// On a camera: hands the buffer this camera's lens and draws it just before the camera
// renders.
class CameraPreRendererCallback : public Component {
public:
    Ref<RenderToDepthBuffer> renderToDepthBuffer;
    void OnCreate() override;
    void OnDestroy() override;

private:
    std::function<void()> previous;
};

}  // namespace vantor
