// The level session's load and tear-down: LoadLevel (level, four dancing characters, the
// save's cars built with their looks, checkpoints, intro) plus ClearLevel of the largest
// level with six cars, target under 100 ms. Also the objects left after a replay (must be 0).
#include <algorithm>

#include <benchmark/benchmark.h>

#include "content/builders/LevelBuilder.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"

namespace {
using namespace vantor;

// The level with the most track triangles (each built once to count them).
int LargestLevelIndex(const TrackDataManager& tracks) {
    int best = 0;
    size_t most = 0;
    for (int i = 0; i < tracks.Count(); ++i)
        if (const LevelData* d = tracks.ForLevelIndex(i)) {
            Engine scratch;
            scratch.AddSystem<PhysicsWorld>();
            const size_t n = BuildLevel(scratch, *d).triangleCount;
            if (n > most) {
                most = n;
                best = i;
            }
        }
    return best;
}

void BM_LevelSessionLoadAndClear(benchmark::State& state) {
    Log::SetQuiet(true);
    auto saved = UserData::current;
    UserData::current = std::make_shared<UserData>();
    UserData::current->CreateDefaultData();
    UserData::current->OnAfterDeserialize();
    // The most a player can field: six selected cars.
    auto& ids = UserData::current->carData.selectedCarIds;
    for (const auto& car : ArchiveAssetCollection::Instance().cars)
        if (ids.size() < size_t(CarData::maxSelectedCarCount) && std::find(ids.begin(), ids.end(), car.id) == ids.end())
            ids.push_back(car.id);
    {
        Engine engine;
        engine.AddSystem<InputSystem>();
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        UISystem::Ensure(engine).SetScreenSize(1280, 720);
        auto tracks = std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder()));
        TrackSceneOptions o;
        o.levelIndex = LargestLevelIndex(*tracks);
        TrackScene scene;
        std::string error;
        if (!BuildTrackScene(engine, tracks, o, scene, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Vantor* s = scene.session;
        engine.RunFrames(2);
        s->ClearLevel();
        engine.RunFrames(1);
        const size_t before = engine.ObjectCount();
        for (auto _ : state) {
            s->LoadLevel();
            engine.RunFrames(1);  // colliders join the world, the first frame runs
            s->ClearLevel();
            engine.RunFrames(1);  // the destroyed objects go
        }
        state.counters["level_number"] = s->trackManager->ForLevelIndex(o.levelIndex)->number;
        state.counters["objects_left"] = static_cast<double>(engine.ObjectCount()) - static_cast<double>(before);
        state.counters["cars"] = static_cast<double>(UserData::current->carData.selectedCarIds.size());
    }
    UserData::current = saved;
}
BENCHMARK(BM_LevelSessionLoadAndClear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
