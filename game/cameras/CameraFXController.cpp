/*
 * Draws the main camera's full-screen effects as one image pass and decides when that pass exists.
 * Switching an effect sets its flag and calls UpdateState, which keeps the controller enabled only
 * while a flag is on; enabling registers the pass with the camera and disabling removes it. When
 * the pass runs, RenderImage hands the picture to the effects that are on. The boost and the
 * wasted look share BloomBlit and its scratch images, while the underwater look is a single blit
 * with fog values copied from the sea's material. An effect without its material copies the
 * picture through unchanged.
 */
#include "game/cameras/CameraFXController.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

CameraFXController* CameraFXController::current = nullptr;

namespace {
MaterialPtr EffectMaterial(const char* program) {
    auto m = std::make_shared<Material>(ShaderKind::Unlit, program);
    m->program = program;
    return m;
}
}  // namespace

// ---- bloom chain ----

void CameraFXBase::BloomBlit(RenderTarget& source, RenderTarget* destination, Renderer& renderer, int compositePass,
                             int blurIterations) {
    if (!material) {
        renderer.Blit(source, destination);
        return;
    }
    // Scratch images 2.. are the effects' own (0 and 1 are the camera's).
    int slot = 2;
    // The chain starts at a quarter of the size, 480 x 270 for a 1920 x 1080 source; the floor of
    // 1 keeps a tiny source from asking for an empty image.
    int w = std::max(1, source.Width() / 4), h = std::max(1, source.Height() / 4);
    RenderTarget* current = &renderer.TemporaryTarget(slot++, w, h);
    material->SetFloat("uPass", 0.0f);
    renderer.Blit(source, current, material.get());
    std::vector<std::pair<int, int>> sizes{{w, h}};
    // Each iteration after the first adds one halving here and one doubling below, so n iterations
    // take 2n - 1 scratch images: 2 iterations go 480 x 270, 240 x 135, 480 x 270 in slots 2 to 4.
    // With 1, both loops are skipped.
    for (int i = 1; i < blurIterations; ++i) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        RenderTarget* next = &renderer.TemporaryTarget(slot++, w, h);
        material->SetFloat("uPass", 1.0f);
        renderer.Blit(*current, next, material.get());
        current = next;
        sizes.emplace_back(w, h);
    }
    for (int i = 1; i < blurIterations; ++i) {
        w *= 2;
        h *= 2;
        RenderTarget* next = &renderer.TemporaryTarget(slot++, w, h);
        material->SetFloat("uPass", 2.0f);
        renderer.Blit(*current, next, material.get());
        current = next;
    }
    // The blurred image is combined with the untouched source; the caller's pass number (4 for the
    // boost, 3 for the wasted look) picks how.
    material->SetFloat("uPass", float(compositePass));
    renderer.Blit(source, destination, material.get(), current);
}

// ---- boost ----

void CameraFXBoost::Initialize() {
    if (!material) material = EffectMaterial("fx_bloom");
}

void CameraFXBoost::UpdateMaterialProperties() {
    if (!material) return;
    material->SetFloat("_Spread", blurSize);
    material->SetFloat("_BloomIntensity", intensity);
    material->SetVector("_ThresholdParams", Vec4(1.0f, -threshold, 0.0f, 0.0f));
}

// Animates intensity from 0 along the curve. With the default curve it peaks at targetIntensity a
// quarter of the way through, 0.25 s into a 1 s flash, and ends at 0, which is why the peak needs
// a field of its own.
void CameraFXBoost::Trigger(std::function<void()> OnComplete) {
    // A flash still running would write the same intensity, so it is stopped first.
    triggerTween.Kill();
    Ref<CameraFXBoost> self(this);
    triggerTween = Tweens::Value(0.0f, targetIntensity, duration, [self](float v) {
                       if (CameraFXBoost* b = self.Get()) {
                           b->intensity = v;
                           if (b->material) b->material->SetFloat("_BloomIntensity", v);
                       }
                   })
                       .SetEase(curve)
                       .SetLink(*this)
                       .OnComplete(std::move(OnComplete));
}

void CameraFXBoost::Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
    BloomBlit(source, destination, renderer, 4, blurIterations);
}

// ---- wasted ----

void CameraFXWasted::Initialize() {
    if (!material) material = EffectMaterial("fx_bloom");
}

// Must run again after a change to blurSize, intensity or threshold, since Blit does not send
// them; blurIterations is read at each blit.
void CameraFXWasted::UpdateMaterialProperties() {
    if (!material) return;
    material->SetFloat("_Spread", blurSize);
    material->SetFloat("_BloomIntensity", intensity);
    material->SetVector("_ThresholdParams", Vec4(1.0f, -threshold, 0.0f, 0.0f));
}

void CameraFXWasted::Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
    BloomBlit(source, destination, renderer, 3, blurIterations);
}

// ---- under water ----

void CameraFXUnderWater::Initialize() {
    // The sea's values are read once, so oceanMaterial has to be set before the first call; a
    // later change needs SetUpUnderWaterParams.
    if (initialized) return;
    if (!material) material = EffectMaterial("fx_underwater");
    SetUpUnderWaterParams();
    initialized = true;
}

