/*
 * Renders the depth of registered objects near the water into a reduced-size texture and hands it
 * to the sea materials. The camera's callbacks drive each capture: ShouldRender copies the
 * player's view, decides whether anything is worth drawing and publishes the result, BeforeCull
 * moves the objects to the depth layer, and AfterRender puts them back. The object list and the
 * saved layers run in parallel and must keep equal lengths.
 */
#include "game/cameras/CameraDepthCapture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

int WaterDepthSettings::captureDownSample = 4;
int WaterDepthSettings::bufferDownSample = 0;

void WaterDepthSettings::Reset() {
    captureDownSample = 4;
    bufferDownSample = 0;
}

// Four corners are enough: the downward slope changes linearly across the frame, so its steepest
// value lies at a corner. At height 10, a corner with d.y of -0.5 meets the water at depth 20,
// which counts only if the far plane is beyond that.
bool SeaInView(const Camera& camera, float aspect, float surfaceHeight) {
    const Transform& t = camera.GetTransform();
    const float h = t.Position().y - surfaceHeight;
    if (h <= 0.0f) return true;  // under it: the water is all around
    const float ty = std::tan(camera.fieldOfView * 0.5f * Math::Deg2Rad), tx = ty * std::max(aspect, 1e-3f);
    const Vec3 f = t.Forward(), u = t.Up(), r = t.Right();
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            // A corner ray (one unit deep) that points down meets the plane at h / -d.y units.
            const Vec3 d = f + r * (sx * tx) + u * (sy * ty);
            if (d.y < 0.0f && h / -d.y < camera.farClipPlane) return true;
        }
    return false;
}

// Each clip plane is a sum or difference of matrix rows, read across because glm stores columns.
// The extents term picks the box corner furthest inside: with n = (1, 0, 0), w = 5, centre x = -7
// and extent 1, the sum is -1, so the box is out. The planes need no normalising since only the
// sign matters. A box near a frustum corner may still pass, which costs a needless capture but
// never loses an object.
bool BoundsInView(const Mat4& m, const Bounds& b) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    for (const Vec4& p : {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}) {
        const Vec3 n(p);
        if (glm::dot(n, b.center) + p.w + glm::dot(b.extents, glm::abs(n)) < 0.0f) return false;
    }
    return true;
}

// 1920 x 1080 at 4 gives 480 x 270; a minimised, zero-sized screen still gives 1 x 1.
void CaptureSize(int sw, int sh, int ds, int& w, int& h) {
    ds = std::max(1, ds);
    w = std::max(1, sw / ds);
    h = std::max(1, sh / ds);
}

void PublishDepthTexture(const std::vector<MaterialPtr>& materials, const RenderTargetPtr& texture, bool fresh,
                         float nearClip, float farClip, float foamDistance) {
    for (const MaterialPtr& m : materials) {
        if (!m) continue;
        // A null texture leaves the earlier binding alone, so _ShoreFoam is what tells a fresh
        // image from a stale one.
        if (texture) m->SetTargetTexture("_CameraDepthTexture", texture, true);
        m->SetFloat("_ShoreFoam", fresh && texture ? 1.0f : 0.0f);
        m->SetVector("_DepthParams", Vec4(nearClip, farClip, foamDistance, 0.0f));
    }
}

CameraDepthCapture* CameraDepthCapture::current = nullptr;

CameraDepthCapture* CameraDepthCapture::Current() {
    if (!current)
        if (Engine* e = Engine::Current()) {
            auto all = e->FindObjectsOfType<CameraDepthCapture>(true);
            if (!all.empty()) current = all.front();
        }
    return current;
}

void CameraDepthCapture::OnCreate() {
    current = this;
    layer = Layers::FromName("Depth");
    if (Camera* cam = GetComponent<Camera>()) {
        // Without the layer the mask is empty, which also avoids shifting by a negative number;
        // ShouldRender then refuses as well.
        cam->cullingMask = layer >= 0 ? (1u << layer) : 0u;
        cam->replacementShader = depthShader;
        cam->replacementInflate = inflate;
        cam->clearFlags = CameraClear::SolidColor;
        cam->depth = -100;  // before the cameras whose water reads it
        Ref<CameraDepthCapture> self(this);
        cam->shouldRender = [self] {
            CameraDepthCapture* c = self.Get();
            return c && c->ShouldRender();
        };
        cam->onPreCull = [self] {
            if (CameraDepthCapture* c = self.Get()) c->BeforeCull();
        };
        cam->onPostRender = [self] {
            if (CameraDepthCapture* c = self.Get()) c->AfterRender();
        };
    }
    Publish(false);
}

void CameraDepthCapture::OnDisable() {
    // Switched off (a sky level, or the quality dropped it): the sea must not read an old image.
    Publish(false);
}

void CameraDepthCapture::OnDestroy() {
    if (current == this) current = nullptr;
    for (const MaterialPtr& m : registerMaterials)
        if (m) {
            m->Remove("_CameraDepthTexture");
            m->SetFloat("_ShoreFoam", 0.0f);
        }
}

void CameraDepthCapture::Publish(bool on) {
    // Remembered so that ShouldRender, when switched off by quality, withdraws the image once and
    // then leaves the materials alone.
    captured = on;
    const Camera* cam = GetComponent<Camera>();
    PublishDepthTexture(registerMaterials, depthTexture, on, cam ? cam->nearClipPlane : 0.3f,
                        cam ? cam->farClipPlane : maxDistance, foamDistance);
}

