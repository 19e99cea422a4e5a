// Level figures: building each level from its file (target under 100 ms), and what one
// frame of driving it asks of the renderer (triangles and draw calls, scene side, null
// backend).
#include <chrono>

#include <benchmark/benchmark.h>

#include "content/builders/LevelRun.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraTarget.h"
#include "game/cameras/VelkCamera.h"
#include "game/session/LevelLoader.h"
#include "game/session/TrackDataManager.h"
#include "tests/content/builders/WorstLevel.h"

namespace {
using namespace vantor;

std::string LevelFile(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%02d.json", n);
    return TrackDataManager::DefaultFolder() + name;
}

void BM_LevelBuildFromFile(benchmark::State& state) {
    Log::SetQuiet(true);
    const int n = static_cast<int>(state.range(0));
    size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->AddSystem<PhysicsWorld>();
        state.ResumeTiming();
        LevelData data;
        std::string error;
        if (!LevelLoader::LoadFile(LevelFile(n), data, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        BuiltLevel b = BuildLevel(*engine, data);
        engine->RunFrames(1);  // colliders join the physics world
        triangles = b.triangleCount;
        benchmark::DoNotOptimize(b.root);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["track_triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LevelBuildFromFile)->DenseRange(1, 14)->Unit(benchmark::kMillisecond);

class BodyTarget : public Component, public CameraTargetSource {
public:
    Ref<RigidBody> body;
    CameraTargetState ReadCameraTarget() const override {
        CameraTargetState s;
        s.position = GetTransform().Position();
        s.localPosition = GetTransform().LocalPosition();
        s.velocity = body ? body->Velocity() : Vec3(0.0f);
        s.right = GetTransform().Right();
        s.speed = Math::Magnitude(s.velocity) * 3.6f;
        return s;
    }
};

// Per frame while the autopilot drives the first 20 s, seen by the chase camera.
void BM_LevelDrivingFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    const int n = static_cast<int>(state.range(0));
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(n);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    Renderer* renderer = engine.AddSystem<Renderer>(engine);
    ApplyLevelLook(*renderer, *data);
    std::string error;
    LevelRun run(engine, *data, "car_1", true, error);
    if (!run.Ok()) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto* target = run.car->AddComponent<BodyTarget>();
    target->body = run.car->GetComponent<RigidBody>();
    VelkCamera* cam = VelkCamera::CreateRig(engine);
    cam->SetTarget(target);
    double drawCalls = 0, triangles = 0, frames = 0;
    int frame = 0;
    for (auto _ : state) {
        engine.RunFrames(1);
        run.Update();
        drawCalls += renderer->Stats().drawCalls;
        triangles += renderer->Stats().triangles;
        frames += 1;
        if (++frame % 1200 == 0) {  // start the drive again every 20 s
            state.PauseTiming();
            run.car->GetComponent<RigidBody>()->SetVelocity(Vec3(0.0f));
            state.ResumeTiming();
        }
    }
    state.counters["draw_calls_per_frame"] = drawCalls / std::max(1.0, frames);
    state.counters["triangles_per_frame"] = triangles / std::max(1.0, frames);
}
BENCHMARK(BM_LevelDrivingFrame)->DenseRange(1, 14)->Iterations(1200)->Unit(benchmark::kMillisecond);

// Game logic and physics of one 60 Hz frame, headless (no renderer): the autopilot drives
// the whole track, devices and dressing included, and starts again at the finish. The
// budget is 1 ms a frame; frame_cpu_ms is the mean, budget_share the mean over 1 ms.
void BM_LevelFrameCpu(benchmark::State& state) {
    Log::SetQuiet(true);
    const int n = static_cast<int>(state.range(0));
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(n);
    if (!data) {
        state.SkipWithError("no such track");
        return;
    }
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    std::string error;
    LevelRun run(engine, *data, "car_1", true, error);
    if (!run.Ok()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double frames = 0, restarts = 0, seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.RunFrames(1);
        const LevelRunState st = run.Update();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (st != LevelRunState::Driving) {
            state.PauseTiming();
            run.Restart();
            restarts += 1;
            state.ResumeTiming();
        }
        frames += 1;
    }
    state.counters["frame_cpu_ms"] = seconds * 1e3 / std::max(1.0, frames);
    state.counters["restarts"] = restarts;
}
BENCHMARK(BM_LevelFrameCpu)->DenseRange(7, 14)->Iterations(4800)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
using namespace vantor;

// The heaviest level the loader accepts, per swept kind: reading and building it, and its
// triangles (the bound the loader keeps to builds this well under a second).
void BM_LevelBuildWorstAccepted(benchmark::State& state) {
    Log::SetQuiet(true);
    static const char* kinds[] = {"road", "walled_road", "tube", "metal", "rainbow", "gutter", "dot_track"};
    const std::string kind = kinds[state.range(0)];
    const std::string text = test::WorstAcceptedLevel(kind);
    size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->AddSystem<PhysicsWorld>();
        state.ResumeTiming();
        LevelData data;
        std::string error;
        if (!LevelLoader::Parse(text, "worst.json", data, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        BuiltLevel b = BuildLevel(*engine, data);
        engine->RunFrames(1);
        triangles = b.triangleCount;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind);
    state.counters["track_triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LevelBuildWorstAccepted)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
