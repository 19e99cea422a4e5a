// Building a car from the catalogue (template + car builder) and denting the heaviest body.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

namespace {
using namespace vantor;

struct Garage {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Garage() {
        Log::SetQuiet(true);
        std::string error;
        ResetAndLoadVelkVehicleSettings(error);
        engine->AddSystem<PhysicsWorld>()->SetGravity({0.0f, -9.8f, 0.0f});
        ArchiveAssetCollection::Instance().RegisterCarTemplates(*engine);
        // Shapes and images are made once per process; the first car pays for them.
        for (const auto& car : ArchiveAssetCollection::Instance().cars) Build(car.id, false);
        engine->RunFrames(1);
    }
    Velk_CarController* Build(const std::string& id, bool keep) {
        SceneObject* car = engine->Instantiate(id, Vec3(0.0f), Math::Identity());
        auto* c = car->GetComponent<Velk_CarController>();
        Velk_CarBuilder::Instance()->Build(c);
        if (!keep) engine->DestroyImmediate(car);
        return keep ? c : nullptr;
    }
};

// One car of the catalogue in turn, per iteration: instantiate the template, build it
// (wheel sets, paint, ride height, freeze), and remove it again.
void BM_CarBuild_FromCatalogue(benchmark::State& state) {
    Garage g;
    const auto& cars = ArchiveAssetCollection::Instance().cars;
    size_t i = 0;
    for (auto _ : state) {
        g.Build(cars[i % cars.size()].id, false);
        ++i;
    }
    // Seconds per build (target: under 2 ms).
    state.counters["per_build"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarBuild_FromCatalogue)->Unit(benchmark::kMicrosecond);

// A hard hit at the front of the car with the most body vertices.
void BM_CarDent_HeaviestBody(benchmark::State& state) {
    Garage g;
    Velk_CarController* heaviest = nullptr;
    size_t most = 0;
    for (const auto& car : ArchiveAssetCollection::Instance().cars) {
        Velk_CarController* c = g.Build(car.id, true);
        size_t n = 0;
        for (auto& r : c->deformableMeshFilters) n += r->mesh->Data().VertexCount();
        if (n > most) {
            most = n;
            heaviest = c;
        }
    }
    Collision hit;
    hit.relativeVelocity = {0.0f, 0.0f, -16.7f};  // 60 km/h into a wall
    for (float x : {-0.6f, 0.6f})
        for (float y : {0.2f, 0.6f}) {
            ContactPoint p;
            p.point = heaviest->GetTransform().TransformPoint({x, y, 2.2f});
            p.normal = Vector3::back;
            hit.contacts.push_back(p);
        }
    for (auto _ : state) heaviest->OnCollisionBegin(hit);
    state.counters["vertices"] = double(most);
    // Seconds per dent (target: under 0.5 ms).
    state.counters["per_dent"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarDent_HeaviestBody)->Unit(benchmark::kMicrosecond);

}  // namespace
