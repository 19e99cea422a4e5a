/*
 * Lines up the catalogue's cars on the sandbox ground under a fixed camera. Settings and catalogue
 * are checked before anything is added to the engine; then come the physics world, the ground and
 * the car templates. One frame has to run before the car loop, because each car's ground is found
 * by a raycast. The controllers and the camera object are handed back through LineupScene.
 */
#include "content/builders/LineupScene.h"

#include <cmath>

#include "content/builders/SandboxGround.h"
#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/VelkGroundMaterials.h"

namespace vantor {

bool BuildLineupScene(Engine& engine, LineupScene& out, std::string& error) {
    if (!ResetAndLoadVelkVehicleSettings(error)) return false;
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    if (catalogue.cars.empty()) {
        error = "the catalogue has no cars";
        for (const auto& e : catalogue.LoadErrors()) error += "\n" + e;
        return false;
    }
    const int groundLayer = EnsureVelkLayer("Ground");
    EnsureVelkLayer("Track");
    PhysicsWorld* world = engine.GetSystem<PhysicsWorld>();
    if (!world) world = engine.AddSystem<PhysicsWorld>();
    world->SetGravity({0.0f, -9.8f, 0.0f});
    // The open field beside the test road, away from the ramp and the loop.
    SandboxLayout layout;
    CreateSandboxGround(engine, groundLayer, layout);
    catalogue.RegisterCarTemplates(engine);
    engine.RunFrames(1);  // the ground's colliders join the world

    // Two rows, each car turned a little towards the camera's right.
    const int perRow = 5;
    const float spacing = 5.6f, rowGap = 7.5f, yaw = 235.0f;
    const Vec3 forward = Math::Euler(0.0f, yaw, 0.0f) * Vector3::forward;
    const int n = static_cast<int>(catalogue.cars.size());
    for (int i = 0; i < n; ++i) {
        int row = i / perRow, col = i % perRow;
        int inRow = std::min(perRow, n - row * perRow);
        // Each row is centred on x = 0 by its own count. With 7 cars the first row runs from -11.2
        // to 11.2 at z = 16, and the two left over stand at -2.8 and 2.8 at z = 23.5.
        Vec3 at((col - (inRow - 1) * 0.5f) * spacing, 3.0f, 16.0f + row * rowGap);
        RaycastHit hit;
        // Cast before the car is created, so the ray cannot hit the car's own colliders. A miss
        // passes a null ground to the builder.
        Collider* ground = world->Raycast(at, Vector3::down, hit, 20.0f) ? hit.collider : nullptr;
        SceneObject* car = engine.Instantiate(catalogue.cars[size_t(i)].id, at, Math::Euler(0.0f, yaw, 0.0f));
        auto* controller = car ? car->GetComponent<Velk_CarController>() : nullptr;
        // A car that fails to instantiate or has no controller is left out, so positions in
        // out.cars can then differ from catalogue indices.
        if (!controller) continue;
        Velk_CarBuilder::Build(controller, ground, forward);
        out.cars.push_back(controller);
    }

    SceneObject* cam = engine.CreateObject("Lineup Camera");
    const Vec3 eye(0.0f, 9.0f, -3.0f), look(0.0f, 0.0f, 22.5f);
    cam->GetTransform().SetPosition(eye);
    cam->GetTransform().SetRotation(Math::LookRotation(look - eye));
    auto* c = cam->AddComponent<Camera>();
    c->fieldOfView = 50.0f;
    c->nearClipPlane = 0.3f;
    c->farClipPlane = 1500.0f;
    out.camera = cam;
    return true;
}

}  // namespace vantor
