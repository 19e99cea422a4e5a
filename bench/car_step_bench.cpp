// The car's own work per physics step and per frame: the controller and its four wheels,
// without the physics world's simulation (measured separately by the physics benchmarks).
#include <benchmark/benchmark.h>

#include <memory>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace {
using namespace vantor;

struct DrivingCar {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Velk_CarController* c = nullptr;
    RigidBody* body = nullptr;
    std::vector<Velk_WheelCollider*> wheels;

    DrivingCar() {
        Log::SetQuiet(true);
        Velk_Settings::ResetToDefaults();
        VelkGroundMaterials::ResetToDefaults();

        auto* world = engine->AddSystem<PhysicsWorld>();
        world->SetGravity({0.0f, -9.8f, 0.0f});
        BuildVelkTestGround(*engine, EnsureVelkLayer("Ground"));
        std::vector<std::string> errors;
        auto defs = LoadVelkCarDefinitions(VelkCarContentDir(), errors);
        RegisterVelkCarTemplates(*engine, defs);
        SceneObject* car = engine->Instantiate("car_1", Vec3(0.0f, 0.6f, 0.0f), Math::Identity());
        c = car->GetComponent<Velk_CarController>();
        body = car->GetComponent<RigidBody>();
        for (auto& w : c->allWheelColliders) wheels.push_back(w.Get());
        // Engine on, then a few seconds of full throttle with some steering: every aid and
        // the ground-friction path are live.
        engine->RunFrames(90);
        c->useNOS = true;
        c->boostInput = 2.0f;
        for (int i = 0; i < 240; ++i) {
            c->gasInput = 1.0f;
            c->handSteerInput = 0.3f;
            engine->RunFrames(1);
        }
    }
};

void BM_CarStep_PhysicsStep(benchmark::State& state) {
    DrivingCar car;
    Vec3 v = car.body->Velocity(), w = car.body->AngularVelocity();
    for (auto _ : state) {
        car.c->OnPhysicsStep();
        for (auto* wheel : car.wheels) wheel->OnPhysicsStep();
        // Keep the car in the same state: the step changes the body's velocity.
        car.body->SetVelocity(v);
        car.body->SetAngularVelocity(w);
    }
    state.counters["time_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarStep_PhysicsStep);

void BM_CarStep_Frame(benchmark::State& state) {
    DrivingCar car;
    for (auto _ : state) {
        car.c->OnFrame();
        for (auto* wheel : car.wheels) wheel->OnFrame();
    }
    state.counters["time_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarStep_Frame);

// For scale: a whole physics step of the world with the car in it (simulation included).
void BM_CarStep_WorldStepWithOneCar(benchmark::State& state) {
    DrivingCar car;
    auto& engine = *car.engine;
    for (auto _ : state) {
        car.c->gasInput = 1.0f;
        car.c->handSteerInput = 1.0f;  // circles: stays on the ground however long it runs
        engine.Frame(0.02f);
    }
    state.counters["time_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarStep_WorldStepWithOneCar);

}  // namespace
