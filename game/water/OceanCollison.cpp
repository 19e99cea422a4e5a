#include "game/water/OceanCollison.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Sequence.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/water/ContactWaterHandler.h"

namespace vantor {
namespace {

Sequence SplashFor(Ref<AudioSource> sfx) {
    co_await WaitSeconds(4.5f);
    if (AudioSource* s = sfx.Get()) s->Owner().SetActive(false);
}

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

void OceanCollison::OnTriggerEnter(Collider& other) {
    // (Ragdoll hips come with the characters.)
    if (!other.Owner().CompareTag("Vehicle")) return;
    RigidBody* body = other.AttachedRigidbody();
    if (!body) return;
    ContactWaterHandler* h = HandlerFor(other);
    if (!h) {
        SceneObject* o = GetEngine().CreateObject("CarContactWater");
        o->SetActive(false);  // the values go in before it is created
        auto* car = o->AddComponent<CarContactWaterHandler>();
        car->waterHeight = height;
        car->floatRigidbody = body;
        car->floatCollider = &other;
        car->carController = body->Owner().GetComponent<Velk_CarController>();
        car->killEngineDepth = carKillEngineDepth;
        car->floatLocalPositions = carFloatPoints.empty() ? BoxFloatPoints(other, body->GetTransform()) : carFloatPoints;
        o->SetActive(true);
        car->OnEnter();
        contactWaterHandlers[&other] = car;
        h = car;
    }
    h->isTriggerSurface = true;
    if (Math::Magnitude(body->Velocity()) > 15.0f)
        if (AudioSource* s = sfx.Get()) {
            s->Owner().SetActive(true);
            s->Play();
            StartSequence(SplashFor(sfx));
        }
}

void OceanCollison::OnTriggerLeave(Collider& other) {
    if (!other.Owner().CompareTag("Vehicle")) return;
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
    contactWaterHandlers.erase(it);
}

void OceanCollison::OnTrackReset() {
    for (auto& [_, ref] : contactWaterHandlers)
        if (ContactWaterHandler* h = ref.Get()) {
            h->OnExit();
            GetEngine().DestroyImmediate(&h->Owner());
        }
    contactWaterHandlers.clear();
}

}  // namespace vantor
