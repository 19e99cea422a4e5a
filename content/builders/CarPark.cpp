/*
 * Lays a drivable deck beside the on-foot platform, parks catalogue cars on it and switches the
 * player between walking and driving. BuildCarPark loads settings and templates first, because
 * PlaceParkedCar instantiates cars by id, then wires the key component to the interactor and both
 * cameras. After that the interactor's seated state steers everything: CarParkKeys compares it
 * with its own flag each frame to hand over cameras and inputs, and WindowViewCamera reads it
 * after the frame to replace the chase view.
 */
#include "content/builders/CarPark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/builders/VelkCarTemplates.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "engine/render/Camera.h"
#include "game/cameras/TPSCamera.h"
#include "game/cameras/VelkCamera.h"
#include "game/character/CarInteractable.h"
#include "game/character/CarInteractor.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/GameUtility.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/session/CharacterVolumeEnterCar.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/VelkGroundMaterials.h"

namespace vantor {

bool PrepareCatalogueCars(Engine& engine, std::string& error) {
    if (!ResetAndLoadVelkVehicleSettings(error)) return false;
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (catalogue.cars.empty()) {
        // An empty catalogue is often the result of failed loads, so their messages follow, one
        // per line.
        error = "the catalogue has no cars";
        for (const auto& e : catalogue.LoadErrors()) error += "\n" + e;
        return false;
    }
    catalogue.RegisterCarTemplates(engine);
    return true;
}

Velk_CarController* PlaceParkedCar(Engine& engine, const std::string& id, const Vec3& position, float yaw,
                                   Collider* ground, SceneObject** volumeOut) {
    const Quat rotation = Math::Euler(0.0f, yaw, 0.0f);
    SceneObject* car = engine.Instantiate(id, position, rotation);
    auto* controller = car ? car->GetComponent<Velk_CarController>() : nullptr;
    if (!controller) return nullptr;
    Velk_CarBuilder::Build(controller, ground, rotation * Vector3::forward);
    CarInteractable* interactable = GameUtility::GetCarInteractable(controller);
    // A car without an interactable is still returned, but gets no volume and volumeOut is left
    // untouched; callers should preset it to null.
    if (!interactable) return controller;
    Vec3 size(4.0f, 2.0f, 4.0f);
    if (auto* visuals = car->GetComponent<CarVisualKeeper>())
        if (!visuals->mainRenderers.empty() && visuals->mainRenderers.front() && visuals->mainRenderers.front()->mesh)
            size = visuals->mainRenderers.front()->mesh->GetBounds().Size();
    SceneObject* volume = engine.CreateObject(id + " Enter Volume");
    volume->tag = "EnterCar";
    // Read back from the car after Build, so the volume matches where the car stands by then, not
    // the requested position.
    volume->GetTransform().SetPositionAndRotation(car->GetTransform().Position(), car->GetTransform().Rotation());
    auto* box = volume->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // Only the footprint comes from the mesh bounds. With the 4 m fallback each side is 4 + 2 *
    // 8.5 = 21 m; the height is fixed, reaching from 0.5 m below the car's origin to 2.5 m above
    // it.
    box->size = Vec3(size.x + 2.0f * kEnterCarReach, 3.0f, size.z + 2.0f * kEnterCarReach);
    box->center = Vec3(0.0f, 1.0f, 0.0f);
    volume->AddComponent<CharacterVolumeEnterCar>()->carInteractable = interactable;
    if (volumeOut) *volumeOut = volume;
    return controller;
}

void CarParkKeys::OnStart() {
    CarInteractor* in = interactor.Get();
    if (!in) return;
    in->OnTriggerEnterCar = [](bool inside) {
        if (inside) std::printf("near a car: press E to get in\n");
    };
}

// While seated with a car, a press can only get the character out: above the threshold speed
// through ExitCar, at or below it through LeaveCar. Otherwise it starts getting in, unless that is
// already under way.
void CarParkKeys::PressEnter() {
    CarInteractor* in = interactor.Get();
    if (!in) return;
    Velk_CarController* car = in->carController.Get();
    if (in->IsSeated() && car) {
        if (car->speed > CarInteractor::exitCarSpeedThreshold) in->ExitCar();
        else in->LeaveCar();
        return;
    }
    if (!in->isEnteringVehicle) in->EnterCar();
}

// The driving flag remembers last frame's state, so each camera handover runs once, on the change,
// and not on every frame. enterPressed works even when scripted is set, which only cuts off the
// real keys.
void CarParkKeys::OnFrame() {
    CarInteractor* in = interactor.Get();
    if (!in) return;
    if ((!scripted && Input::GetKeyDown(Key::E)) || enterPressed) {
        enterPressed = false;
        PressEnter();
    }
    Velk_CarController* car = in->carController.Get();
    VelkCamera* c = chase.Get();
    TPSCamera* t = onFoot.Get();
    if (in->IsSeated() && !driving && car && c) {
        // In the seat: the chase camera takes over from behind the car.
        driving = true;
        // The target goes in before the object is switched on, so the camera is not active without
        // its car.
        c->SetTarget(car);
        c->Owner().SetActive(true);
        c->ResetState();
        c->Blend(car->GetTransform().Forward());
        if (t) t->Owner().SetActive(false);
    }
    if (driving && !in->IsSeated()) {
        driving = false;
        if (c) c->Owner().SetActive(false);
        if (t) t->Owner().SetActive(true);
        if (car) {
            // The block below stops writing once driving is false, so the last pedal and steering
            // values would otherwise stay on the car.
            car->GasInput(0.0f);
            car->BrakeInput(0.0f);
            car->handSteerInput = 0.0f;
        }
    }
    if (driving && car && !scripted) {
        // One axis feeds both pedals, and the clamps keep them apart: -0.6 gives gas 0 and brake
        // 0.6.
        const float v = Input::GetAxis("Vertical");
        car->GasInput(std::max(0.0f, v));
        car->BrakeInput(std::max(0.0f, -v));
        car->handSteerInput = Input::GetAxis("Horizontal");
        car->handbrakeInput = Input::GetKey(Key::Space) ? 1.0f : 0.0f;
    }
}

void WindowViewCamera::OnAfterFrame() {
    CarInteractor* in = interactor.Get();
    Velk_CarController* car = in ? in->carController.Get() : nullptr;
    auto* look = car ? car->GetComponent<CarVisualKeeper>() : nullptr;
    Camera* camera = GetComponent<Camera>();
    if (!camera) return;
    const bool show = in && in->IsSeated() && look;
    // Only the camera component is switched, not its object, so this method keeps running and can
    // notice the next time the character sits down.
    camera->SetEnabled(show);
    if (!show) return;
    // Repeated on each seated frame, because CarParkKeys switches the chase camera on when driving
    // begins.
    if (VelkCamera* c = chase.Get()) c->Owner().SetActive(false);
    // A step out from the door, a little ahead of the seat and just over the belt line,
    // looking back in at the driver's face.
    const Transform& ct = car->GetTransform();
    const Vec3 head = look->seatPoint + Vec3(0.0f, 0.5f, 0.05f);
    // Both points are in car space. The driver's door is on the negative x side, so subtracting
    // moves outwards: a hinge at -0.9 puts the eye at -3.6.
    const Vec3 eye(look->doorHinge.x - 2.7f, look->doorHinge.y + 0.3f, look->seatPoint.z + 0.8f);
    GetTransform().SetPosition(ct.TransformPoint(eye));
    GetTransform().LookAt(ct.TransformPoint(head));
}

WindowViewCamera* AddWindowView(Engine& engine, CarPark& park) {
    SceneObject* o = engine.CreateObject("Window View Camera");
    auto* camera = o->AddComponent<Camera>();
    camera->fieldOfView = 45.0f;
    camera->nearClipPlane = 0.1f;
    camera->depth = 5;
    camera->SetEnabled(false);
    auto* view = o->AddComponent<WindowViewCamera>();
    // Without keys the reference stays empty, and OnAfterFrame then keeps this camera off.
    view->interactor = park.keys ? park.keys->interactor : Ref<CarInteractor>();
    view->chase = park.chase;
    return view;
}

// On failure nothing is rolled back: an unknown third id returns false with the deck and two cars
// already in out, and the chase camera and keys not yet created.
bool BuildCarPark(Engine& engine, OnFootGround& ground, CarPark& out, std::string& error, const std::vector<std::string>& carIds) {
    if (!PrepareCatalogueCars(engine, error)) return false;
    const int track = Layers::FromName("Track");
    const float top = ground.platformTop, half = ground.platformHalf;
    // The deck joins the platform's far edge and runs on for a drive: asphalt with lane marks.
    const float deckWidth = 60.0f, deckLength = 240.0f;
    // Half the deck length past the platform's edge, so the deck runs from half to half + 240 with
    // no gap.
    const Vec3 deckCentre(0.0f, top, half + deckLength * 0.5f);
    MeshBuilder b;
    b.Box(Vec3(0, -0.2f, 0), Vec3(deckWidth, 0.4f, deckLength), Color(0.3f, 0.31f, 0.34f, 1));
    for (float z = -deckLength * 0.5f + 4.0f; z < deckLength * 0.5f; z += 8.0f)
        b.Box(Vec3(0, 0.01f, z), Vec3(0.25f, 0.02f, 3.0f), Color(0.95f, 0.9f, 0.4f, 1));
    for (float x : {-deckWidth * 0.5f + 0.3f, deckWidth * 0.5f - 0.3f})
        b.Box(Vec3(x, 0.01f, 0), Vec3(0.3f, 0.02f, deckLength), Color(0.95f, 0.95f, 0.95f, 1));
    // Parking bays marked in white.
    for (int i = 0; i <= int(carIds.size()); ++i)
        b.Box(Vec3(-9.0f + i * 6.0f, 0.01f, -deckLength * 0.5f + 9.0f), Vec3(0.15f, 0.02f, 6.0f), Color(1, 1, 1, 1));
    SceneObject* deck = engine.CreateObject("Car Park Deck");
    deck->SetLayer(track);
    deck->GetTransform().SetPosition(deckCentre);
    auto* r = deck->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(b.data);
    r->materials = {std::make_shared<Material>(ShaderKind::Lit, "Asphalt")};
    r->isStatic = true;
    // The same box as the drawn slab, its top level with the platform. The painted marks rise 2 cm
    // above it and have no collider.
    auto* box = deck->AddComponent<BoxCollider>();
    box->center = Vec3(0, -0.2f, 0);
    box->size = Vec3(deckWidth, 0.4f, deckLength);
    out.deck = box;
    engine.RunFrames(1);  // the deck joins the physics world before the cars stand on it

    for (size_t i = 0; i < carIds.size(); ++i) {
        // Must agree with the bay lines above: three cars give lines at x = -9, -3, 3 and 9, and
        // cars at -6, 0 and 6, midway between them. The bays' local z of -120 + 9 is half + 9 in
        // the world.
        const Vec3 at(-6.0f + float(i) * 6.0f, top + 1.5f, half + 9.0f);
        SceneObject* volume = nullptr;
        Velk_CarController* car = PlaceParkedCar(engine, carIds[i], at, 0.0f, box, &volume);
        if (!car) {
            error = "no car \"" + carIds[i] + "\" in the catalogue";
            return false;
        }
        out.cars.push_back(car);
        out.volumes.push_back(volume);
    }
    out.chase = VelkCamera::CreateRig(engine);
    // A static slot, so building another car park replaces the camera held here.
    CameraHandleManager::velkCamera = out.chase;
    // The player starts on foot; CarParkKeys switches this on once the character is seated.
    out.chase->Owner().SetActive(false);
    SceneObject* keys = engine.CreateObject("CarParkKeys");
    out.keys = keys->AddComponent<CarParkKeys>();
    out.keys->interactor = ground.parts.interactor;
    out.keys->chase = out.chase;
    out.keys->onFoot = ground.camera;
    return true;
}

}  // namespace vantor
