#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/time/Engine.h"

namespace vantor {
namespace {

// The cheapest useful per-frame component: what remains of the frame time is the loop.
class Spinner : public Component {
public:
    void OnFrame() override { ++frames; }
    uint64_t frames = 0;
};

constexpr int kObjects = 10000;

// scattered = 1: other allocations between the objects, as in a scene built over time, so
// the components do not sit neatly one after another in memory.
void BM_FrameLoop(benchmark::State& state) {
    const bool scattered = state.range(0) != 0;
    Engine engine(EngineConfig{1.0f / 60.0f, 8});
    std::vector<Spinner*> spinners;
    std::vector<std::unique_ptr<char[]>> clutter;
    std::mt19937 rng(1);
    spinners.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        if (scattered) clutter.emplace_back(new char[64 + rng() % 512]);
        spinners.push_back(engine.CreateObject("spinner")->AddComponent<Spinner>());
    }
    if (scattered)
        for (size_t i = 0; i < clutter.size(); i += 2) clutter[i].reset();
    engine.RunFrames(2);  // past the start-up calls
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
    }
    uint64_t calls = 0;
    for (Spinner* s : spinners) calls += s->frames;
    benchmark::DoNotOptimize(calls);
    // Seconds per frame and per component call (the component's own work is one increment).
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
