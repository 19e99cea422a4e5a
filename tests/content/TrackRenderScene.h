#pragma once
// A real track drawn by a real renderer, for the tests that look at pictures of a level:
// physics with gravity, the renderer at w x h with the level's look, and the level built
// round car_1. A test checks run->Ok() (error says why not) before it looks.
#include <memory>
#include <string>

#include "content/builders/LevelBuilder.h"
#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"

namespace vantor::rendertest {

struct TrackRenderScene {
    Engine engine;
    Renderer* renderer = nullptr;
    std::string error;
    std::unique_ptr<LevelRun> run;

    TrackRenderScene(const LevelData& data, std::unique_ptr<RenderBackend> backend, int w, int h, bool autopilot) {
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
        renderer->SetScreenSize(w, h);
        ApplyLevelLook(*renderer, data);
        run = std::make_unique<LevelRun>(engine, data, "car_1", autopilot, error);
    }
};

}  // namespace vantor::rendertest