// More than a query: it also moves the camera, sizes the target and updates the materials. Past
// the quality check, each refusal publishes false first, so an old image is not taken for a
// current one.
bool CameraDepthCapture::ShouldRender() {
    Camera* cam = GetComponent<Camera>();
    Renderer* renderer = GetEngine().GetSystem<Renderer>();
    // A positive factor on the component wins over the shared setting; zero or less in both means
    // no capture.
    const int ds = resolutionDownSample > 0 ? resolutionDownSample : WaterDepthSettings::captureDownSample;
    if (ds <= 0) {
        // Off at this quality: the sea may be fed by a depth buffer instead; leave it be.
        if (captured) Publish(false);
        return false;
    }
    if (!cam || !renderer || layer < 0 || gameObjects.empty()) {
        Publish(false);
        return false;
    }
    // Through the lens the player sees: the chase camera, or whichever has the screen now.
    Camera* main = nullptr;
    if (SceneObject* o = replicateCamera.Get())
        if (Camera* c = o->GetComponent<Camera>(); c && c->IsActiveAndEnabled() && !c->targetTexture) main = c;
    if (!main) main = Camera::Main(GetEngine());
    if (!main || main == cam) {
        Publish(false);
        return false;
    }
    const float aspect = float(renderer->ScreenWidth()) / float(std::max(1, renderer->ScreenHeight()));
    if (!SeaInView(*main, aspect, surfaceHeight)) {
        Publish(false);
        return false;
    }
    int w = 1, h = 1;
    CaptureSize(renderer->ScreenWidth(), renderer->ScreenHeight(), ds, w, h);
    // Reallocated only when the size changes; the Publish at the end binds the new target to the
    // materials.
    if (!depthTexture || depthTexture->Width() != w || depthTexture->Height() != h)
        depthTexture = std::make_shared<RenderTarget>(w, h, true);
    cam->targetTexture = depthTexture;
    GetTransform().SetPositionAndRotation(main->GetTransform().Position(), main->GetTransform().Rotation());
    cam->fieldOfView = main->fieldOfView;
    // A nearer plane than half a metre buys nothing at the waterline and costs depth precision.
    cam->nearClipPlane = std::max(main->nearClipPlane, 0.5f);
    // Far stays at least one unit beyond near, keeping the projection valid even for a tiny
    // maxDistance. Both planes must be final before Publish(any), which passes them on in
    // _DepthParams.
    cam->farClipPlane = std::max(cam->nearClipPlane + 1.0f, std::min(main->farClipPlane, maxDistance));

    // Anything registered in view that reaches down to the water?
    const Mat4 vp = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    bool any = false;
    for (const Ref<SceneObject>& ref : gameObjects) {
        SceneObject* o = ref.Get();
        if (!o || !o->ActiveInHierarchy()) continue;
        auto* r = o->GetComponent<MeshRenderer>();
        if (!r || !r->Enabled() || !r->mesh) continue;
        auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(r);
        const Bounds b = skinned ? skinned->SkinnedWorldBounds() : r->WorldBounds();
        // With the surface at 0 and a foam distance of 5, a box is skipped if its bottom is above
        // 0.5 or its top below -5.5.
        if (b.Min().y > surfaceHeight + 0.5f || b.Max().y < surfaceHeight - foamDistance - 0.5f) continue;
        if (!BoundsInView(vp, b)) continue;
        any = true;
        break;
    }
    Publish(any);
    return any;
}

void CameraDepthCapture::Add(SceneObject* obj) {
    gameObjects.emplace_back(obj);
    layers.push_back(0);
}

void CameraDepthCapture::Add(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) Add(o);
}

void CameraDepthCapture::Remove(SceneObject* obj) {
    auto it = std::find_if(gameObjects.begin(), gameObjects.end(), [&](const Ref<SceneObject>& r) { return r.Get() == obj; });
    if (it == gameObjects.end()) return;
    gameObjects.erase(it);
    // Any slot can go, because the saved values matter only between BeforeCull and AfterRender;
    // removing objects within that span would mismatch them.
    layers.pop_back();
}

void CameraDepthCapture::CleanDeadObjects() {
    std::erase_if(gameObjects, [](const Ref<SceneObject>& r) { return !r; });
    // Wipes the saved layers, so it must not run between BeforeCull and AfterRender, or objects
    // would be restored to layer 0.
    layers.assign(gameObjects.size(), 0);
}

void CameraDepthCapture::BeforeCull() {
    if (layer < 0) return;
    for (size_t i = 0; i < gameObjects.size() && i < layers.size(); ++i)
        if (SceneObject* o = gameObjects[i].Get()) {
            layers[i] = o->Layer();
            o->SetLayer(layer);
        }
}

// For an object on layer 8 listed twice, with a depth layer of 20, BeforeCull saves 8 then 20;
// restoring backwards sets 20, then 8.
void CameraDepthCapture::AfterRender() {
    if (layer < 0) return;
    // In reverse, so an object listed twice ends with the layer it had before the first.
    for (size_t i = std::min(gameObjects.size(), layers.size()); i-- > 0;)
        if (SceneObject* o = gameObjects[i].Get()) o->SetLayer(layers[i]);
}

// Registers its live objects once at start; with no capture to be found, it does nothing and does
// not retry.
void StaticDepthObjectsKeeper::OnStart() {
    if (CameraDepthCapture* c = CameraDepthCapture::Current())
        for (auto& o : gameObjects)
            if (SceneObject* obj = o.Get()) c->Add(obj);
}

}  // namespace vantor
