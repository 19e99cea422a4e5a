#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/store/KeyValueStore.h"
#include "game/core/UserData.h"

namespace {

// One save as the pause and quit notifications do it: the document with a customization
// entry per car, written and committed durably.
void SaveDocument(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("vantor-bench-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto previous = vantor::KeyValueStore::SetCurrent(vantor::KeyValueStore::Open(dir));
    vantor::UserData::Unload();
    vantor::UserData::Load(false);
    for (int i = 1; i <= 14; ++i) {
        auto p = std::make_shared<vantor::CarCustomizeProperty>();
        p->carId = "car_" + std::to_string(i);
        vantor::UserData::current->carData.carCustomizeKeepers.push_back(p);
    }
    for (auto _ : state) {
        vantor::UserData::current->cash += 1;
        vantor::UserData::Save();
    }
    vantor::UserData::Unload();
    vantor::KeyValueStore::SetCurrent(std::move(previous));
    std::filesystem::remove_all(dir);
}
BENCHMARK(SaveDocument)->Unit(benchmark::kMicrosecond);

// Reading the document back and upgrading it, as the first load of a run does.
void LoadDocument(benchmark::State& state) {
    vantor::UserData doc;
    for (int i = 1; i <= 14; ++i) {
        auto p = std::make_shared<vantor::CarCustomizeProperty>();
        p->carId = "car_" + std::to_string(i);
        doc.carData.carCustomizeKeepers.push_back(p);
        doc.carData.carIds.push_back(p->carId);
    }
    const std::string text = doc.ToJsonText();
    for (auto _ : state) benchmark::DoNotOptimize(vantor::UserData::FromJsonText(text));
}
BENCHMARK(LoadDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
