/*
 * Drives every car of the catalogue through the launch, brake and circle scenarios and holds the
 * reports to common limits. Top speeds and 0-100 times are gathered in catalogue order, so that
 * the whole fleet can be compared once the loop is done. A second test builds the lineup scene and
 * checks that its parked cars all look different.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "content/builders/LineupScene.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor::test {
namespace {

// Returns the time or speed of the first event with this name. A missing event gives -1, which the
// caller's check for a positive time then catches.
float EventValue(const VelkDriveReport& r, const std::string& name, bool time) {
    for (const auto& e : r.events)
        if (e.event == name) return time ? e.time : e.speed;
    return -1.0f;
}

// Every car of the catalogue through the drive tool's scenarios: they differ where a player
// feels it, and each one drives straight, stops and circles without spinning out.
TEST(VelkFleet, FourteenCarsThatDifferAndAllDrive) {
    const auto& cars = ArchiveAssetCollection::Instance().cars;
    ASSERT_EQ(cars.size(), 14u);
    std::vector<float> tops, hundreds;
    for (const auto& car : cars) {
        VelkDriveReport launch = RunVelkDrive({"launch", car.id, 40.0f});
        ASSERT_TRUE(launch.error.empty()) << car.id << ": " << launch.error;
        float top = EventValue(launch, "top", false), hundred = EventValue(launch, "hundred", true);
        ASSERT_GT(hundred, 0.0f) << car.id << " never reached 100 km/h";
        tops.push_back(top);
        hundreds.push_back(hundred);
        for (const auto& e : launch.events)
            if (e.event == "straight") {
                EXPECT_GT(e.speed, 1000.0f) << car.id;
                // The allowed drift grows with the other field of the same event: with 1200 there,
                // distance must stay below 12.
                EXPECT_LT(e.distance, e.speed * 0.01f) << car.id << " wanders off a straight line";
            }

        VelkDriveReport brake = RunVelkDrive({"brake", car.id, 30.0f});
        ASSERT_TRUE(brake.error.empty()) << car.id << ": " << brake.error;
        // The last event of the report holds the result of the run, here the braking distance.
        EXPECT_LT(brake.events.back().distance, 60.0f) << car.id;

        VelkDriveReport circle = RunVelkDrive({"circle", car.id, 20.0f});
        ASSERT_TRUE(circle.error.empty()) << car.id << ": " << circle.error;
        const auto& c = circle.events.back();
        EXPECT_LT(c.spread, 0.1f) << car.id << " spins out or wanders on the circle";
        EXPECT_NEAR(c.speed, 60.0f, 8.0f) << car.id;
        EXPECT_LT(c.radius, 40.0f) << car.id;
    }
    auto [topLo, topHi] = std::minmax_element(tops.begin(), tops.end());
    auto [hLo, hHi] = std::minmax_element(hundreds.begin(), hundreds.end());
    // The gap is measured against the lowest top speed: if that is 150, the best car must reach at
    // least 195.
    EXPECT_GE(*topHi - *topLo, 0.3f * *topLo) << "top speeds too alike";
    // Here the gap is measured against the longest time: if the slowest car needs 10 s, the
    // quickest may need 7 s at most.
    EXPECT_GE(*hHi - *hLo, 0.3f * *hHi) << "0-100 km/h times too alike (the slowest car's time is the longest)";
    // Price rises with quality: the fastest car is not cheaper than the slowest.
    const auto fastest = std::max_element(tops.begin(), tops.end()) - tops.begin();
    // The iterator distance is also the index into cars, since the loop pushes one value per car
    // in catalogue order.
    const auto slowest = std::min_element(tops.begin(), tops.end()) - tops.begin();
    // The slowest car's two prices are added together, so it counts in full whichever of them it
    // is sold for.
    EXPECT_GT(cars[size_t(fastest)].priceDiamond, cars[size_t(slowest)].priceDiamond + cars[size_t(slowest)].priceAds);
}

TEST(VelkFleet, TheLineupBuildsEveryCarWithItsOwnLook) {
    Engine engine;
    LineupScene scene;
    std::string error;
    ASSERT_TRUE(BuildLineupScene(engine, scene, error)) << error;
    ASSERT_EQ(scene.cars.size(), 14u);
    engine.RunFrames(10);
    std::vector<std::string> looks;
    for (Velk_CarController* car : scene.cars) {
        auto* keeper = car->GetComponent<CarCustomizeKeeper>();
        ASSERT_NE(keeper, nullptr);
        const auto& p = *keeper->property;
        char buf[160];
        // Two decimals decide what counts as the same paint: 0.501 and 0.504 both print as 0.50
        // and are taken as equal.
        std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f %s %s", p.mainColor.r, p.mainColor.g, p.mainColor.b,
                      p.decalTextureId.c_str(), p.wheelId.c_str());
        looks.emplace_back(buf);
        // Standing on the ground, held still until a driver gets in.
        EXPECT_LT(car->rigid->Velocity().y, 0.01f);
        EXPECT_FALSE(car->Enabled());
    }
    std::sort(looks.begin(), looks.end());
    // std::unique drops only neighbouring duplicates, which is why the looks are sorted first. It
    // returns the old end exactly when nothing was dropped.
    EXPECT_EQ(std::unique(looks.begin(), looks.end()), looks.end()) << "two cars share paint, decal and wheels";
}

}  // namespace
}  // namespace vantor::test
