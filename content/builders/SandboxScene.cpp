/*
 * Assembles a drivable sandbox and keeps it running each frame. BuildSandboxScene creates the
 * world, ground, car, chase camera and skid-mark object, then links the car and camera to a
 * SandboxDriver. From then on the driver turns keys or scripted values into the controller's
 * inputs, while SkidmarkView copies new segments from the shared skid-mark data into the render
 * strips.
 */
#include "content/builders/SandboxScene.h"

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include <algorithm>

#include "engine/input/Input.h"
#include "engine/render/ParticleSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/VelkSkidmarks.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

// Sets the pose on both the rigid body and the transform so the two agree, and clears both
// velocities so the car does not carry its old motion into the start. The camera is reset too and
// pointed along the start heading. Without a body, the transform and camera are still reset.
void SandboxDriver::ResetCar() {
    Velk_CarController* c = car.Get();
    if (!c) return;
    if (RigidBody* rb = c->rigid.Get()) {
        rb->SetVelocity(Vec3(0.0f));
        rb->SetAngularVelocity(Vec3(0.0f));
        rb->SetPosition(startPosition);
        rb->SetRotation(startRotation);
    }
    c->GetTransform().SetPositionAndRotation(startPosition, startRotation);
    if (VelkCamera* cam = chaseCamera.Get()) {
        cam->ResetState();
        cam->Blend(startRotation * Vector3::forward);
    }
}

void SandboxDriver::OnFrame() {
    Velk_CarController* c = car.Get();
    if (!c) return;
    if (!scripted && Input::GetKeyDown(Key::R)) ResetCar();
    float v = scripted ? scriptedGas : Input::GetAxis("Vertical");
    // One signed axis feeds two pedals that are never negative: 0.6 gives gas 0.6 and brake 0,
    // while -0.6 gives gas 0 and brake 0.6.
    c->gasInput = std::max(v, 0.0f);
    c->brakeInput = std::max(-v, 0.0f);
    c->handSteerInput = scripted ? scriptedSteer : Input::GetAxis("Horizontal");
    c->handbrakeInput = (!scripted && Input::GetKey(Key::Space)) ? 1.0f : 0.0f;
}

void SkidmarkView::OnFrame() {
    VelkSkidmarks* data = Velk_Settings::Instance().skidmarks.get();
    auto* strips = GetComponent<SkidMarks>();
    if (!data || !strips) return;
    const auto& segs = data->Segments();
    // A changed segment count makes the old index mapping meaningless, so every entry goes back to
    // -1, meaning no strip point yet.
    if (stripIndex.size() != segs.size()) stripIndex.assign(segs.size(), -1);
    if (data->Serial() == seenSerial) return;
    // Oldest first, so a segment's predecessor is handed over before it.
    std::vector<int> fresh;
    // Serials tell new segments from those already handed over, so a slot that is rewritten with a
    // higher serial is picked up again. As seenSerial starts at 0, a segment with serial 0 is
    // never taken.
    for (int i = 0; i < int(segs.size()); ++i)
        if (segs[size_t(i)].serial > seenSerial) fresh.push_back(i);
    std::sort(fresh.begin(), fresh.end(), [&](int a, int b) { return segs[size_t(a)].serial < segs[size_t(b)].serial; });
    for (int i : fresh) {
        const VelkSkidSegment& s = segs[size_t(i)];
        // The predecessor is a segment index and has to be translated to the strip's own index. It
        // stays -1 when there is no valid predecessor or that one was never handed over.
        int last = s.previous >= 0 && s.previous < int(stripIndex.size()) ? stripIndex[size_t(s.previous)] : -1;
        if (s.width > 0.0f) strips->width = s.width;
        stripIndex[size_t(i)] = strips->AddSkidMark(s.position, s.normal, s.intensity, last);
    }
    seenSerial = data->Serial();
}

bool BuildSandboxScene(Engine& engine, const std::string& carId, SandboxScene& out, std::string& error,
                       const SandboxLayout& layout) {
    if (!ResetAndLoadVelkVehicleSettings(error)) return false;
    std::vector<std::string> errors;
    const auto specs = LoadVelkCarDefinitions(VelkCarContentDir(), errors);
    const VelkCarDefinition* spec = nullptr;
    // The definition serves only as a check that the id exists. Load errors are reported only when
    // it is missing, so a bad record elsewhere does not stop a known car.
    for (const auto& s : specs)
        if (s.id == carId) spec = &s;
    if (!spec) {
        error = "no car \"" + carId + "\"";
        for (auto& e : errors) error += "\n" + e;
        return false;
    }

    const int groundLayer = EnsureVelkLayer("Ground");
    EnsureVelkLayer("Track");
    out.world = engine.GetSystem<PhysicsWorld>();
    if (!out.world) out.world = engine.AddSystem<PhysicsWorld>();
    out.world->SetGravity({0.0f, -9.8f, 0.0f});
    out.ground = CreateSandboxGround(engine, groundLayer, layout);

    ArchiveAssetCollection::Instance().RegisterCarTemplates(engine);
    // Just above the car's resting height: a longer drop would be fast enough for the chase
    // camera to take the fall for a heading.
    const Vec3 start = layout.start + Vec3(0.0f, 0.42f, 0.0f);
    out.car = engine.Instantiate(carId, start, Math::Identity());
    out.controller = out.car ? out.car->GetComponent<Velk_CarController>() : nullptr;
    out.body = out.car ? out.car->GetComponent<RigidBody>() : nullptr;
    // By this point the world and ground are already in the engine, and a false return leaves them
    // there.
    if (!out.controller || !out.body) {
        error = "car \"" + carId + "\" has no controller or body";
        return false;
    }
    Velk_CarBuilder::Instance()->Build(out.controller);
    Velk_CarBuilder::EnableBuiltCar(out.controller);

    out.camera = VelkCamera::CreateRig(engine);
    out.camera->SetTarget(out.controller);
    // A lower chase position than the rig's defaults: more of the car's flank and wheels and
    // more sky in view.
    out.camera->ResetState(6.5f, 0.0f, 2.4f);
    out.camera->Blend(Vector3::forward);

    SceneObject* skids = engine.CreateObject("Skidmarks");
    skids->AddComponent<SkidMarks>()->maxSegments = 2048;
    // Has to sit on the same object as SkidMarks, which it looks up with GetComponent every frame.
    skids->AddComponent<SkidmarkView>();

    out.driver = engine.CreateObject("SandboxDriver")->AddComponent<SandboxDriver>();
    out.driver->car = out.controller;
    out.driver->chaseCamera = out.camera;
    // startRotation keeps its default identity, the rotation the car was instantiated with, so a
    // reset restores the same pose.
    out.driver->startPosition = start;
    return true;
}

}  // namespace vantor