void CameraFXUnderWater::SetOceanSurfaceHeight(float height) {
    // Kept even without a material, so that SetUpUnderWaterParams can send it later.
    surfaceHeight = height;
    if (material) material->SetFloat("_Orva_UnderWaterWaterSurfacePos", height);
}

void CameraFXUnderWater::SetOceanLighting(const DirectionalLight& light) {
    // Unlike the surface height, the light is not remembered: a call made before the material
    // exists has no effect.
    if (!material) return;
    const Vec3 d = -light.GetTransform().Forward();
    // The sine of the light's elevation: 1 overhead, 0.5 at 30 degrees, and 0 at or below the
    // horizon, where the sun's colour turns black.
    const float up = std::clamp(Math::Dot(d, Vector3::up), 0.0f, 1.0f);
    material->SetColor("_Orva_UnderWaterSunColor", Color(light.color.r * light.intensity * up, light.color.g * light.intensity * up,
                                                         light.color.b * light.intensity * up, 1.0f));
    material->SetVector("_Orva_UnderWaterSunDir", Vec4(-d, 0.0f));
}

void CameraFXUnderWater::SetUpUnderWaterParams() {
    if (!material) return;
    const Material* o = oceanMaterial.get();
    // Both helpers copy a value from the sea's material under the effect's own name, or take def
    // when there is no sea material.
    auto color = [&](const char* from, const char* to, Color def) { material->SetColor(to, o ? o->GetColor(from, def) : def); };
    auto number = [&](const char* from, const char* to, float def) { material->SetFloat(to, o ? o->GetFloat(from, def) : def); };
    color("_Color", "_Orva_UnderWaterFogColor", Color(0.05f, 0.35f, 0.45f));
    number("_Density", "_Orva_UnderWaterFogDensity", 0.08f);
    number("_FogAbsorptionCancellation", "_Orva_UnderWaterFogAbsorptionCancellation", 0.5f);
    number("_AbsorptionHeight", "_Orva_UnderWaterAbsorptionHeight", 0.0f);
    number("_AbsorptionMaxHeight", "_Orva_UnderWaterAbsorptionMaxHeight", 30.0f);
    number("_AbsorptionDepth", "_Orva_UnderWaterAbsorptionDepth", 10.0f);
    number("_AbsorptionColorStrength", "_Orva_UnderWaterAbsorptionColorStrength", 0.5f);
    number("_AbsorptionStrength", "_Orva_UnderWaterAbsorptionStrength", 1.0f);
    number("_ScatteringPower", "_Orva_UnderWaterUnderwaterScatteringPower", 6.0f);
    number("_UnderwaterScatteringIntensity", "_Orva_UnderWaterUnderwaterScatteringIntensity", 0.6f);
    color("_TranslucencyColor", "_Orva_UnderWaterUnderwaterScatteringColor", Color(0.3f, 0.8f, 0.75f));
    number("_ScatterOcclusion", "_Orva_UnderwaterScatteringOcclusion", 0.5f);
    number("_DepthAtten", "_Orva_UnderWaterFogDepthAtten", 0.5f);
    material->SetFloat("_Orva_UnderWaterWaterSurfacePos", surfaceHeight);
}

void CameraFXUnderWater::Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
    Camera* cam = GetComponent<Camera>();
    if (!material || !cam) {
        renderer.Blit(source, destination);
        return;
    }
    // The far plane's corners relative to the camera: each pixel's ray.
    const Transform& t = cam->GetTransform();
    const float f = cam->farClipPlane;
    const float aspect = float(source.Width()) / float(std::max(1, source.Height()));
    // Half the far plane's height and width: a 60 degree vertical view with the far plane at 1000
    // gives about 577, and 1026 at 16:9.
    const float hh = std::tan(glm::radians(cam->fieldOfView) * 0.5f) * f, hw = hh * aspect;
    const Vec3 fwd = t.Forward() * f, right = t.Right() * hw, up = t.Up() * hh;
    material->SetVector("_FrustumBL", Vec4(fwd - right - up, 0));
    material->SetVector("_FrustumBR", Vec4(fwd + right - up, 0));
    material->SetVector("_FrustumTL", Vec4(fwd - right + up, 0));
    material->SetVector("_FrustumTR", Vec4(fwd + right + up, 0));
    material->SetVector("_CameraWS", Vec4(t.Position(), f));
    material->SetVector("_ClipParams", Vec4(cam->nearClipPlane, f, 0, 0));
    material->SetFloat("_Time", float(GetEngine().GetTime().time));
    renderer.Blit(source, destination, material.get());
}

// ---- controller ----

CameraFXController* CameraFXController::Current() {
    // The search runs only while nothing is cached; OnCreate normally fills the cache first.
    if (!current)
        if (Engine* e = Engine::Current()) {
            auto all = e->FindObjectsOfType<CameraFXController>(true);
            if (!all.empty()) current = all.front();
        }
    return current;
}

