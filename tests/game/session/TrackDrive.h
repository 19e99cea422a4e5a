#pragma once
// A shipped track driven frame by frame through the level session's LevelRun, for the
// tests that watch what the track does to a car.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/builders/LevelRun.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"

namespace vantor::test {

// A copy of shipped track n (an empty level, with a failure, when there is none).
inline LevelData Track(int n) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* d = tracks.Track(n);
    EXPECT_NE(d, nullptr) << "track " << n;
    return d ? *d : LevelData{};
}

struct Drive {
    explicit Drive(const LevelData& d, bool autopilot = true, AudioSystemConfig* audio = nullptr) : data(d) {
        if (audio) engine.AddSystem<AudioSystem>(*audio);
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        run = std::make_unique<LevelRun>(engine, data, "car_1", autopilot, error);
    }
    // Frames until the run ends, the limit, or stop() says so (checked after each frame).
    template <class F>
    void Until(int maxFrames, F stop) {
        for (int f = 0; f < maxFrames && run->Update() == LevelRunState::Driving; ++f) {
            engine.RunFrames(1);
            if (stop()) return;
        }
    }
    void Frames(int n) {
        Until(n, [] { return false; });
    }
    LevelData data;
    Engine engine;
    std::string error;
    std::unique_ptr<LevelRun> run;
};

}  // namespace vantor::test
