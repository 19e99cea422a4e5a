/*
 * Stands one car from the content folder on a flat test ground inside its own engine, so a test
 * can step time and read or overwrite the car's state. The constructor resets the shared settings,
 * adds physics and ground, registers the loaded definition as a template and instantiates it. The
 * raw pointers it keeps lead into the engine's objects and hold only while the rig lives. Tests
 * that need wheel contacts first let the car settle with Seconds.
 */
#pragma once
// A car from the content folder on a flat ground, for the vehicle tests.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor::test {

inline int GroundLayer() { return EnsureVelkLayer("Ground"); }

struct CarRig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    PhysicsWorld* world = nullptr;
    SceneObject* car = nullptr;
    Velk_CarController* c = nullptr;
    RigidBody* body = nullptr;

    // extra: called on the filled, still inactive car root (to add parts before it wakes).
    explicit CarRig(const std::string& id = "car_1", std::function<void(SceneObject&)> extra = nullptr,
                    Vec3 at = {0.0f, 0.6f, 0.0f}) {
        // Both resets are static calls, so values left by an earlier test in the same process
        // would otherwise reach this car.
        Velk_Settings::ResetToDefaults();
        VelkGroundMaterials::ResetToDefaults();
        world = engine->AddSystem<PhysicsWorld>();
        world->SetGravity({0.0f, -9.8f, 0.0f});
        BuildVelkTestGround(*engine, GroundLayer());

        VelkCarDefinition def;
        std::string error;
        bool ok = LoadVelkCarDefinition(VelkCarContentDir() + "/" + id + ".json", def, error);
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failed
        // load is reported and the build goes on with def as it is.
        EXPECT_TRUE(ok) << error;
        // The builder keeps its own copies of def and extra, because the template stays registered
        // after these locals are gone.
        engine->GetTemplates().Register("test_car", [def, extra](SceneObject& root) {
            BuildVelkCar(root, def);
            if (extra) extra(root);
        });
        car = engine->Instantiate("test_car", at, Math::Identity());
        c = car->GetComponent<Velk_CarController>();
        body = car->GetComponent<RigidBody>();
    }
    // Time runs at 60 frames a second and the 0.5 rounds to the nearest frame: 1.5 s gives 90.5,
    // cut to 90.
    void Seconds(float s) { engine->RunFrames(static_cast<int>(s * 60.0f + 0.5f)); }
    Velk_WheelCollider* FL() { return c->FrontLeftWheelCollider.Get(); }
    Velk_WheelCollider* FR() { return c->FrontRightWheelCollider.Get(); }
    Velk_WheelCollider* RL() { return c->RearLeftWheelCollider.Get(); }
    Velk_WheelCollider* RR() { return c->RearRightWheelCollider.Get(); }
};

}  // namespace vantor::test
