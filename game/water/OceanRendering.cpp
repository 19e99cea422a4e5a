/*
 * Builds the sea's material, keeps the sea object under the lens it follows, and switches shader
 * keywords as that lens moves and as things float. ConnectOceanToCamera hands the sea its lens and
 * fills in the underwater effect; FollowLensWithOcean later swaps only the lens and the captures.
 * While no lens is set, the sea's frame update returns at once. The material is the shared state:
 * the frame update switches WAVE, WaterFoamCapture's count switches FOAM, and DISTORTION is
 * settled when the sea is created.
 */
#include "game/water/OceanRendering.h"

#include <cmath>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/CameraFXController.h"
#include "game/cameras/RenderToDepthBuffer.h"
#include "game/session/TrackLevel.h"

namespace vantor {

// Both water colours are scaled from the one sea colour: a green of 0.5 gives 0.35 in _Color and
// 0.6 in _ShallowColor.
MaterialPtr MakeOceanMaterial(const Color& sea, const Color& sky) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, "ocean");
    m->program = "ocean";
    m->doubleSided = true;
    m->castShadows = false;
    m->receiveShadows = false;
    m->SetColor("_Color", Color(sea.r * 0.55f, sea.g * 0.7f, sea.b * 0.85f, 1.0f));
    // Brightening can pass 1, so the channels are capped: a green of 0.9 would otherwise come out
    // as 1.04.
    m->SetColor("_ShallowColor", Color(std::min(1.0f, sea.r * 1.1f + 0.05f), std::min(1.0f, sea.g * 1.1f + 0.05f),
                                       std::min(1.0f, sea.b * 1.05f), 1.0f));
    m->SetColor("_SkyColor", sky);
    m->SetColor("_FoamColor", Color(0.95f, 0.98f, 1.0f, 1.0f));
    m->SetFloat("_Glitter", 1.0f);
    // Four swells from different quarters: long and low ones with short chop on top.
    m->SetVector("_GAmplitude", Vec4(0.35f, 0.22f, 0.12f, 0.07f));
    // A swell's numbers sit in the same component of the amplitude, frequency, steepness and speed
    // vectors, so reordering one vector means reordering the others and the directions too.
    m->SetVector("_GFinalFrequency", Vec4(0.16f, 0.27f, 0.45f, 0.7f));
    m->SetVector("_GSteepness", Vec4(0.5f, 0.45f, 0.4f, 0.3f));
    m->SetVector("_GFinalSpeed", Vec4(1.1f, 1.4f, 2.1f, 2.6f));
    m->SetVector("_GDirectionAB", Vec4(1.0f, 0.3f, -0.4f, 1.0f));
    m->SetVector("_GDirectionCD", Vec4(0.7f, -0.8f, -1.0f, -0.2f));
    m->SetVector("_GerstnerVertexIntensity", Vec4(1.0f));
    // Under the surface: the fog and the light in it.
    m->SetFloat("_Density", 0.09f);
    m->SetColor("_TranslucencyColor", Color(0.35f, 0.85f, 0.8f, 1.0f));
    m->SetFloat("_ScatteringPower", 5.0f);
    m->SetFloat("_UnderwaterScatteringIntensity", 0.5f);
    m->SetFloat("_AbsorptionStrength", 1.0f);
    // The variants start switched off, which matches isWaveActive being false and a foam count of
    // zero.
    m->DisableKeyword("WAVE");
    m->DisableKeyword("FOAM");
    m->DisableKeyword("DISTORTION");
    return m;
}

// The volume and the surface are told apart only by child order, 0 and 1, so reordering the
// children swaps them. A missing child gives null.
MeshRenderer* OceanRendering::GetOceanVolumeMeshFilter() const {
    const auto& kids = GetTransform().Children();
    return kids.size() > 0 ? kids[0]->Owner().GetComponent<MeshRenderer>() : nullptr;
}

MeshRenderer* OceanRendering::GetOceanSurfaceMeshFilter() const {
    const auto& kids = GetTransform().Children();
    return kids.size() > 1 ? kids[1]->Owner().GetComponent<MeshRenderer>() : nullptr;
}

