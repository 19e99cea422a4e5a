// Characters: animating and skinning eight dancing characters plus one active ragdoll per
// frame (the on-foot test ground with the eight show characters on its platform). The
// budget is 0.5 ms of CPU per frame.
#include <benchmark/benchmark.h>

#include <ctime>

#include "content/builders/CharacterStage.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSController.h"

namespace {
using namespace vantor;

// Adds up the processor time of every thread in the process, so work handed to other threads
// counts and time spent sleeping does not. 2 s and 500000000 ns give 2.5.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_Characters_AnimateSkinAndRagdoll(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    OnFootGround ground;
    std::string error;
    if (!BuildOnFootGround(engine, ground, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ground.keyboard->scripted = true;
    std::vector<SkinnedMeshRenderer*> skins;
    // The second bound keeps the loop inside a shorter definition list. The dancers stand 1.4
    // apart in x, from -5.0 for the first to 4.8 for the eighth.
    for (size_t i = 0; i < 8 && i < ground.definitions.size(); ++i) {
        SceneObject* c = BuildCharacterModel(engine, ground.definitions[i], ground.assets);
        c->GetTransform().SetPosition(Vec3(-5.0f + 1.4f * float(i), ground.platformTop, -4.0f));
        c->GetComponentInChildren<Animator>()->Play(ground.definitions[i].dance, 0, 0.1f * float(i));
        skins.push_back(c->GetComponentInChildren<SkinnedMeshRenderer>());
    }
    // The hero's skin joins the list, so with eight dancers the characters counter reads 9.
    skins.push_back(ground.character->GetComponentInChildren<SkinnedMeshRenderer>());
    OnFootCharacter& hero = ground.parts;
    // Run once before the measured loop and again every 60 frames; it works on the same hero each
    // time, so no objects pile up.
    auto drop = [&] {
        // Up in the air again: the ragdoll falls, driven by its muscles, for a second.
        hero.ragdoll->SetActive(false);
        hero.root->GetTransform().SetPosition(Vec3(12.0f, 30.0f, 0.0f));
        hero.controller->SetEnabled(true);
        hero.controller->ForceActiveRagdoll();
    };
    engine.RunFrames(3);
    drop();
    long frames = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        // First true after 59 measured frames, then every 60 (119, 179 and so on). The pause hides
        // the drop from the library's clock, and c0 is read after it, so cpu leaves it out too.
        if (frames % 60 == 59) {
            state.PauseTiming();
            drop();
            state.ResumeTiming();
        }
        double c0 = CpuSeconds();
        engine.Frame(1.0f / 60.0f);
        // Called inside the measured span so that the palettes of all the listed skins count
        // towards the frame.
        for (SkinnedMeshRenderer* s : skins) s->UpdatePalette();
        cpu += CpuSeconds() - c0;
        ++frames;
    }
    // Guards against division by zero when no frame ran. 0.03 s over 100 frames gives 0.3 ms,
    // which is a budget share of 0.6.
    const double msPerFrame = frames ? cpu * 1000.0 / double(frames) : 0.0;
    state.counters["cpu_ms_per_frame"] = msPerFrame;
    state.counters["budget_share"] = msPerFrame / 0.5;
    state.counters["characters"] = double(skins.size());
    state.counters["active_ragdolls"] = hero.ragdoll->Owner().ActiveSelf() ? 1 : 0;
}
BENCHMARK(BM_Characters_AnimateSkinAndRagdoll)->Unit(benchmark::kMicrosecond);

// The animation alone: eight animators advanced and the poses written, no physics.
void BM_Characters_AnimatorsOnly(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    CharacterShow show;
    std::string error;
    if (!BuildCharacterShow(engine, show, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<Animator*> animators;
    for (SceneObject* c : show.characters) animators.push_back(c->GetComponentInChildren<Animator>());
    // The animators are advanced directly and the engine runs no frame in this loop, which keeps
    // everything else out of the figure.
    for (auto _ : state)
        for (Animator* a : animators) a->Advance(1.0f / 60.0f);
    state.counters["animators"] = double(animators.size());
}
BENCHMARK(BM_Characters_AnimatorsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
