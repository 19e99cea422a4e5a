// The sea on a real level: a car that falls in floats, slows and loses its engine once it
// sinks past its depth; the camera's underwater view follows the surface line; the effect
// controller is on only while an effect is.
#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/CameraFXController.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackLevel.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/water/ContactWaterHandler.h"
#include "game/water/GenerateOceanMesh.h"
#include "game/water/OceanCollison.h"
#include "game/water/OceanRendering.h"

using namespace vantor;

namespace {
struct SeaLevel {
    Engine engine;
    std::unique_ptr<LevelRun> run;
    const LevelData* data = nullptr;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    explicit SeaLevel(int n = 1) {
        engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
        data = tracks.Track(n);
        std::string error;
        if (data) run = std::make_unique<LevelRun>(engine, *data, "car_1", false, error);
    }
    OceanCollison* Sea() const { return run->built.level->GetOceanCollision<OceanCollison>(); }
    OceanRendering* Surface() const { return run->built.level->GetOceanRendering<OceanRendering>(); }
};
}  // namespace

TEST(Sea, CarDroppedInFloatsSlowsAndHasItsEngineKilledOnce) {
    SeaLevel s;
    ASSERT_TRUE(s.run && s.run->Ok());
    ASSERT_NE(s.Sea(), nullptr);
    Velk_CarController* car = s.run->controller;
    int deaths = 0;
    car->OnEngineDead.Add([&] { ++deaths; });
    s.engine.RunFrames(90);  // the engine starts on the platform
    ASSERT_TRUE(car->engineRunning);

    // Off to the side of the start, a few metres over the water, moving fast.
    RigidBody* body = s.run->car->GetComponent<RigidBody>();
    const float sea = s.data->environment.seaLevel;
    const Vec3 at = s.data->start.position + Vec3(60.0f, 0.0f, 0.0f);
    body->GetTransform().SetPosition(Vec3(at.x, sea + 3.0f, at.z));
    body->SetVelocity(Vec3(0.0f, -2.0f, 20.0f));
    body->SetAngularVelocity(Vec3(0.0f));
    s.engine.RunFrames(30);
    ASSERT_EQ(s.Sea()->HandlerCount(), 1);
    const float speedIn = Math::Magnitude(body->Velocity());

    float deepest = 0.0f;
    for (int f = 0; f < 60 * 8; ++f) {
        s.engine.RunFrames(1);
        deepest = std::max(deepest, sea - body->Position().y);
    }
    // Slowed to a drift, held up by the float points instead of sinking away.
    EXPECT_LT(Math::Magnitude(body->Velocity()), speedIn * 0.2f);
    EXPECT_LT(deepest, 6.0f);
    EXPECT_GT(sea - body->Position().y, 0.0f);
    // Past the sinking depth the engine died, once.
    EXPECT_FALSE(car->engineRunning);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(s.Sea()->HandlerCount(), 1);
    EXPECT_EQ(s.run->Update(), LevelRunState::Sank);

    // A reset lets go of the car.
    s.run->Restart();
    EXPECT_EQ(s.Sea()->HandlerCount(), 0);
}

TEST(Sea, UnderwaterViewSwitchesOnBelowTheLineAndOffAbove) {
    SeaLevel s;
    ASSERT_TRUE(s.run && s.run->Ok());
    SceneObject* camObj = s.engine.CreateObject("Camera");
    camObj->AddComponent<Camera>();
    CameraFXController* fx = CameraFXController::AddTo(*camObj);
    ConnectOceanToCamera(*s.run->built.level, *camObj);
    OceanRendering* ocean = s.Surface();
    ASSERT_NE(ocean, nullptr);
    const float sea = s.data->environment.seaLevel;
    struct Case {
        float height;  // above the surface
        bool under;
    };
    // Under within a metre above the surface, not only below it; off at a metre or more.
    for (Case c : {Case{20.0f, false}, Case{0.5f, true}, Case{-3.0f, true}, Case{1.0f, false}, Case{0.99f, true},
                   Case{40.0f, false}}) {
        camObj->GetTransform().SetPosition(Vec3(10.0f, sea + c.height, 10.0f));
        s.engine.RunFrames(1);
        EXPECT_EQ(fx->isUnderWaterEnabled, c.under) << c.height;
        EXPECT_EQ(fx->fxUnderWater->Enabled(), c.under) << c.height;
        EXPECT_EQ(fx->Enabled(), c.under) << c.height;
        EXPECT_EQ(camObj->GetComponent<Camera>()->ImagePasses().size(), c.under ? 1u : 0u) << c.height;
    }
    // Waves only within 42 m of the surface.
    camObj->GetTransform().SetPosition(Vec3(10.0f, sea + 30.0f, 10.0f));
    s.engine.RunFrames(1);
    EXPECT_TRUE(ocean->material->IsKeywordEnabled("WAVE"));
    camObj->GetTransform().SetPosition(Vec3(10.0f, sea + 60.0f, 10.0f));
    s.engine.RunFrames(1);
    EXPECT_FALSE(ocean->material->IsKeywordEnabled("WAVE"));
}

