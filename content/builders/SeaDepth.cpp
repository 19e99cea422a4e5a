/*
 * Gives a level its mirrored sky and, where there is a sea, the depth of what stands in it.
 * AddSeaDepthAndReflection drives it: the reflection probe comes first, then the ocean's material
 * and the list of standing objects are found once and shared by the capture camera and the depth
 * buffer. Without an ocean material it stops after the probe. Objects are built switched off and
 * activated only when their fields are filled.
 */
#include "content/builders/SeaDepth.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Layers.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/ReflectionSetup.h"
#include "game/cameras/RenderToDepthBuffer.h"
#include "game/water/OceanCollison.h"
#include "game/water/OceanRendering.h"

namespace vantor {
namespace {

// The walk starts at the object itself, so both the "Ocean" object and everything below it count.
// The match is by exact name.
bool UnderOcean(const SceneObject& o) {
    for (const Transform* t = &o.GetTransform(); t; t = t->Parent())
        if (t->Owner().name == "Ocean") return true;
    return false;
}

// Only direct children of root are searched. A material set on the OceanRendering wins over that
// of its surface renderer, and null tells the caller that there is no sea to feed.
MaterialPtr OceanMaterialUnder(SceneObject& root) {
    for (Transform* c : root.GetTransform().Children())
        if (c->Owner().name == "Ocean")
            for (OceanRendering* r : c->Owner().GetComponentsInChildren<OceanRendering>(true)) {
                if (r->material) return r->material;
                if (MeshRenderer* s = r->GetOceanSurfaceMeshFilter()) return s->GetMaterial();
            }
    return nullptr;
}

}  // namespace

// A renderer counts when its bounds touch the band 0.3 either side of the sea. With sea at 0, a
// block whose top is at -0.2 is listed, while a deck whose bottom is at 0.3 is not.
std::vector<SceneObject*> ObjectsStandingInSea(SceneObject& root, float sea) {
    std::vector<SceneObject*> out;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh || dynamic_cast<SkinnedMeshRenderer*>(r) || UnderOcean(r->Owner())) continue;
        const Bounds b = r->WorldBounds();
        if (b.Min().y < sea + 0.3f && b.Max().y > sea - 0.3f) out.push_back(&r->Owner());
    }
    return out;
}

void AddSeaDepthAndReflection(Engine& engine, SceneObject& root, const LevelData& data) {
    const EnvironmentData& e = data.environment;
    // The sky the renderer draws for this level (ApplyLevelLook), without its clouds.
    SkySettings sky;
    sky.zenith = e.skyTop;
    sky.horizon = e.skyHorizon;
    // A sky level gets a darker horizon colour below, with blue reduced less than red and green. A
    // sea level gets the sea's colour there.
    sky.ground = e.sky ? Color(e.skyHorizon.r * 0.8f, e.skyHorizon.g * 0.8f, e.skyHorizon.b * 0.9f) : e.seaColor;
    const Vec3 sunDir = Math::Normalize(Math::Euler(data.sun.euler) * Vector3::forward);
    // Intensity is folded into the colour because the bake takes no separate strength; alpha stays
    // 1.
    const Color sun(data.sun.color.r * data.sun.intensity, data.sun.color.g * data.sun.intensity,
                    data.sun.color.b * data.sun.intensity, 1.0f);
    SceneObject* probe = engine.CreateObject("ReflectionProbe", &root.GetTransform());
    auto* p = probe->AddComponent<ReflectionProbe>();
    auto* setup = probe->AddComponent<ReflectionSetup>();
    setup->reflectionPrope = p;
    setup->reflectionMap = BakeSkyReflection(sky, sunDir, sun);

    // Sky levels end here with their probe in place, since the rest needs water.
    if (e.sky) return;
    MaterialPtr ocean = OceanMaterialUnder(root);
    if (!ocean) return;
    const std::vector<SceneObject*> standing = ObjectsStandingInSea(root, e.seaLevel);

    // The capture camera: the chase camera hands it its lens (ConnectOceanToCamera).
    SceneObject* cam = engine.CreateObject("DepthCamera", &root.GetTransform());
    cam->SetActive(false);
    cam->AddComponent<Camera>();
    auto* capture = cam->AddComponent<CameraDepthCapture>();
    capture->registerMaterials = {ocean};
    capture->surfaceHeight = e.seaLevel;
    auto* keeper = cam->AddComponent<StaticDepthObjectsKeeper>();
    for (SceneObject* o : standing) keeper->gameObjects.emplace_back(o);
    // A down-sample of 0 leaves the camera built but switched off.
    cam->SetActive(WaterDepthSettings::captureDownSample > 0);

    // The churn round floating things: particles only the foam capture sees, switched on by
    // the sea trigger while something floats.
    OceanCollison* trigger = nullptr;
    for (Transform* c : root.GetTransform().Children())
        if (c->Owner().name == "Ocean")
            if (auto all = c->Owner().GetComponentsInChildren<OceanCollison>(true); !all.empty()) trigger = all.front();
    // FromName gives a negative number for an unknown layer, so the churn needs both that layer
    // and a trigger to drive it.
    if (const int foamLayer = Layers::FromName("WaterFoam"); trigger && foamLayer >= 0) {
        SceneObject* fc = engine.CreateObject("FoamCapture", &root.GetTransform());
        fc->SetActive(false);
        fc->AddComponent<Camera>();
        auto* capture = fc->AddComponent<WaterFoamCapture>();
        capture->oceanMaterial = ocean;
        trigger->waterFoamCapture = capture;
        SceneObject* churn = engine.CreateObject("SeaFoam", &root.GetTransform());
        churn->SetLayer(foamLayer);
        // Turns the object's forward axis straight up. The second argument cannot be up as well,
        // since it would be parallel to the look direction.
        churn->GetTransform().SetRotation(Math::LookRotation(Vector3::up, Vector3::forward));
        auto* ps = churn->AddComponent<ParticleSystem>();
        ps->emissionRate = 0.0f;  // the trigger emits where bodies float
        ps->maxParticles = 200;
        ps->startLifetime = 1.4f;
        ps->startLifetimeRandom = 0.6f;
        ps->startSpeed = 1.2f;
        ps->startSpeedRandom = 1.0f;
        ps->coneAngle = 85.0f;  // outwards over the water
        ps->emitterRadius = 1.6f;
        ps->drag = 1.5f;
        ps->startSize = 0.6f;
        ps->endSize = 2.0f;
        ps->startColor = Color(1, 1, 1, 0.75f);
        ps->endColor = Color(1, 1, 1, 0.0f);
        trigger->foamParticles = ps;
    }

    // This setting is tested apart from the capture camera's. The buffer is activated last, once
    // its material, height and mesh list are set.
    if (WaterDepthSettings::bufferDownSample > 0) {
        SceneObject* b = engine.CreateObject("DepthBuffer", &root.GetTransform());
        b->SetActive(false);
        auto* buffer = b->AddComponent<RenderToDepthBuffer>();
        buffer->dontDestroyOnLoad = false;  // the level's own: it goes with the level
        buffer->resolutionDownsample = WaterDepthSettings::bufferDownSample;
        buffer->registerMaterials = {ocean};
        buffer->surfaceHeight = e.seaLevel;
        for (SceneObject* o : standing)
            if (auto* r = o->GetComponent<MeshRenderer>()) buffer->staticMeshFilters.emplace_back(r);
        b->SetActive(true);
    }
}

}  // namespace vantor
