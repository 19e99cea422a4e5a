#include <benchmark/benchmark.h>

#include "game/audio/SoundBank.h"

namespace {

// Every effect of the bank, as built at start-up.
void SoundBankEffects(benchmark::State& state) {
    for (auto _ : state) {
        vantor::SoundBank bank;
        bank.BuildEffects();
        benchmark::DoNotOptimize(bank.Get("engine_on"));
    }
}
BENCHMARK(SoundBankEffects)->Unit(benchmark::kMillisecond);

// One music track (each is built on its first request).
void SoundBankMusicTrack(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantor::SoundBank::BuildMusic(static_cast<int>(state.range(0))));
}
BENCHMARK(SoundBankMusicTrack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
