#include <benchmark/benchmark.h>

#include "engine/time/Engine.h"

namespace vantor {
namespace {

class Marker : public Component {};

// Replacing a scene of n objects (one component each) by a new one of the same size: the
// cost of a level change, not counting what the builder itself does.
void BM_SceneReplace(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    engine.RegisterScene(1, [n](Engine& e) {
        for (int i = 0; i < n; ++i) e.CreateObject("piece")->AddComponent<Marker>();
    });
    engine.LoadSceneNow(1);
    for (auto _ : state) {
        engine.LoadSceneNow(1);
        engine.Frame(1.0f / 60.0f);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SceneReplace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace vantor