// A material set beforehand wins over the one on the surface's renderer. The underwater flag
// starts from the effect's own state, because OnAfterFrame acts only when the flag has to change.
void OceanRendering::OnCreate() {
    if (MeshRenderer* r = GetOceanSurfaceMeshFilter(); r && !material) material = r->GetMaterial();
    positionY = GetTransform().LocalPosition().y;
    if (CameraFXController* fx = CameraFXController::Current()) {
        if (CameraFXUnderWater* u = fx->fxUnderWater.Get()) {
            u->SetOceanSurfaceHeight(positionY);
            isUnderWaterRenderingActive = u->Enabled();
        }
    }
    isWaveActive = false;
    if (material) {
        if (enableDistortion) material->EnableKeyword("DISTORTION");
        else material->DisableKeyword("DISTORTION");
        material->DisableKeyword("WAVE");
        if (SceneObject* sun = lightDirectionTransform.Get())
            material->SetVector("_LightDirection", Vec4(-sun->GetTransform().Forward(), 0.0f));
    }
}

void OceanRendering::OnAfterFrame() {
    SceneObject* cam = renderCameraTransform.Get();
    if (!cam) return;
    // With a pad of 3, a camera at x = 7.4 puts the sea at 6 and one at -7.4 puts it at -6;
    // anywhere between -3 and 3 it stays at 0.
    const Vec3 c = cam->GetTransform().Position();
    // Whole grid steps (towards zero), so the mesh's vertices always sit on the same spots.
    GetTransform().SetLocalPosition(Vec3(followCameraPad * std::trunc(c.x / followCameraPad), positionY,
                                         followCameraPad * std::trunc(c.z / followCameraPad)));
    const float h = c.y - positionY;
    // The view switches while the camera is still up to 1 unit above the surface. Comparing with
    // the stored flag means the effect is called on a crossing, not every frame.
    if ((h < 1.0f) != isUnderWaterRenderingActive) {
        isUnderWaterRenderingActive = h < 1.0f;
        if (CameraFXController* fx = CameraFXController::Current()) fx->SetUnderWaterEnabled(isUnderWaterRenderingActive);
    }
    // Works the same way for the waves: at the default threshold of 42, a camera 50 above the sea
    // has them off, and they come on once it drops below 42.
    if ((h < activeWaveHeightThreshold) != isWaveActive) {
        isWaveActive = h < activeWaveHeightThreshold;
        if (material) {
            if (isWaveActive) material->EnableKeyword("WAVE");
            else material->DisableKeyword("WAVE");
        }
    }
    if (material) material->SetFloat("_Time", float(GetEngine().GetTime().time));
}

namespace {

// The depth of what stands in the water and the foam are taken through the lens the sea
// follows; the churn particles are drawn only into the foam capture's image.
void PointCapturesAt(SceneObject& cameraObject) {
    Engine& engine = cameraObject.GetEngine();
    for (CameraDepthCapture* c : engine.FindObjectsOfType<CameraDepthCapture>(true)) c->replicateCamera = &cameraObject;
    for (WaterFoamCapture* f : engine.FindObjectsOfType<WaterFoamCapture>(true)) f->replicateCamera = &cameraObject;
    // A negative index means the layer does not exist, and it must not reach the shift. Only the
    // foam bit is cleared; the rest of the lens's mask stays as it was.
    if (const int foam = Layers::FromName("WaterFoam"); foam >= 0)
        if (auto* lens = cameraObject.GetComponent<Camera>()) lens->cullingMask &= ~(1u << foam);
}

}  // namespace

void ConnectOceanToCamera(TrackLevel& level, SceneObject& cameraObject) {
    OceanRendering* ocean = level.GetOceanRendering<OceanRendering>();
    if (!ocean) return;
    ocean->renderCameraTransform = &cameraObject;
    PointCapturesAt(cameraObject);
    Engine& engine = cameraObject.GetEngine();
    for (RenderToDepthBuffer* b : engine.FindObjectsOfType<RenderToDepthBuffer>(true)) {
        // An existing callback is reused, so connecting the same camera again does not add a
        // second one.
        auto* cb = cameraObject.GetComponent<CameraPreRendererCallback>();
        if (!cb) cb = cameraObject.AddComponent<CameraPreRendererCallback>();
        cb->renderToDepthBuffer = b;
    }
    auto* fx = cameraObject.GetComponent<CameraFXController>();
    CameraFXUnderWater* under = fx ? fx->fxUnderWater.Get() : nullptr;
    // A camera without the underwater effect still gets the sea, the captures and the depth
    // buffer, since those were connected above.
    if (!under) return;
    // The material and height come from the sea's OnCreate, so that has to run before this for the
    // effect to get the right values.
    under->oceanMaterial = ocean->material;
    under->Initialize();
    under->SetUpUnderWaterParams();
    under->SetOceanSurfaceHeight(ocean->positionY);
    if (SceneObject* sun = level.directionLight.Get())
        if (auto* light = sun->GetComponent<DirectionalLight>()) under->SetOceanLighting(*light);
}

