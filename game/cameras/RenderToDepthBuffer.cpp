/*
 * Draws the listed meshes into a depth image just before a camera renders and publishes it to the
 * registered materials. The mesh lists are captured once at creation. On the camera,
 * CameraPreRendererCallback hooks onPreCull, passes the projection and then calls
 * OnCameraPreRender, which culls, draws and marks the image fresh. When nothing is worth drawing,
 * the materials are told that the image is not fresh.
 */
#include "game/cameras/RenderToDepthBuffer.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "game/cameras/CameraDepthCapture.h"

namespace vantor {

// The id is the object's address, so it identifies the object only while that object lives.
uint64_t RenderToDepthBuffer::IdOf(const SceneObject& o) { return uint64_t(reinterpret_cast<uintptr_t>(&o)); }

void RenderToDepthBuffer::OnSingletonCreate() {
    depthMaterial = std::make_shared<Material>(ShaderKind::Unlit, "DepthOnly");
    if (Renderer* r = GetEngine().GetSystem<Renderer>()) {
        const int ds = resolutionDownsample > 0 ? resolutionDownsample : WaterDepthSettings::bufferDownSample;
        // With a divisor of 0 no image is created, and OnCameraPreRender then draws nothing.
        if (ds > 0) {
            int w = 1, h = 1;
            CaptureSize(r->ScreenWidth(), r->ScreenHeight(), ds, w, h);
            depthTexture = std::make_shared<RenderTarget>(w, h, true);
        }
    }
    Publish(false, nullptr);
    for (const Ref<MeshRenderer>& ref : staticMeshFilters)
        if (MeshRenderer* m = ref.Get(); m && m->mesh)
            staticRenderDatas.push_back({IdOf(m->Owner()), m->mesh, m->GetTransform().LocalToWorld()});
    for (const Ref<MeshRenderer>& ref : dynamicMeshFilters)
        if (MeshRenderer* m = ref.Get(); m && m->mesh)
            dynamicRenderDatas.push_back({IdOf(m->Owner()), m->mesh, Ref<SceneObject>(&m->Owner())});
}

void RenderToDepthBuffer::Publish(bool fresh, const Camera* camera) {
    drew = fresh;
    PublishDepthTexture(registerMaterials, depthTexture, fresh, camera ? camera->nearClipPlane : 0.3f,
                        camera ? camera->farClipPlane : 1000.0f, foamDistance);
}

void RenderToDepthBuffer::OnDisable() { Publish(false, nullptr); }

void RenderToDepthBuffer::OnDestroy() {
    for (const MaterialPtr& m : registerMaterials)
        if (m) {
            // The materials can outlive this buffer, so they must not keep its texture or its foam
            // switched on.
            m->Remove("_CameraDepthTexture");
            m->SetFloat("_ShoreFoam", 0.0f);
        }
}

void RenderToDepthBuffer::RemoveStaticRenderer(uint64_t id) {
    std::erase_if(staticRenderDatas, [id](const StaticRenderData& d) { return d.id == id; });
}

void RenderToDepthBuffer::RemoveDynamicRenderer(uint64_t id) {
    std::erase_if(dynamicRenderDatas, [id](const DynamicRenderData& d) { return d.id == id; });
}

void RenderToDepthBuffer::OnCameraPreRender(const Camera& camera) {
    Renderer* renderer = GetEngine().GetSystem<Renderer>();
    if (!IsActiveAndEnabled() || !renderer || !depthTexture) {
        // The stale state is published once, after a frame that drew, and not again on every idle
        // frame.
        if (drew) Publish(false, &camera);
        return;
    }
    viewMatrix = camera.ViewMatrix();
    const float aspect = float(renderer->ScreenWidth()) / float(std::max(1, renderer->ScreenHeight()));
    if (!SeaInView(camera, aspect, surfaceHeight)) {
        Publish(false, &camera);
        return;
    }
    const Mat4 vp = projectionMatrix * viewMatrix;
    std::vector<DrawItem> items;
    auto add = [&](const Mesh& mesh, const Mat4& m) {
        const Bounds b = mesh.GetBounds().Transformed(m);
        // Only boxes near the waterline can raise foam. With the surface at 0 and a foam distance
        // of 1.3, a box is skipped when its bottom is above 0.5 or its top below -1.8.
        if (b.Min().y > surfaceHeight + 0.5f || b.Max().y < surfaceHeight - foamDistance - 0.5f || !BoundsInView(vp, b))
            return;
        for (int s = 0; s < mesh.SubmeshCount(); ++s) {
            DrawItem d;
            d.mesh = &mesh;
            d.submesh = s;
            d.material = depthMaterial.get();
            d.model = m;
            items.push_back(d);
        }
    };
    for (const StaticRenderData& d : staticRenderDatas)
        if (d.mesh) add(*d.mesh, d.matrix);
    for (const DynamicRenderData& d : dynamicRenderDatas)
        if (SceneObject* o = d.transform.Get(); o && d.mesh && o->ActiveInHierarchy()) add(*d.mesh, o->GetTransform().LocalToWorld());
    if (items.empty()) {
        Publish(false, &camera);
        return;
    }
    renderer->RenderDepth(*depthTexture, viewMatrix, projectionMatrix, items, inflate);
    Publish(true, &camera);
}

void CameraPreRendererCallback::OnCreate() {
    Camera* cam = GetComponent<Camera>();
    if (!cam) return;
    // The hook already on the camera is kept and called first, so both run.
    previous = cam->onPreCull;
    Ref<CameraPreRendererCallback> self(this);
    cam->onPreCull = [self] {
        CameraPreRendererCallback* c = self.Get();
        if (!c) return;
        if (c->previous) c->previous();
        Camera* cam = c->GetComponent<Camera>();
        RenderToDepthBuffer* buffer = c->renderToDepthBuffer.Get();
        if (!cam || !buffer) return;
        float aspect = 16.0f / 9.0f;
        if (Renderer* r = c->GetEngine().GetSystem<Renderer>())
            aspect = float(r->ScreenWidth()) / float(std::max(1, r->ScreenHeight()));
        // The projection has to be set before the call below, which uses it for both culling and
        // drawing.
        buffer->SetProjectionMatrix(cam->ProjectionMatrix(aspect));
        buffer->OnCameraPreRender(*cam);
    };
}

void CameraPreRendererCallback::OnDestroy() {
    // This restores the hook found at creation, so stacked hooks have to be removed in reverse
    // order.
    if (Camera* cam = GetComponent<Camera>()) cam->onPreCull = previous;
}

}  // namespace vantor