CameraFXController* CameraFXController::AddTo(SceneObject& o) {
    auto* under = o.AddComponent<CameraFXUnderWater>();
    auto* wasted = o.AddComponent<CameraFXWasted>();
    auto* boost = o.AddComponent<CameraFXBoost>();
    // The effects start switched off because OnStart takes the controller's flags from their
    // enabled state.
    under->SetEnabled(false);
    wasted->SetEnabled(false);
    boost->SetEnabled(false);
    wasted->Initialize();
    boost->Initialize();
    auto* c = o.AddComponent<CameraFXController>();
    c->fxUnderWater = under;
    c->fxWasted = wasted;
    c->fxBoosted = boost;
    return c;
}

void CameraFXController::OnCreate() { current = this; }

void CameraFXController::OnDestroy() {
    // A newer controller may have taken over as current, and destroying an older one must not
    // clear it.
    if (current == this) current = nullptr;
}

void CameraFXController::OnStart() {
    started = true;
    if (CameraFXUnderWater* u = fxUnderWater.Get()) u->Initialize();
    if (CameraFXWasted* w = fxWasted.Get()) w->UpdateMaterialProperties();
    if (CameraFXBoost* b = fxBoosted.Get()) {
        // Saved before any flash runs from here on, because Trigger overwrites intensity with the
        // animated value.
        b->targetIntensity = b->intensity;
        b->UpdateMaterialProperties();
    }
    isUnderWaterEnabled = fxUnderWater && fxUnderWater->Enabled();
    isWastedEnabled = fxWasted && fxWasted->Enabled();
    isBoostedEnabled = fxBoosted && fxBoosted->Enabled();
    UpdateState();
}

void CameraFXController::OnEnable() {
    Camera* cam = GetComponent<Camera>();
    // A passId of 0 means no pass is registered; the check keeps a repeated enable from adding a
    // second one.
    if (!cam || passId) return;
    Ref<CameraFXController> self(this);
    passId = cam->AddImagePass([self](RenderTarget& src, RenderTarget* dst, Renderer& r) {
        if (CameraFXController* c = self.Get()) c->RenderImage(src, dst, r);
        else r.Blit(src, dst);
    });
}

void CameraFXController::OnDisable() {
    if (Camera* cam = GetComponent<Camera>(); cam && passId) cam->RemoveImagePass(passId);
    passId = 0;
}

void CameraFXController::SetUnderWaterEnabled(bool flag) {
    if (flag != isUnderWaterEnabled) {
        isUnderWaterEnabled = flag;
        if (CameraFXUnderWater* u = fxUnderWater.Get()) {
            // Initialize comes before enabling, so the first underwater frame already has its
            // material and fog values.
            if (flag) u->Initialize();
            u->SetEnabled(flag);
        }
    }
    UpdateState();
}

void CameraFXController::SetWastedEnabled(bool flag) {
    if (flag != isWastedEnabled) {
        isWastedEnabled = flag;
        if (CameraFXWasted* w = fxWasted.Get()) w->SetEnabled(flag);
    }
    UpdateState();
}

void CameraFXController::TriggerBoosted() {
    CameraFXBoost* b = fxBoosted.Get();
    if (!b) return;
    b->SetEnabled(true);
    isBoostedEnabled = true;
    Ref<CameraFXController> self(this);
    Ref<CameraFXBoost> boost(b);
    // When the flash ends, the controller stays enabled only if another effect still needs the
    // image pass. Both references are checked because either object may be destroyed during the
    // flash.
    b->Trigger([self, boost] {
        CameraFXController* c = self.Get();
        if (!c) return;
        if (CameraFXBoost* fx = boost.Get()) fx->SetEnabled(false);
        c->isBoostedEnabled = false;
        c->SetEnabled(c->isUnderWaterEnabled || c->isWastedEnabled);
    });
    UpdateState();
}

void CameraFXController::UpdateState() { SetEnabled(isUnderWaterEnabled || isWastedEnabled || isBoostedEnabled); }

void CameraFXController::RenderImage(RenderTarget& source, RenderTarget* destination, Renderer& renderer) {
    CameraFXUnderWater* under = isUnderWaterEnabled ? fxUnderWater.Get() : nullptr;
    CameraFXWasted* wasted = isWastedEnabled ? fxWasted.Get() : nullptr;
    CameraFXBoost* boost = isBoostedEnabled ? fxBoosted.Get() : nullptr;
    if (under) {
        if (wasted) {
            // The wasted look reads this image while filling scratch slots from 2 upwards, so its
            // slot must lie beyond the last of them: 2 iterations end at slot 4, 3 at slot 6.
            RenderTarget& mid = renderer.TemporaryTarget(8, source.Width(), source.Height());
            under->Blit(source, &mid, renderer);
            wasted->Blit(mid, destination, renderer);
        } else {
            under->Blit(source, destination, renderer);
        }
    } else if (wasted) {
        wasted->Blit(source, destination, renderer);
    } else if (boost) {
        // The boost shows only when neither other effect is drawn; a flash triggered meanwhile
        // still runs out its time unseen.
        boost->Blit(source, destination, renderer);
    } else {
        renderer.Blit(source, destination);
    }
}

}  // namespace vantor