TEST(Sea, SurfaceFollowsTheCameraInWholeGridSteps) {
    SeaLevel s;
    ASSERT_TRUE(s.run && s.run->Ok());
    SceneObject* camObj = s.engine.CreateObject("Camera");
    s.Surface()->renderCameraTransform = camObj;
    camObj->GetTransform().SetPosition(Vec3(10.0f, 30.0f, -10.0f));
    s.engine.RunFrames(1);
    const Vec3 first = s.Surface()->GetTransform().LocalPosition();
    EXPECT_FLOAT_EQ(first.x, 9.0f);
    EXPECT_FLOAT_EQ(first.z, -9.0f);  // towards zero
    camObj->GetTransform().SetPosition(Vec3(11.9f, 30.0f, -11.9f));
    s.engine.RunFrames(1);
    EXPECT_EQ(s.Surface()->GetTransform().LocalPosition(), first);
    camObj->GetTransform().SetPosition(Vec3(12.1f, 30.0f, -12.1f));
    s.engine.RunFrames(1);
    EXPECT_FLOAT_EQ(s.Surface()->GetTransform().LocalPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(s.Surface()->GetTransform().LocalPosition().y, s.data->environment.seaLevel);
}

TEST(CameraFX, ControllerIsOnOnlyWhileAnEffectIs) {
    Engine engine;
    SceneObject* camObj = engine.CreateObject("Camera");
    Camera* cam = camObj->AddComponent<Camera>();
    CameraFXController* fx = CameraFXController::AddTo(*camObj);
    engine.RunFrames(1);
    EXPECT_EQ(CameraFXController::Current(), fx);
    EXPECT_FALSE(fx->Enabled());
    EXPECT_TRUE(cam->ImagePasses().empty());  // the picture goes straight to the screen

    fx->TriggerBoosted();
    EXPECT_TRUE(fx->Enabled());
    EXPECT_TRUE(fx->isBoostedEnabled);
    EXPECT_EQ(cam->ImagePasses().size(), 1u);
    engine.RunFrames(30);
    // A second booster restarts the flash from 0.
    fx->TriggerBoosted();
    engine.RunFrames(1);
    EXPECT_LT(fx->fxBoosted->intensity, 0.3f);
    engine.RunFrames(70);
    EXPECT_FALSE(fx->isBoostedEnabled);
    EXPECT_FALSE(fx->Enabled());
    EXPECT_TRUE(cam->ImagePasses().empty());

    // Underwater and wasted together keep it on until both are off.
    fx->SetUnderWaterEnabled(true);
    fx->SetWastedEnabled(true);
    fx->SetUnderWaterEnabled(false);
    EXPECT_TRUE(fx->Enabled());
    fx->SetWastedEnabled(false);
    EXPECT_FALSE(fx->Enabled());
    EXPECT_TRUE(cam->ImagePasses().empty());
}

TEST(DepthCapture, RegisteredObjectsAreInTheDepthLayerOnlyDuringTheCapture) {
    if (Layers::FromName("Depth") < 0) Layers::SetName(10, "Depth");
    Engine engine;
    SceneObject* capObj = engine.CreateObject("DepthCamera");
    capObj->AddComponent<Camera>();
    auto* cap = capObj->AddComponent<CameraDepthCapture>();
    SceneObject* a = engine.CreateObject("a");
    SceneObject* b = engine.CreateObject("b");
    a->SetLayer(3);
    b->SetLayer(5);
    cap->Add(a);
    cap->Add(a);  // twice: moved and restored twice, ends with its own layer
    cap->Add(b);
    ASSERT_EQ(cap->gameObjects.size(), cap->layers.size());
    cap->BeforeCull();
    EXPECT_EQ(a->Layer(), cap->layer);
    EXPECT_EQ(b->Layer(), cap->layer);
    cap->AfterRender();
    EXPECT_EQ(a->Layer(), 3);
    EXPECT_EQ(b->Layer(), 5);

    SceneObject* stranger = engine.CreateObject("c");
    cap->Remove(stranger);
    EXPECT_EQ(cap->gameObjects.size(), 3u);
    EXPECT_EQ(cap->layers.size(), 3u);
    engine.DestroyImmediate(b);
    cap->CleanDeadObjects();
    EXPECT_EQ(cap->gameObjects.size(), 2u);
    EXPECT_EQ(cap->layers.size(), 2u);
}

TEST(FoamCapture, CountsItsUsers) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Foam");
    auto* foam = o->AddComponent<WaterFoamCapture>();
    foam->oceanMaterial = MakeOceanMaterial(Color(0, 0.7f, 0.9f), Color::White());
    o->SetActive(false);
    foam->MarkEnabled();
    foam->MarkEnabled();
    foam->MarkDisabled();
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_TRUE(foam->oceanMaterial->IsKeywordEnabled("FOAM"));
    foam->MarkDisabled();
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_FALSE(foam->oceanMaterial->IsKeywordEnabled("FOAM"));
}

TEST(OceanMesh, RingsDoubleAndCloseUp) {
    GenerateOceanMesh g;
    g.startSegment = 4;
    g.rings = {{1.0f, true}, {2.0f, true}, {3.0f, false}};
    MeshData m;
    ASSERT_TRUE(g.Generate(m));
    // Centre + 4 + 8 + 8 vertices; fan 4, doubling annulus 4 x 3, equal annulus 8 x 2.
    EXPECT_EQ(m.positions.size(), 21u);
    EXPECT_EQ(m.submeshes[0].size(), size_t(3 * (4 + 12 + 16)));
    for (const Vec3& n : m.normals) EXPECT_EQ(n, Vec3(0, 1, 0));
    GenerateOceanMesh bad;
    bad.startSegment = 2;
    bad.rings = {{1.0f, true}};
    EXPECT_FALSE(bad.Generate(m));
}
