/*
 * Dresses a car instance from its customization record, freezes it, and later undoes the freeze.
 * Build places the wheel visuals, applies looks, ride height and paint, then locks the body and
 * switches wheels and controller off; EnableBuiltCar reverses that last part. ApplyCustomization
 * rewrites the looks of a built car and swaps the wheel objects when the wheel set id differs. The
 * record comes from CarCustomizeKeeper, the wheel mounts, wheel size and remembered body position
 * from CarVisualKeeper, and steps that need an absent keeper are skipped.
 */
#include "game/vehicle/Velk_CarBuilder.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/trackmesh/MaterialPropertyControl.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

namespace {
constexpr float kRadToDeg = 57.29578f;

// The order is front left, front right, rear left, rear right. A slot is null when that wheel is
// not set, so callers test each one.
std::array<Velk_WheelCollider*, 4> Wheels(Velk_CarController& car) {
    return {car.FrontLeftWheelCollider.Get(), car.FrontRightWheelCollider.Get(), car.RearLeftWheelCollider.Get(),
            car.RearRightWheelCollider.Get()};
}

// Returns the first active child that has a WheelVisual; an inactive child does not count as the
// wheel on show.
WheelVisual* CurrentWheelVisual(SceneObject* parent) {
    if (!parent) return nullptr;
    for (Transform* c : parent->GetTransform().Children())
        if (auto* w = c->Owner().GetComponent<WheelVisual>(); w && c->Owner().ActiveSelf()) return w;
    return nullptr;
}
}  // namespace

const ArchiveWheelTemplate* Velk_CarBuilder::ResolveWheelSet(const std::string& wheelId) {
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (const ArchiveWheelTemplate* w = catalogue.GetWheels(wheelId)) return w;
    if (const ArchiveWheelTemplate* w = catalogue.GetWheels(CarCustomizeProperty{}.wheelId)) return w;
    return catalogue.wheels.empty() ? nullptr : &catalogue.wheels.front();
}

