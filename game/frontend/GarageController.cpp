/*
 * Replaces the single display car on the turntable and poses it as if parked. LoadCarModel clears
 * the old car first, then builds the new one from its catalogue template, levels it, lowers it to
 * the floor and centres it before placing the shadows, because each step uses the pose left by the
 * one before. It leaves behind the chassis and its zero height, which SetSuspensionPreview works
 * from.
 */
#include "game/frontend/GarageController.h"

#include <algorithm>

#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/trackdevices/AmbientMovers.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

void GarageController::Initialize() {
    assetCollection = &ArchiveAssetCollection::Instance();
    assetCollection->RegisterCarTemplates(GetEngine());
}

Velk_CarController* GarageController::CurrentController() const {
    return currentCar ? currentCar->GetComponent<Velk_CarController>() : nullptr;
}

CarCustomizeKeeper* GarageController::CurrentKeeper() const {
    return currentCar ? currentCar->GetComponent<CarCustomizeKeeper>() : nullptr;
}

void GarageController::LoadCarModel(int index) {
    if (!assetCollection) Initialize();
    // Shadows go off before any early return, so a failed load leaves none on an empty turntable.
    if (carShadowTransform) carShadowTransform->Owner().SetActive(false);
    for (Transform* w : wheelShadowTransforms)
        if (w) w->Owner().SetActive(false);
    if (currentCar) {
        currentCar->SetActive(false);
        GetEngine().Destroy(currentCar);
        currentCar = nullptr;
    }
    chassis = nullptr;
    if (chassisOscilation) chassisOscilation->SetEnabled(false);
    // An index outside the catalogue, such as -1, just clears the turntable.
    if (index < 0 || index >= int(assetCollection->cars.size()) || !carPlacePoint) return;
    currentCarIndex = index;
    const ArchiveCarTemplate& tpl = assetCollection->cars[size_t(index)];
    SceneObject* car = GetEngine().Instantiate(tpl.id, carPlacePoint->Position(), carPlacePoint->Rotation());
    if (!car) return;
    currentCar = car;
    // Shares the template's record instead of copying it, so an edit through this pointer also
    // changes the catalogue entry.
    currentCustomizeProperty = tpl.property;
    Velk_CarController* controller = car->GetComponent<Velk_CarController>();
    auto* keeper = car->GetComponent<CarCustomizeKeeper>();
    if (keeper && tpl.property) keeper->property = tpl.property;
    // Wheels, paint, decal and ride height from the record; the car stays a frozen display.
    if (controller) {
        if (Velk_CarBuilder* builder = Velk_CarBuilder::Instance()) builder->Build(controller);
        if (RigidBody* body = controller->rigid.Get()) body->SetKinematic(true);
    }
    auto* visuals = car->GetComponent<CarVisualKeeper>();
    Transform& t = car->GetTransform();
    const float placeY = carPlacePoint->Position().y;

    // Level the car on its wheels, then set the lowest wheel bottom on the turntable.
    auto wheelBottom = [&](int i) {
        Transform* w = visuals && visuals->wheelPositions[size_t(i)] ? &visuals->wheelPositions[size_t(i)]->GetTransform() : nullptr;
        return w ? w->Position().y - visuals->wheelRadius : t.Position().y;
    };
    if (visuals && visuals->wheelPositions[0] && visuals->wheelPositions[2]) {
        const Vec3 F = visuals->wheelPositions[0]->GetTransform().Position();
        const Vec3 R = visuals->wheelPositions[2]->GetTransform().Position();
        const Vec3 fwd = t.Forward();
        // Wheel distance along the car. A front wheel 0.05 higher over a run of 2.5 gives about
        // 1.15 degrees to take out; a run near zero has no usable slope, so the car is left as it
        // is.
        const float run = Math::Dot(F - R, fwd);
        if (std::abs(run) > 1e-3f) {
            const float angle = std::atan2(F.y - R.y, run) * 57.29578f;
            t.SetLocalRotation(Math::AngleAxis(angle, t.Right()) * t.LocalRotation());
        }
    }
    // Measured after levelling, which moves the wheels. With the lowest bottom at 0.35 and the
    // turntable at 0.30, the car moves down 0.05.
    float lowest = wheelBottom(0);
    for (int i = 1; i < 4; ++i) lowest = std::min(lowest, wheelBottom(i));
    t.SetPosition(t.Position() - Vec3(0.0f, lowest - placeY, 0.0f));

    // Centre the body over the turntable, along the car.
    Bounds bounds;
    // The first box is copied, not merged, so the default Bounds value cannot stretch the result.
    bool haveBounds = false;
    if (visuals)
        for (const auto& r : visuals->mainRenderers)
            if (MeshRenderer* mr = r.Get()) {
                Bounds b = mr->WorldBounds();
                if (!haveBounds) {
                    bounds = b;
                    haveBounds = true;
                } else {
                    bounds.Encapsulate(b);
                }
            }
    if (haveBounds) {
        const Vec3 off = bounds.center - carPlacePoint->Position();
        const Vec3 along = t.Forward() * Math::Dot(off, t.Forward());
        t.SetPosition(t.Position() - along);
        // The box moves with the car, so the body shadow can use its centre without measuring
        // again.
        bounds.center -= along;
    }

    // Soft shadows under the body and each wheel.
    if (carShadowTransform && haveBounds) {
        carShadowTransform->Owner().SetActive(true);
        carShadowTransform->SetPosition(Vec3(bounds.center.x, placeY + 0.012f, bounds.center.z));
        carShadowTransform->SetRotation(t.Rotation());
        // The shadow lies in the car's frame, so its size follows the car's own length and width.
        const Vec3 halfLocal(0.5f * visuals->wheelWidth + std::abs(Math::Dot(bounds.extents, t.Right())),
                             1.0f, std::abs(Math::Dot(bounds.extents, t.Forward())));
        // Dividing by the half size at scale 1 turns a length into a scale: a half length of 2.2
        // with shadowExtend.z 1 gives 2.42.
        carShadowTransform->SetLocalScale(Vec3(halfLocal.x / shadowExtend.x * 1.3f, 1.0f, halfLocal.z / shadowExtend.z * 1.1f));
    }
    if (visuals)
        for (int i = 0; i < 4; ++i) {
            Transform* s = wheelShadowTransforms[size_t(i)];
            SceneObject* w = visuals->wheelPositions[size_t(i)].Get();
            if (!s || !w) continue;
            s->Owner().SetActive(true);
            const Vec3 p = w->GetTransform().Position();
            s->SetPosition(Vec3(p.x, placeY + 0.016f, p.z));
        }
    if (visuals && visuals->shadowRenderer) visuals->shadowRenderer->castShadows = false;

    // The chassis drops onto its spring.
    chassis = t.ChildCount() > 0 ? t.GetChild(0) : nullptr;
    suspensionDirection = Vector3::up;
    if (chassis) {
        // The height is subtracted and then added back, so target is where the chassis already
        // stands. With h 0.06 the start lies 0.06 below it, the zero that previews count from.
        const float h = tpl.property ? Math::Clamp01(tpl.property->suspension) * CarCustomizeProperty::maxSuspensionDistance : 0.0f;
        chassisStartPosition = chassis->Position() - suspensionDirection * h;
        const Vec3 target = chassisStartPosition + suspensionDirection * h;
        if (chassisOscilation) {
            chassisOscilation->GetTransform().SetPosition(target);
            chassisOscilation->SetEnabled(true);
            // Lifted 0.12 above its rest position, the chassis has somewhere to fall from.
            chassis->SetPosition(target + (useSpring ? Vec3(0.0f, 0.12f, 0.0f) : Vec3(0.0f)));
            chassisOscilation->SetTarget(chassis);
        }
    }
    // Clearing useSpring skips the drop for one completed load; a load that returns early leaves
    // the flag as it was.
    useSpring = true;
    TurnFrontWheels();
}

// Sets the rotation outright instead of adding to it, so repeated calls still give 25 degrees.
void GarageController::TurnFrontWheels() {
    auto* visuals = currentCar ? currentCar->GetComponent<CarVisualKeeper>() : nullptr;
    if (!visuals) return;
    for (int i = 0; i < 2; ++i)
        if (SceneObject* w = visuals->wheelPositions[size_t(i)].Get()) w->GetTransform().SetLocalRotation(Math::Euler(0.0f, 25.0f, 0.0f));
}

// Moves only the spring's anchor: 0.5 puts it 0.05 above chassisStartPosition, and values outside
// 0..1 are clamped.
void GarageController::SetSuspensionPreview(float value) {
    if (!chassisOscilation || !chassis) return;
    chassisOscilation->GetTransform().SetPosition(chassisStartPosition + suspensionDirection * (Math::Clamp01(value) * 0.1f));
}

}  // namespace vantor
