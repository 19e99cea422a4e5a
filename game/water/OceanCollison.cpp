#include "game/water/OceanCollison.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSConfig.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/water/ContactWaterHandler.h"
#include "game/water/OceanRendering.h"
#include "engine/render/ParticleSystem.h"

namespace vantor {
namespace {

// Where a car floats: eight points at the corners of its body box, a little in from the
// sides, low and at mid height, so it rights itself and floats nose and tail level.
std::vector<Vec3> BoxFloatPoints(const Collider& c, const Transform& body) {
    std::vector<Vec3> out;
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    if (!box) return {Vec3(0.0f)};
    const Mat4 toBody = body.WorldToLocal() * c.GetTransform().LocalToWorld();
    for (float y : {-0.4f, 0.0f})
        for (float x : {-0.4f, 0.4f})
            for (float z : {-0.4f, 0.4f}) out.push_back(Vec3(toBody * Vec4(box->center + box->size * Vec3(x, y, z), 1.0f)));
    return out;
}

}  // namespace

void OceanCollison::OnEnable() {
    if (!heightRead) {
        heightRead = true;
        // The top of the volume is the surface.
        height = GetTransform().Position().y;
        if (auto* box = GetComponent<BoxCollider>()) height += (box->center.y + box->size.y * 0.5f) * GetTransform().LossyScale().y;
    }
    if (!resetListener) {
        Ref<OceanCollison> self(this);
        resetListener = TrackLevelGlobalEvent::OnReset.Add([self] {
            if (OceanCollison* o = self.Get()) o->OnTrackReset();
        });
    }
}

void OceanCollison::OnDestroy() {
    if (resetListener) TrackLevelGlobalEvent::OnReset.Remove(resetListener);
    resetListener = 0;
}

ContactWaterHandler* OceanCollison::HandlerFor(const Collider& c) const {
    auto it = contactWaterHandlers.find(&c);
    return it == contactWaterHandlers.end() ? nullptr : it->second.Get();
}

// The ragdoll whose hips this collider is; null for any other collider (other muscles
// included: only the hips float a character).
RagdollController* OceanCollison::HipsRagdoll(Collider& c) {
    if (!c.Owner().CompareTag("Muscle")) return nullptr;
    auto* ragdoll = c.Owner().GetComponentInParent<RagdollController>();
    if (!ragdoll) return nullptr;
    Muscle* hips = ragdoll->Hips();
    return hips && hips->boneType == HumanBone::Hips && hips->Object() == &c.Owner() ? ragdoll : nullptr;
}

ContactWaterHandler* OceanCollison::MakeCarHandler(Collider& other, RigidBody& body) {
    SceneObject* o = GetEngine().CreateObject("CarContactWater");
    o->SetActive(false);  // the values go in before it is created
    auto* car = o->AddComponent<CarContactWaterHandler>();
    car->waterHeight = height;
    car->floatRigidbody = &body;
    car->floatCollider = &other;
    car->carController = body.Owner().GetComponent<Velk_CarController>();
    car->killEngineDepth = carKillEngineDepth;
    car->floatLocalPositions = carFloatPoints.empty() ? BoxFloatPoints(other, body.GetTransform()) : carFloatPoints;
    o->SetActive(true);
    car->OnEnter();
    return car;
}

ContactWaterHandler* OceanCollison::MakeCharacterHandler(Collider& other, RigidBody& body, RagdollController& ragdoll) {
    SceneObject* o = GetEngine().CreateObject("CharacterContactWater");
    o->SetActive(false);
    auto* ch = o->AddComponent<CharacterContactWaterHandler>();
    ch->waterHeight = height;
    ch->floatRigidbody = &body;
    ch->floatCollider = &other;
    if (SceneObject* root = ragdoll.targetRoot.Get()) ch->tpsConfig = root->GetComponentInParent<TPSConfig>(true);
    for (Muscle& m : ragdoll.muscles)
        if (m.rigidbody) ch->allMuscleRigidbodies.push_back(m.rigidbody);
    ch->floatLocalPositions = characterFloatPoints.empty() ? BoxFloatPoints(other, body.GetTransform()) : characterFloatPoints;
    o->SetActive(true);
    // Limp in the water, and the character is lost.
    ragdoll.muscleWeight = 0.0f;
    ragdoll.Die();
    ch->OnEnter();
    return ch;
}

void OceanCollison::OnTriggerEnter(Collider& other) {
    const bool vehicle = other.Owner().CompareTag("Vehicle");
    RagdollController* ragdoll = vehicle ? nullptr : HipsRagdoll(other);
    if (!vehicle && !ragdoll) return;
    RigidBody* body = other.AttachedRigidbody();
    if (!body) return;
    ContactWaterHandler* h = HandlerFor(other);
    if (!h) {
        h = vehicle ? MakeCarHandler(other, *body) : MakeCharacterHandler(other, *body, *ragdoll);
        Register(other, h);
    }
    h->isTriggerSurface = true;
    if (Math::Magnitude(body->Velocity()) > 15.0f)
        if (AudioSource* s = sfx.Get()) {
            s->Owner().SetActive(true);
            s->Play();
            // A delayed call rather than a timed sequence: clang 14 cannot compile a coroutine in
            // this file with the fuzz build's sanitizers ("cannot represent a difference across
            // sections").
            Tweens::DelayedCall(4.5f, [splash = sfx] {
                if (AudioSource* a = splash.Get()) a->Owner().SetActive(false);
            }).SetLink(*this);
        }
}

void OceanCollison::OnTriggerLeave(Collider& other) {
    if (!other.Owner().CompareTag("Vehicle") && !HipsRagdoll(other)) return;
    auto it = contactWaterHandlers.find(&other);
    if (it == contactWaterHandlers.end()) return;
    ContactWaterHandler* h = it->second.Get();
    if (h && h->GetDepth() > 0.0f) {
        // Sank through the bottom of the volume: it keeps floating (or sinking).
        h->isTriggerSurface = false;
        return;
    }
    if (h) {
        h->OnExit();
        GetEngine().Destroy(&h->Owner());
    }
    Unregister(other);
}

// The foam capture runs while anything floats: one mark per handler.
void OceanCollison::Register(const Collider& c, ContactWaterHandler* h) {
    contactWaterHandlers[&c] = h;
    if (WaterFoamCapture* f = waterFoamCapture.Get()) f->MarkEnabled();
}

void OceanCollison::Unregister(const Collider& c) {
    if (contactWaterHandlers.erase(&c))
        if (WaterFoamCapture* f = waterFoamCapture.Get()) f->MarkDisabled();
}

void OceanCollison::OnFrame() {
    ParticleSystem* foam = foamParticles.Get();
    if (!foam || contactWaterHandlers.empty()) return;
    foamDue += foamPerSecond * GetEngine().GetTime().deltaTime;
    const int n = int(foamDue);
    if (n <= 0) return;
    foamDue -= float(n);
    for (auto& [_, ref] : contactWaterHandlers)
        if (ContactWaterHandler* h = ref.Get())
            if (RigidBody* b = h->floatRigidbody.Get()) {
                // Churn only where the body is at the surface, not once it has sunk deep.
                const float depth = h->GetDepth();
                if (depth < -1.5f || depth > 2.5f) continue;
                const Vec3 p = b->Position();
                foam->GetTransform().SetPosition(Vec3(p.x, height, p.z));
                foam->Emit(n);
            }
}

void OceanCollison::OnTrackReset() {
    for (auto& [_, ref] : contactWaterHandlers)
        if (ContactWaterHandler* h = ref.Get()) {
            h->OnExit();
            GetEngine().DestroyImmediate(&h->Owner());
        }
    if (WaterFoamCapture* f = waterFoamCapture.Get())
        for (size_t i = 0; i < contactWaterHandlers.size(); ++i) f->MarkDisabled();
    contactWaterHandlers.clear();
}

}  // namespace vantor
