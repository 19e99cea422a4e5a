// Headless proof that each level can be finished: the autopilot drives the driving line
// from the start platform into the finish platform's volume within the level's par time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

struct ScenarioCase {
    int level;
    const char* car;
};

class LevelScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(LevelScenario, AutopilotFinishesWithinPar) {
    const int n = GetParam().level;
    const std::string car = GetParam().car;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(n);
    ASSERT_NE(data, nullptr);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    std::string error;
    LevelRun run(engine, *data, car, true, error);
    ASSERT_TRUE(run.Ok()) << error;
    const int maxFrames = static_cast<int>(data->parTime * 2.0f * 60.0f) + 120;
    for (int f = 0; f < maxFrames && run.Update() == LevelRunState::Driving; ++f) engine.RunFrames(1);
    ASSERT_EQ(run.State(), LevelRunState::Finished)
        << data->name << " with " << car << ": " << LevelRunStateName(run.State()) << " after " << run.Elapsed()
        << " s at " << run.Progress() * 100.0f << "% of the line";
    EXPECT_LE(run.FinishTime(), data->parTime) << data->name << " with " << car;
    // A real course: at least 40 s for the autopilot's careful line in the first car.
    if (car == "car_1") {
        EXPECT_GE(run.FinishTime(), 40.0) << data->name;
    }
    // No launcher may keep the car in its spin after the finish.
    EXPECT_FALSE(run.controller->isSpinning) << data->name;
}

std::vector<ScenarioCase> AllTracksAndCars() {
    // Four cars of different classes: hatchback, pickup, rally car, coupe.
    std::vector<ScenarioCase> cases;
    for (const char* car : {"car_1", "car_2", "car_3", "car_4"})
        for (int n = 1; n <= 14; ++n) cases.push_back({n, car});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tracks, LevelScenario, ::testing::ValuesIn(AllTracksAndCars()),
                         [](const ::testing::TestParamInfo<ScenarioCase>& info) {
                             return "track_" + std::to_string(info.param.level) + "_" + info.param.car;
                         });

TEST(LevelRunOutcome, CarDrivenOffTheTrackSinks) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    LevelData data = *tracks.Track(1);
    // Far too slow for the first gap: the car drops off the ramp into the sea.
    for (auto& p : data.drivingLine) p.speed = 30.0f;
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    std::string error;
    LevelRun run(engine, data, "car_1", true, error);
    ASSERT_TRUE(run.Ok()) << error;
    for (int f = 0; f < 60 * 60 && run.Update() == LevelRunState::Driving; ++f) engine.RunFrames(1);
    EXPECT_EQ(run.State(), LevelRunState::Sank);
}

TEST(LevelRunOutcome, RestartPutsTheCarBackOnTheStartAtRest) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    std::string error;
    LevelRun run(engine, *data, "car_1", false, error);
    ASSERT_TRUE(run.Ok()) << error;
    engine.RunFrames(30);
    const Vec3 start = run.car->GetTransform().Position();
    // Drop the car into the sea beside the track.
    run.car->GetTransform().SetPosition(start + Vec3(40, -30, 0));
    for (int f = 0; f < 240 && run.Update() == LevelRunState::Driving; ++f) engine.RunFrames(1);
    ASSERT_EQ(run.State(), LevelRunState::Sank);

    run.Restart();
    EXPECT_EQ(run.State(), LevelRunState::Driving);
    EXPECT_NEAR(run.Elapsed(), 0.0, 1e-9);
    engine.RunFrames(60);
    EXPECT_EQ(run.Update(), LevelRunState::Driving);
    RigidBody* body = run.car->GetComponent<RigidBody>();
    EXPECT_LT(Math::Distance(body->Position(), start), 0.5f);
    EXPECT_LT(Math::Magnitude(body->Velocity()), 0.5f);
}

// With no pedal touched, a car on a start platform stands still: the engine idles but does
// not pull, and a car sitting a little nose-down must not roll away by itself.
TEST(LevelRunOutcome, CarWithNoInputStandsStillOnEveryStartPlatform) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    struct Case { int track; const char* car; };
    std::vector<Case> cases;
    for (int n = 1; n <= tracks.Count(); ++n) cases.push_back({n, "car_1"});
    for (const char* car : {"car_2", "car_3", "car_4"}) cases.push_back({1, car});
    for (const Case& c : cases) {
        Engine engine;
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        std::string error;
        LevelRun run(engine, *tracks.Track(c.track), c.car, false, error);
        ASSERT_TRUE(run.Ok()) << error;
        engine.RunFrames(120);  // settled on its springs, engine started
        RigidBody* body = run.car->GetComponent<RigidBody>();
        const Vec3 settled = body->Position();
        engine.RunFrames(14 * 60);
        Vec3 d = body->Position() - settled;
        EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.05f) << "track " << c.track << " " << c.car;
        EXPECT_LT(Math::Magnitude(body->Velocity()) * 3.6f, 0.1f) << "track " << c.track << " " << c.car;
    }
}

// In the sky world a car that leaves the track falls into a fall-out plane: the attempt is
// lost as a fall, not as sinking.
TEST(LevelRunOutcome, SkyTrackCarOffTheEdgeFallsOut) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(13);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->environment.sky);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    std::string error;
    LevelRun run(engine, *data, "car_1", false, error);
    ASSERT_TRUE(run.Ok()) << error;
    engine.RunFrames(10);
    run.car->GetTransform().SetPosition(run.car->GetTransform().Position() + Vec3(60, 0, 80));
    for (int f = 0; f < 600 && run.Update() == LevelRunState::Driving; ++f) engine.RunFrames(1);
    EXPECT_EQ(run.State(), LevelRunState::FellOut);
    EXPECT_LT(run.Elapsed(), 4.0);  // the plane close under the track ends it quickly
}