void FollowLensWithOcean(TrackLevel& level, SceneObject& cameraObject) {
    OceanRendering* ocean = level.GetOceanRendering<OceanRendering>();
    // Returning when the lens is unchanged makes repeated calls cheap, as the scene searches in
    // PointCapturesAt are skipped.
    if (!ocean || ocean->renderCameraTransform.Get() == &cameraObject) return;
    ocean->renderCameraTransform = &cameraObject;
    PointCapturesAt(cameraObject);
}

// OceanCollison calls this once per handler it registers. Only the step from 0 to 1 switches
// anything on: with two cars afloat the count is 2, the first to leave makes it 1 and foam stays,
// the second makes it 0 and it stops.
void WaterFoamCapture::MarkEnabled() {
    enabledCount += 1;
    if (enabledCount == 1) {
        if (oceanMaterial) oceanMaterial->EnableKeyword("FOAM");
        Owner().SetActive(true);
    }
}

void WaterFoamCapture::MarkDisabled() {
    // An unmatched call must not take the count to -1, or the next MarkEnabled would reach 0
    // instead of 1 and leave the foam off.
    if (enabledCount <= 0) return;
    enabledCount -= 1;
    if (enabledCount == 0) {
        if (oceanMaterial) oceanMaterial->DisableKeyword("FOAM");
        Owner().SetActive(false);
    }
}

void WaterFoamCapture::OnCreate() {
    Camera* cam = GetComponent<Camera>();
    Renderer* renderer = GetEngine().GetSystem<Renderer>();
    if (!cam) return;
    const int foam = Layers::FromName("WaterFoam");
    // This camera draws nothing but the foam layer; if there is no such layer the mask is 0 and it
    // draws nothing at all.
    cam->cullingMask = foam >= 0 ? (1u << foam) : 0u;
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 0);
    cam->depth = -90;  // before the cameras whose sea reads it
    // A 1920 by 1080 screen gives a 240 by 135 target, and the lower limit of 1 keeps a screen
    // under 8 pixels from asking for a zero size. Without a renderer no target is made and
    // _FoamMap stays unset.
    if (renderer) {
        // An eighth of the screen: churn is soft, and this is drawn every frame something floats.
        renderTexture = std::make_shared<RenderTarget>(std::max(1, renderer->ScreenWidth() / 8),
                                                       std::max(1, renderer->ScreenHeight() / 8), false);
        cam->targetTexture = renderTexture;
        if (oceanMaterial) oceanMaterial->SetTargetTexture("_FoamMap", renderTexture, false);
    }
}

void WaterFoamCapture::OnDestroy() {
    // The material is shared and can outlive this component, so its foam map and keyword are taken
    // back here, whatever the count is.
    if (oceanMaterial) {
        oceanMaterial->Remove("_FoamMap");
        oceanMaterial->DisableKeyword("FOAM");
    }
    renderTexture.reset();
}

void WaterFoamCapture::OnAfterFrame() {
    // The lens it was given, or whichever camera has the screen now.
    SceneObject* cam = replicateCamera.Get();
    // The capture's own camera is ruled out as a fallback, otherwise it would copy its own pose
    // and stop following the view.
    if (!cam || !cam->ActiveInHierarchy())
        if (Camera* main = Camera::Main(GetEngine()); main && main != GetComponent<Camera>()) cam = &main->Owner();
    if (!cam) return;
    GetTransform().SetLocalPositionAndRotation(cam->GetTransform().Position(), cam->GetTransform().Rotation());
    Camera* own = GetComponent<Camera>();
    // The lens values are copied each frame along with the pose, so the foam image keeps lining up
    // with the view when the field of view changes.
    if (const Camera* lens = cam->GetComponent<Camera>(); own && lens) {
        own->fieldOfView = lens->fieldOfView;
        own->nearClipPlane = lens->nearClipPlane;
        own->farClipPlane = lens->farClipPlane;
    }
}

}  // namespace vantor
