/*
 * Reacts to the first car that enters, then stays spent until ResetState. Activation turns the
 * collider off, fades the ring and sign, kicks the sign's spring and finally calls OnActivated.
 * Both activation and reset call OnStart first, because the colours to restore must be read before
 * a fade changes them.
 */
#include "game/trackdevices/CarVolumeCheckPoint.h"

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/SpringSimulation.h"
#include "game/trackdevices/CarVolumeUtil.h"

namespace vantor {

namespace {
// The renderer's own copy of its first material, so that fading one checkpoint leaves the
// others (which share the built material) alone.
Material* OwnMaterial(MeshRenderer* r) {
    if (!r || r->materials.empty() || !r->materials[0]) return nullptr;
    // A copy is made only while the material is shared; later calls find a single owner and return
    // the same one. The renderer keeps ownership of the returned pointer.
    if (r->materials[0].use_count() > 1) r->materials[0] = std::make_shared<Material>(*r->materials[0]);
    return r->materials[0].get();
}
}  // namespace

void CarVolumeCheckPoint::OnStart() {
    // A second read after a fade would take the faded colour for the original.
    if (coloursTaken) return;
    coloursTaken = true;
    if (Material* m = OwnMaterial(ringRenderer.Get())) ringColor = m->GetColor("_Color");
    if (Material* m = OwnMaterial(signRenderer.Get())) signColor = m->GetColor("_Color");
}

void CarVolumeCheckPoint::OnTriggerEnter(Collider& other) {
    if (isTriggered || !other.Owner().CompareTag("Vehicle")) return;
    Velk_CarController* car = CarOfCollider(other);
    // Runs before the callback, so a listener already sees isTriggered set.
    OnTriggerred();
    if (OnActivated) OnActivated(this, car);
}

void CarVolumeCheckPoint::Fade(MeshRenderer* r, const Color& from, Tween& tween) {
    Material* m = OwnMaterial(r);
    if (!m) return;
    tween.Kill();
    Ref<MeshRenderer> ref(r);
    // White at the ring's own alpha in 0.15 s, then clear in 0.25 s.
    tween = Tweens::Value(0.0f, 0.4f, 0.4f, [ref, from](float t) {
        MeshRenderer* rr = ref.Get();
        if (!rr || rr->materials.empty() || !rr->materials[0]) return;
        // At t = 0.075 the colour is halfway to white; at t = 0.275 the alpha is half of from.a.
        Color c = t < 0.15f ? Color::Lerp(from, Color(1, 1, 1, from.a), t / 0.15f)
                            : Color::Lerp(Color(1, 1, 1, from.a), Color(1, 1, 1, 0), (t - 0.15f) / 0.25f);
        rr->materials[0]->SetColor("_Color", c);
        rr->SetEnabled(c.a > 0.01f);
    });
}

void CarVolumeCheckPoint::OnTriggerred() {
    OnStart();
    isTriggered = true;
    if (auto* c = Owner().GetComponent<Collider>()) c->SetEnabled(false);
    Fade(ringRenderer.Get(), ringColor, ringTween);
    Fade(signRenderer.Get(), signColor, signTween);
    if (SpringSimulation* spring = signSpring.Get()) spring->AddVelocity(Vector3::up * signKick);
}

void CarVolumeCheckPoint::ResetState() {
    OnStart();
    // A fade still running would overwrite the colours restored below.
    ringTween.Kill();
    signTween.Kill();
    if (SpringSimulation* spring = signSpring.Get()) {
        // Velocity and position are cleared together, since leftover velocity would carry the sign
        // away from rest again.
        spring->velocity = Vec3(0.0f);
        if (SceneObject* sign = spring->target.Get()) sign->GetTransform().SetLocalPosition(Vec3(0.0f));
    }
    if (auto* c = Owner().GetComponent<Collider>()) c->SetEnabled(true);
    if (MeshRenderer* r = ringRenderer.Get(); r && !r->materials.empty() && r->materials[0]) {
        r->materials[0]->SetColor("_Color", ringColor);
        r->SetEnabled(true);
    }
    if (MeshRenderer* r = signRenderer.Get(); r && !r->materials.empty() && r->materials[0]) {
        r->materials[0]->SetColor("_Color", signColor);
        r->SetEnabled(true);
    }
    isTriggered = false;
}

}  // namespace vantor
