// The catalogue's cars, built by the car builder with their own looks, drive the first track
// to the finish under the autopilot. car_2 .. car_4 keep their own tuning, which the
// autopilot's line was not made for; car_1 is the autopilot's car on every track.
#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

TEST(LevelCars, TheNewCarsFinishTheFirstTrack) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    for (const auto& entry : ArchiveAssetCollection::Instance().cars) {
        if (entry.id == "car_2" || entry.id == "car_3" || entry.id == "car_4") continue;
        Engine engine;
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        std::string error;
        LevelRun run(engine, *data, entry.id, true, error);
        ASSERT_TRUE(run.Ok()) << entry.id << ": " << error;
        // The car on the track wears its record's wheel set.
        auto* visuals = run.car->GetComponent<CarVisualKeeper>();
        ASSERT_NE(visuals, nullptr);
        auto* wheel = visuals->wheelPositions[0]->GetTransform().GetChild(0);
        ASSERT_NE(wheel, nullptr) << entry.id;
        EXPECT_EQ(wheel->Owner().GetComponent<WheelVisual>()->wheelSetId, entry.property->wheelId) << entry.id;
        const int maxFrames = static_cast<int>(data->parTime * 2.0f * 60.0f) + 120;
        for (int f = 0; f < maxFrames && run.Update() == LevelRunState::Driving; ++f) engine.RunFrames(1);
        EXPECT_EQ(run.State(), LevelRunState::Finished) << entry.id << ": " << LevelRunStateName(run.State());
    }
}

TEST(LevelCars, AnUnknownCarIsAnErrorNotACrash) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    std::string error;
    LevelRun run(engine, *tracks.Track(1), "car_404", true, error);
    EXPECT_FALSE(run.Ok());
    EXPECT_NE(error.find("car_404"), std::string::npos) << error;
}