void Velk_CarBuilder::Build(Velk_CarController* carController) {
    if (!carController) return;
    Velk_Controller = carController;
    Velk_CarController& car = *carController;
    auto* customize = car.GetComponent<CarCustomizeKeeper>();
    auto* visuals = car.GetComponent<CarVisualKeeper>();
    const std::string wheelId = customize && customize->property ? customize->property->wheelId : std::string();

    if (visuals) BuildWheels(ResolveWheelSet(wheelId), carController, visuals->wheelPositions);

    // The engine start that every car begins on creation must not finish behind the
    // freeze: a built car stays off until it is let go.
    car.StopAllSequences();
    car.DisableEngineControl();
    car.skidMat = skidMaterial;

    ApplyRideHeight(carController);
    if (customize) customize->UpdateMaterialProperty();

    // The velocities are cleared along with the lock, so no old motion is left when EnableBuiltCar
    // lifts the constraints.
    if (RigidBody* body = car.rigid.Get()) {
        body->constraints = BodyFreeze::All;
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    for (Velk_WheelCollider* w : Wheels(car))
        if (w) w->SetEnabled(false);
    car.SetEnabled(false);
}

// The alignment runs even when there is no builder instance; a null collider or a missing left
// wheel leaves the car where it stands.
void Velk_CarBuilder::Build(Velk_CarController* carController, Collider* collider, const Vec3& forward) {
    if (!carController) return;
    if (Velk_CarBuilder* builder = Instance()) builder->Build(carController);
    AlignCarRotation(carController->FrontLeftWheelCollider.Get(), carController->RearLeftWheelCollider.Get(),
                     carController->GetTransform(), collider, forward, 100.0f);
}

// Works in three steps: face the car along targetForward with its up on the surface normal, take
// out the pitch that mounts of unequal height cause, then shift it along the normal. The downward
// ray starts at the car's local position, so that position has to be a world position too. Without
// a hit the transform is not touched.
void Velk_CarBuilder::AlignCarRotation(Velk_WheelCollider* frontWheel, Velk_WheelCollider* rearWheel,
                                       Transform& carTransform, Collider* collider, const Vec3& targetForward,
                                       float raycastDistance) {
    if (!collider || !frontWheel || !rearWheel) return;
    RaycastHit hit;
    if (!collider->Raycast(Ray(carTransform.LocalPosition(), Vector3::down), raycastDistance, hit)) return;
    const Vec3 n = hit.normal;
    Vec3 along = Math::ProjectOnPlane(targetForward, n);
    // A target direction parallel to the normal projects to almost nothing and gives no heading,
    // so the car's own forward is used.
    if (Math::SqrMagnitude(along) < 1e-8f) along = Math::ProjectOnPlane(carTransform.Forward(), n);
    carTransform.SetLocalRotation(Math::LookRotation(Math::Normalize(along), n));

    // Level the line between the wheel mounts with the surface.
    Vec3 d = frontWheel->GetTransform().LocalPosition() - rearWheel->GetTransform().LocalPosition();
    // With the front mount 0.1 above the rear one and 2.5 ahead of it, this gives about 2.3
    // degrees. A positive turn about the right axis lowers the nose by that much, which brings
    // both mounts level.
    float pitch = std::atan2(d.y, d.z) * kRadToDeg;
    carTransform.SetLocalRotation(carTransform.LocalRotation() * Math::AngleAxis(pitch, Vector3::right));

    // The front wheel's centre one radius above the surface.
    float radius = frontWheel->wheelCollider ? frontWheel->wheelCollider->radius : 0.0f;
    // Measured after the rotations, because they moved the mount. With the wheel centre 0.5 above
    // the surface and a radius of 0.35, the car goes down 0.15 along the normal.
    float p = Math::Dot(frontWheel->GetTransform().Position() - hit.point, n);
    carTransform.SetLocalPosition(carTransform.LocalPosition() - n * (p - radius));
}

// The result is indexed like parents, with null where a parent is missing. Without a car or a
// usable wheel set nothing is changed and all four slots are null.
std::array<SceneObject*, 4> Velk_CarBuilder::PlaceWheels(const ArchiveWheelTemplate* wheelSet, Velk_CarController* car,
                                                         const std::array<Ref<SceneObject>, 4>& parents) {
    std::array<SceneObject*, 4> out{nullptr, nullptr, nullptr, nullptr};
    if (!wheelSet || !wheelSet->build || !car) return out;
    Engine& engine = car->GetEngine();
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    for (int i = 0; i < 4; ++i) {
        SceneObject* parent = parents[size_t(i)].Get();
        if (!parent) continue;
        // The one shown before goes at once, so the wheel positions hold only the new set.
        if (WheelVisual* old = CurrentWheelVisual(parent)) {
            SceneObject* o = &old->Owner();
            o->SetActive(false);
            o->GetTransform().SetParent(nullptr);
            engine.Destroy(o);
        }
        SceneObject* w = engine.CreateObject(wheelSet->id, &parent->GetTransform());
        // Kept inactive while it is built, turned and scaled, so it becomes active in its finished
        // state.
        w->SetActive(false);
        wheelSet->build(*w);
        // Right-hand wheels are the same wheel turned round, so their face looks outwards.
        w->GetTransform().SetLocalRotation(i % 2 == 1 ? Math::AngleAxis(180.0f, Vector3::up) : Math::Identity());
        // Every design is drawn at its own size and fitted to this car's wheels.
        if (auto* wv = w->GetComponent<WheelVisual>(); wv && visuals && wv->radius > 0.0f && wv->width > 0.0f) {
            // Width goes on x, the axle direction, and radius on y and z. A design of radius 0.5
            // and width 0.25 on a car that wants 0.35 and 0.2 is scaled by (0.8, 0.7, 0.7). The
            // size test above keeps the divisors positive.
            float s = visuals->wheelRadius / wv->radius;
            w->GetTransform().SetLocalScale({visuals->wheelWidth / wv->width, s, s});
            // ApplyCustomization compares this id with the wanted one to decide whether the wheels
            // must be replaced.
            wv->wheelSetId = wheelSet->id;
        }
        w->SetActive(true);
        out[size_t(i)] = w;
    }
    return out;
}

// Looks and alignment are applied even if no wheel set was given, and then act on the wheels
// already in place.
std::array<SceneObject*, 4> Velk_CarBuilder::BuildWheels(const ArchiveWheelTemplate* wheelVisualPrefab,
                                                         Velk_CarController* car,
                                                         const std::array<Ref<SceneObject>, 4>& parents) {
    std::array<SceneObject*, 4> out = PlaceWheels(wheelVisualPrefab, car, parents);
    if (!car) return out;
    // The wheel colliders keep the suspension travel their set-up gave them. Halving it here
    // on every call would flatten a car whose wheels are changed again and again (the
    // garage), and even once it makes the cars' tuned handling fail on the tracks.
    ApplyWheelLooks(car);
    for (Velk_WheelCollider* w : Wheels(*car))
        if (w) w->WheelAlign();
    return out;
}

// Rim and tire ids that the catalogue does not know fall back to those of a default record. If
// that lookup fails too, the part keeps its present look.
void Velk_CarBuilder::ApplyWheelLooks(Velk_CarController* car) {
    auto* customize = car->GetComponent<CarCustomizeKeeper>();
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    if (!customize || !customize->property || !visuals) return;
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    const CarCustomizeProperty defaults;
    const ArchiveRimTemplate* rim = catalogue.GetRims(customize->property->rimId);
    if (!rim) rim = catalogue.GetRims(defaults.rimId);
    const ArchiveTireTemplate* tire = catalogue.GetTires(customize->property->tireId);
    if (!tire) tire = catalogue.GetTires(defaults.tireId);
    for (const auto& pos : visuals->wheelPositions) {
        WheelVisual* wv = CurrentWheelVisual(pos.Get());
        if (!wv) continue;
        if (MeshRenderer* r = wv->Rim(); r && rim) {
            MaterialPropertyBlock b;
            // The current block is read first, so other properties already set on the renderer
            // survive the write.
            r->GetPropertyBlock(b);
            b.SetColor("_Color", rim->color);
            b.SetFloat("_Glossiness", rim->glossiness);
            r->SetPropertyBlock(b);
        }
        if (MeshRenderer* r = wv->Tire(); r && tire) {
            // The tire's colour and sidewall pattern, each through its own controller on the
            // tire (a later pick rewrites them in place).
            SceneObject& o = r->Owner();
            auto* colour = o.GetComponent<MaterialColorControl>();
            if (!colour) colour = o.AddComponent<MaterialColorControl>();
            colour->renderers = {Ref<MeshRenderer>(r)};
            colour->materialIndex = -1;
            colour->color = tire->color;
            colour->UpdateMaterialProperty();
            auto* pattern = o.GetComponent<MaterialTextureControl>();
            if (!pattern) pattern = o.AddComponent<MaterialTextureControl>();
            pattern->materialIndex = -1;
            pattern->texture = tire->Texture();
            pattern->UpdateMaterialProperty();
        }
    }
}

// The first child of the car must be its body. With a CarVisualKeeper the untouched body position
// is stored once and each height is added to that, so repeated calls do not pile up. The record's
// suspension is a share from 0 to 1 of maxSuspensionDistance.
void Velk_CarBuilder::ApplyRideHeight(Velk_CarController* car) {
    auto* customize = car->GetComponent<CarCustomizeKeeper>();
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    Transform* body = car->GetTransform().GetChild(0);
    if (!customize || !customize->property || !body) return;
    if (visuals && !visuals->bodyBaseKnown) {
        visuals->bodyBaseLocalPosition = body->LocalPosition();
        visuals->bodyBaseKnown = true;
    }
    Vec3 base = visuals ? visuals->bodyBaseLocalPosition : body->LocalPosition();
    float h = Math::Clamp01(customize->property->suspension) * CarCustomizeProperty::maxSuspensionDistance;
    // World up, as seen in the car's frame.
    Vec3 up = car->GetTransform().InverseTransformDirection(Vector3::up);
    body->SetLocalPosition(base + up * h);
}

void Velk_CarBuilder::ApplyCustomization(Velk_CarController* car) {
    if (!car) return;
    auto* customize = car->GetComponent<CarCustomizeKeeper>();
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    if (!customize || !customize->property) return;
    if (visuals) {
        const ArchiveWheelTemplate* wanted = ResolveWheelSet(customize->property->wheelId);
        // The first wheel position stands for all four, since PlaceWheels gives every mount the
        // same set.
        WheelVisual* shown = CurrentWheelVisual(visuals->wheelPositions[0].Get());
        if (wanted && (!shown || shown->wheelSetId != wanted->id)) {
            PlaceWheels(wanted, car, visuals->wheelPositions);
            for (Velk_WheelCollider* w : Wheels(*car))
                if (w) w->WheelAlign();
        }
    }
    ApplyWheelLooks(car);
    ApplyRideHeight(car);
    customize->UpdateMaterialProperty();
}

// The car does not pull away at once: the start sequence raises fuelInput after a one second wait,
// and GasInput returns 0 until then.
void Velk_CarBuilder::EnableBuiltCar(Velk_CarController* car) {
    if (!car) return;
    if (RigidBody* body = car->rigid.Get()) {
        body->constraints = BodyFreeze::None;
        body->WakeUp();
    }
    for (Velk_WheelCollider* w : Wheels(*car))
        if (w) w->SetEnabled(true);
    car->SetEnabled(true);
    car->EnableEngineControl();
}

}  // namespace vantor
