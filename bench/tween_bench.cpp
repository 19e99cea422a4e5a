/*
 * Times one engine frame at a fixed 1/60 s step while 1,000 or 10,000 looping tweens run, and
 * reports the cost per tween as well as per frame.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"

namespace vantor {
namespace {

// n endless float tweens ticked once per frame: the cost of busy UI screens.
void BM_TweenUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(EngineConfig{1.0f / 60.0f, 8});
    std::vector<float> values(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        // The lambdas keep this raw pointer, so values gets its full size up front and must not be
        // resized while the tweens run.
        float* v = &values[static_cast<size_t>(i)];
        Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f + 0.001f * i).SetLoops(-1, LoopType::Yoyo);
    }
    engine.RunFrames(1);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    benchmark::DoNotOptimize(values.data());
    // Inverted rate: elapsed time divided by iterations times n.
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
