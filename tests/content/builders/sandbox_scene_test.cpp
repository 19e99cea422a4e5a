#include <gtest/gtest.h>

#include <algorithm>

#include "content/builders/CarVisuals.h"
#include "content/builders/SandboxScene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraTarget.h"
#include "game/vehicle/VelkSkidmarks.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

using namespace vantor;

TEST(SkidmarkViewTest, HandsNewSegmentsToTheStripsInOrder) {
    Velk_Settings::ResetToDefaults();
    VelkSkidmarks& data = *Velk_Settings::Instance().skidmarks;
    Engine engine;
    SceneObject* o = engine.CreateObject("skids");
    auto* strips = o->AddComponent<SkidMarks>();
    o->AddComponent<SkidmarkView>();
    int last = -1;
    for (int i = 0; i < 5; ++i) last = data.AddSkidMark(Vec3(0, 0, float(i)), Vector3::up, 1.0f, 0.3f, last);
    engine.RunFrames(1);
    EXPECT_EQ(strips->SegmentCount(), 4);
    EXPECT_FLOAT_EQ(strips->width, 0.3f);
    // A second strip, and nothing handed over twice.
    last = -1;
    for (int i = 0; i < 3; ++i) last = data.AddSkidMark(Vec3(5, 0, float(i)), Vector3::up, 0.5f, 0.3f, last);
    engine.RunFrames(2);
    EXPECT_EQ(strips->SegmentCount(), 6);
    Velk_Settings::ResetToDefaults();
}

TEST(CameraTargetTest, ReadsTheCarController) {
    Engine engine;
    SceneObject* o = engine.CreateObject("car");
    o->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3), Math::Euler(0, 90, 0));
    auto* car = o->AddComponent<Velk_CarController>();
    car->speed = 72.0f;
    car->groundedNormal = Vector3::right;
    CameraTargetState s;
    ASSERT_TRUE(ReadCameraTarget(*car, s));
    EXPECT_EQ(s.position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(s.speed, 72.0f);
    EXPECT_EQ(s.groundedNormal, Vector3::right);
    EXPECT_NEAR(s.right.z, -1.0f, 1e-5f);  // turned 90 degrees: right points along -z
    EXPECT_EQ(s.velocity, Vec3(0.0f));      // no body: standing still
}

TEST(CarVisualsTest, BodyFollowsTheCarsNumbers) {
    CarVisualParams p;
    p.bodySize = Vec3(1.8f, 1.3f, 4.2f);
    p.halfTrack = 0.8f;
    p.wheelWidth = 0.25f;
    MeshData body = BuildCarBodyMesh(p);
    Bounds b = body.RecalculateBounds();
    // The roof at the body height, or raised just enough to seat the driver under it.
    const CarInteriorPoints in = ComputeCarInterior(p);
    EXPECT_GE(b.Max().y, 1.3f - 0.01f);
    EXPECT_NEAR(b.Max().y, std::max(1.3f, in.roofInside + 0.05f), 0.05f);
    CarVisualParams tall = p;
    tall.bodySize.y = 1.8f;
    EXPECT_NEAR(BuildCarBodyMesh(tall).RecalculateBounds().Max().y, 1.8f, 0.05f);
    EXPECT_NEAR(b.Size().z, 4.2f + 0.2f, 0.1f);       // bumpers stand off the ends
    EXPECT_LT(b.Max().x, p.halfTrack + p.wheelWidth * 0.5f + 0.2f);  // mirrors included
    // The tyres stand proud of the body sides.
    float side = 0.0f;
    for (size_t i = 0; i < body.positions.size(); ++i)
        if (std::abs(body.positions[i].y - 0.5f) < 0.3f && std::abs(body.positions[i].z) < 1.0f)
            side = std::max(side, std::abs(body.positions[i].x));
    EXPECT_LT(side, p.halfTrack + p.wheelWidth * 0.5f);
    // Different silhouettes give different shapes.
    CarVisualParams van = p;
    van.silhouette = "van";
    EXPECT_NE(BuildCarBodyMesh(van).positions, body.positions);
    for (auto& n : body.normals) ASSERT_NEAR(Math::Magnitude(n), 1.0f, 1e-3f);

    // Every wheel set: the tire is the wheel's size, the rim sits inside it.
    for (const std::string& style : WheelStyles()) {
        WheelSetDesign d;
        d.style = style;
        Bounds w = BuildTireMesh(d).RecalculateBounds();
        EXPECT_NEAR(w.extents.y, d.radius, 2e-3f) << style;
        EXPECT_NEAR(w.extents.z, d.radius, 2e-3f) << style;
        EXPECT_LE(w.extents.x, d.width * 0.5f + 1e-3f) << style;
        Bounds r = BuildRimMesh(d).RecalculateBounds();
        EXPECT_LT(r.extents.y, d.radius) << style;
        EXPECT_LT(r.extents.x, d.width * 0.5f + 0.05f) << style;
    }
}

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace {
// Runs the sandbox headless with the car placed at start, facing heading, from standstill at
// full gas; returns the highest point the car reached and where it ended.
struct Ride {
    float maxY = 0.0f;
    Vec3 end{0.0f};
};

Ride RideFrom(const Vec3& start, float headingDegrees, float seconds) {
    Engine engine;
    SandboxScene scene;
    std::string error;
    Ride ride;
    if (!BuildSandboxScene(engine, "car_1", scene, error)) {
        ADD_FAILURE() << error;
        return ride;
    }
    Quat rot = Math::Euler(0, headingDegrees, 0);
    scene.driver->startPosition = start;
    scene.driver->startRotation = rot;
    scene.driver->scripted = true;
    scene.driver->scriptedGas = 0.0f;
    engine.RunFrames(70);  // the engine starts
    scene.driver->ResetCar();
    scene.driver->scriptedGas = 1.0f;
    for (int i = 0; i < int(seconds * 60); ++i) {
        engine.RunFrames(1);
        Vec3 p = scene.body->Position();
        ride.maxY = std::max(ride.maxY, p.y);
    }
    ride.end = scene.body->Position();
    return ride;
}

}  // namespace

TEST(SandboxGroundRide, TheRampLaunchesTheCar) {
    SandboxLayout L;
    Ride r = RideFrom(Vec3(0, 0.6f, 0.0f), 0.0f, 10.0f);
    EXPECT_GT(r.maxY, L.rampHeight);
    EXPECT_GT(r.end.z, L.rampStart + L.rampLength + 10.0f);
}
