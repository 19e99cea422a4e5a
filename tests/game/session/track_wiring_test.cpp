// What a player meets on a real track: each level is built by the level builder from its
// file and driven by the autopilot (or by hand inputs), and the test checks that the parts
// the track depends on are really there while it is driven.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "content/builders/LevelRun.h"
#include "tests/game/session/TrackDrive.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/trackdevices/CarVolumeCameraHints.h"
#include "game/session/LandingPlatform.h"
#include "game/session/LevelAutopilot.h"
#include "game/session/TrackDataManager.h"
#include "game/session/WinCameraShot.h"
#include "game/vehicle/VelkAudio.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

using namespace vantor;

namespace {

using test::Drive;
using test::Track;

}  // namespace

// The vehicle settings come with the track: the car's sounds have their clips and the
// gearbox plays its shift sound while the autopilot accelerates.
TEST(TrackWiring, VehicleSettingsAreLoadedOnTracks) {
    Velk_Settings::ResetToDefaults();
    Drive d(Track(1));
    ASSERT_TRUE(d.run->Ok()) << d.error;
    Velk_CarController& car = *d.run->controller;
    EXPECT_FALSE(Velk_Settings::Instance().gearShiftingClips.empty());
    for (VelkSoundSource* s : {car.windSound.Get(), car.brakeSound.Get(), car.reversingSound.Get()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->clip) << s->Owner().name << " has no clip";
    }
    bool shifted = false;
    d.Until(60 * 12, [&] { return shifted = shifted || car.gearShiftingSound.Get() != nullptr; });
    EXPECT_TRUE(shifted) << "no gear-shift sound in 12 s of driving";
}

// Every wheel contact on the tracks names a surface of the ground-material table: roads
// are asphalt, loops, spirals, tubes and plates metal.
TEST(TrackWiring, WheelsFindTheirGroundMaterialOnEveryTrack) {
    std::map<std::string, long> surfaces;
    for (int n = 1; n <= 4; ++n) {
        Drive d(Track(n));
        ASSERT_TRUE(d.run->Ok()) << d.error;
        const VelkGroundMaterials& table = VelkGroundMaterials::Instance();
        long contacts = 0, matched = 0;
        d.Until(60 * 120, [&] {
            for (const auto& w : d.run->controller->allWheelColliders) {
                const Velk_WheelCollider* wc = w.Get();
                if (!wc || !wc->isGrounded || !wc->wheelHit.collider) continue;
                ++contacts;
                PhysicsMaterialPtr m = wc->wheelHit.collider->SharedMaterial();
                const int entry = m ? table.Find(m->InstanceId()) : -1;
                if (entry < 0) continue;
                ++matched;
                ++surfaces[table.frictions[static_cast<size_t>(entry)].groundMaterial->name];
                EXPECT_EQ(wc->GroundName(), table.frictions[static_cast<size_t>(entry)].groundMaterial->name);
            }
            return false;
        });
        EXPECT_EQ(d.run->State(), LevelRunState::Finished) << d.data.name;
        ASSERT_GT(contacts, 1000) << d.data.name;
        EXPECT_EQ(matched, contacts) << d.data.name << ": contacts on surfaces the table does not name";
    }
    EXPECT_GT(surfaces["Asphalt"], 0);
    EXPECT_GT(surfaces["Metal"], 0);
}

// Skidding on a track leaves marks that are drawn: the track scene has the skid-mark
// renderer and it receives the wheels' segments.
TEST(TrackWiring, SkidMarksAreDrawnOnTracks) {
    Drive d(Track(1), false);
    ASSERT_TRUE(d.run->Ok()) << d.error;
    Velk_CarController& car = *d.run->controller;
    d.Frames(60);
    // Full gas, then a handbrake turn at speed.
    car.gasInput = 1.0f;
    d.Frames(150);
    car.handbrakeInput = 1.0f;
    car.handSteerInput = 1.0f;
    d.Frames(40);
    auto* marks = d.engine.FindObjectOfType<SkidMarks>();
    ASSERT_NE(marks, nullptr) << "nothing draws skid marks on the track";
    EXPECT_GT(marks->SegmentCount(), 0);
    EXPECT_GT(marks->GetMesh().Data().positions.size(), 0u);
}

// On loops, spirals and tubes the chase camera follows the road's normal inside the
// level's camera volumes, and the track rarely comes between the lens and the car.
TEST(TrackWiring, ChaseCameraKeepsTheCarInViewOnLoopsAndSpirals) {
    for (int n : {3, 4, 5, 11, 12, 14}) {
        Drive d(Track(n));
        ASSERT_TRUE(d.run->Ok()) << d.error;
        ASSERT_FALSE(d.data.cameraVolumes.empty()) << d.data.name;
        VelkCamera* cam = d.run->AddChaseCamera();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(CameraHandleManager::velkCamera.Get(), cam);
        const uint32_t track = 1u << Layers::FromName("Track");
        PhysicsWorld* world = d.engine.GetSystem<PhysicsWorld>();
        long onPath = 0, hidden = 0, loopMode = 0;
        d.Until(60 * 120, [&] {
            if (!d.run->controller->isFollowingPath) return false;
            ++onPath;
            loopMode += cam->IsGroundedNormalApplied() ? 1 : 0;
            const Vec3 lens = cam->cameraPivotTransform->GetTransform().Position();
            const Vec3 body = d.run->controller->rigid->Position() + d.run->car->GetTransform().Up() * 0.6f;
            const Vec3 to = body - lens;
            RaycastHit hit;
            if (world->Raycast(lens, Math::Normalize(to), hit, Math::Magnitude(to) - 1.0f, track, TriggerInteraction::Ignore))
                ++hidden;
            return false;
        });
        EXPECT_EQ(d.run->State(), LevelRunState::Finished) << d.data.name;
        ASSERT_GT(onPath, 60) << d.data.name;
        EXPECT_GT(loopMode, onPath * 9 / 10) << d.data.name << ": loop mode off on the piece";
        EXPECT_LT(static_cast<double>(hidden) / onPath, 0.05) << d.data.name << ": " << hidden << " of " << onPath
                                                              << " frames with the track between lens and car";
        EXPECT_FALSE(cam->IsGroundedNormalApplied()) << d.data.name << ": loop mode left on after the piece";
    }
}

// Round the corkscrews the spiral volume leans the camera over to the side the road faces:
// the track stays out of the line between lens and car, and once the car is out of the
// sphere the camera is back where it was before.
TEST(TrackWiring, SpiralCameraLeansRoundTheCorkscrewAndGivesTheCameraBack) {
    for (int n : {4, 11, 14}) {
        Drive d(Track(n));
        ASSERT_TRUE(d.run->Ok()) << d.error;
        CarVolumeVelkCameraSpiral* spiral = nullptr;
        for (SceneObject* o : d.run->built.cameraVolumes)
            if (auto* v = o ? o->GetComponent<CarVolumeVelkCameraSpiral>() : nullptr) spiral = v;
        ASSERT_NE(spiral, nullptr) << d.data.name << ": no spiral camera volume";
        VelkCamera* cam = d.run->AddChaseCamera();
        const Vec3 before(cam->distance, cam->side, cam->height);
        const uint32_t track = 1u << Layers::FromName("Track");
        PhysicsWorld* world = d.engine.GetSystem<PhysicsWorld>();
        long held = 0, hidden = 0;
        float lean = 0.0f;
        bool left = false;
        Vec3 after(0.0f);
        d.Until(60 * 120, [&] {
            if (spiral->holding && d.run->controller->isFollowingPath) {
                ++held;
                lean = std::max(lean, std::abs(cam->side));
                const Vec3 lens = cam->cameraPivotTransform->GetTransform().Position();
                const Vec3 body = d.run->controller->rigid->Position() + d.run->car->GetTransform().Up() * 0.6f;
                const Vec3 to = body - lens;
                RaycastHit hit;
                if (world->Raycast(lens, Math::Normalize(to), hit, Math::Magnitude(to) - 1.0f, track, TriggerInteraction::Ignore))
                    ++hidden;
            } else if (held > 0 && !left && !spiral->holding) {
                left = true;
                after = Vec3(cam->distance, cam->side, cam->height);
            }
            return false;
        });
        EXPECT_EQ(d.run->State(), LevelRunState::Finished) << d.data.name;
        ASSERT_GT(held, 120) << d.data.name << ": the car was in the sphere for " << held << " frames";
        EXPECT_GT(lean, 0.8f) << d.data.name << ": the camera did not lean round";
        EXPECT_LT(static_cast<double>(hidden) / held, 0.05)
            << d.data.name << ": " << hidden << " of " << held << " frames with the track between lens and car";
        ASSERT_TRUE(left) << d.data.name;
        EXPECT_EQ(after, before) << d.data.name << ": the camera kept the spiral's place after it";
    }
}

// The long jumps pull the chase camera back for the flight and give it its place again on
// the deck; the camera rig itself passing into the finish run-in tips the view down.
TEST(TrackWiring, LongJumpsPlaceTheCameraAndTheFinishRunInTipsItDown) {
    for (int n : {7, 13, 14}) {
        Drive d(Track(n));
        ASSERT_TRUE(d.run->Ok()) << d.error;
        std::vector<CarVolumeChangeVelkCamera*> placements;
        VelkCameraVolumeTargetLookPitch* finish = nullptr;
        for (SceneObject* o : d.run->built.cameraVolumes) {
            if (auto* v = o->GetComponent<CarVolumeChangeVelkCamera>()) placements.push_back(v);
            if (auto* v = o->GetComponent<VelkCameraVolumeTargetLookPitch>()) finish = v;
        }
        ASSERT_FALSE(placements.empty()) << d.data.name;
        ASSERT_NE(finish, nullptr) << d.data.name;
        VelkCamera* cam = d.run->AddChaseCamera();
        const float distance = cam->distance, height = cam->height, pitch = cam->maxTargetSpeedLookPitch;
        int placedFrames = 0, placedSpells = 0;
        bool placed = false;
        float lowestPitch = pitch;
        d.Until(60 * 150, [&] {
            const bool now = cam->distance == placements[0]->distance && cam->height == placements[0]->height;
            if (now) ++placedFrames;
            if (now && !placed) ++placedSpells;
            placed = now;
            if (finish->CameraInside()) lowestPitch = std::min(lowestPitch, cam->maxTargetSpeedLookPitch);
            return false;
        });
        EXPECT_EQ(d.run->State(), LevelRunState::Finished) << d.data.name;
        EXPECT_EQ(placedSpells, int(placements.size())) << d.data.name << ": one spell per long jump";
        EXPECT_GT(placedFrames, 20 * placedSpells) << d.data.name;
        EXPECT_FALSE(placed) << d.data.name << ": still placed at the finish";
        EXPECT_EQ(cam->distance, distance) << d.data.name;
        EXPECT_EQ(cam->height, height) << d.data.name;
        EXPECT_EQ(finish->velkCamera.Get(), cam) << d.data.name << ": the rig never passed into the run-in";
        EXPECT_LT(lowestPitch, pitch - 2.0f) << d.data.name << ": the view did not tip down over the run-in";
    }
}

// The listener rides on the chase camera: the car's engine sounds as loud 500 m down the
// track as it did at the start, and as loud as it does to a listener put at the lens
// (rendered through the silent loopback device).
TEST(TrackWiring, EngineKeepsItsLevelAsTheCarDrivesAway) {
    AudioSystemConfig audio;
    audio.allowHardwareDevice = false;
    audio.autoRenderLoopback = false;
    Drive d(Track(1), true, &audio);
    ASSERT_TRUE(d.run->Ok()) << d.error;
    AudioSystem* sound = d.engine.GetSystem<AudioSystem>();
    if (!sound->IsLoopback()) GTEST_SKIP() << "no loopback audio device";
    VelkCamera* cam = d.run->AddChaseCamera();
    const Vec3 start = d.run->car->GetTransform().Position();
    auto rms = [&] {
        sound->Update(0.0f);
        std::vector<float> s = sound->Render(9600);
        double sum = 0.0;
        for (float v : s) sum += double(v) * v;
        return std::sqrt(sum / std::max<size_t>(1, s.size()));
    };
    // What the game plays, and what a listener at the lens would hear at the same moment.
    auto heard = [&](double& game, double& atLens) {
        game = rms();
        SceneObject* probe = d.engine.CreateObject("LensProbe");
        probe->GetTransform().SetPositionAndRotation(cam->cameraPivotTransform->GetTransform().Position(),
                                                     cam->cameraPivotTransform->GetTransform().Rotation());
        probe->AddComponent<AudioListener>();
        atLens = rms();
        probe->SetActive(false);
        d.engine.Destroy(probe);
    };
    auto away = [&] {
        const Vec3 p = d.run->car->GetTransform().Position();
        return std::hypot(p.x - start.x, p.z - start.z);
    };
    // At cruising speed near the start, then 500 m further on.
    d.Until(60 * 30, [&] { return Math::Magnitude(d.run->controller->rigid->Velocity()) * 3.6f > 80.0f; });
    ASSERT_LT(away(), 150.0f);
    double nearLevel = 0, nearLens = 0, farLevel = 0, farLens = 0;
    heard(nearLevel, nearLens);
    const float nearAt = away();
    d.Until(60 * 60, [&] { return away() > nearAt + 500.0f; });
    ASSERT_GT(away(), nearAt + 500.0f) << "the car did not get 500 m down the track";
    heard(farLevel, farLens);
    ASSERT_GT(nearLens, 1e-3) << "no engine sound at all";
    EXPECT_GT(nearLevel, nearLens * 0.8) << "heard from elsewhere than the camera";
    EXPECT_GT(farLevel, farLens * 0.8) << "heard from elsewhere than the camera";
    EXPECT_GT(farLevel, nearLevel * 0.5) << "near " << nearLevel << ", 500 m on " << farLevel;
}

// A restart after the car entered a path-following piece ends the path walk: full
// steering is full steering again, and gravity points down.
TEST(TrackWiring, RestartEndsPathFollowing) {
    Drive d(Track(3));
    ASSERT_TRUE(d.run->Ok()) << d.error;
    Velk_CarController& car = *d.run->controller;
    d.Until(60 * 90, [&] { return car.isFollowingPath; });
    ASSERT_TRUE(car.isFollowingPath) << "the autopilot never reached the loop";
    d.run->Restart();
    d.run->autopilot->SetEnabled(false);
    EXPECT_FALSE(car.isFollowingPath);
    EXPECT_EQ(car.gravityTimeStep, Velk_CarController::standardGravityTimeStep);
    // The keyboard's blend: the player's steering mixes with the line only while following.
    for (int f = 0; f < 30; ++f) {
        car.handSteerInput = 1.0f;
        car.inputSteerBlend = car.isFollowingPath ? 0.6f : 0.0f;
        d.engine.RunFrames(1);
    }
    EXPECT_FALSE(car.isFollowingPath);
    EXPECT_NEAR(car._steerInput, 1.0f, 0.05f);
}

// The see-through top of a tube keeps its glass alpha once the tube's controllers have
// started (they write the stripe colours into both shells), and is drawn blended while the
// floor is opaque.
TEST(TrackWiring, TubeTopStaysSeeThrough) {
    Drive d(Track(5));
    ASSERT_TRUE(d.run->Ok()) << d.error;
    d.Frames(3);
    int tops = 0;
    for (MeshRenderer* r : d.engine.FindObjectsOfType<MeshRenderer>()) {
        if (r->Owner().name != "top" && r->Owner().name != "shell") continue;
        if (r->materials.empty() || r->materials[0]->program != "track_tube_shell") continue;
        MaterialPropertyBlock b;
        r->GetPropertyBlock(b);
        ASSERT_TRUE(b.Has("_GlassColor")) << r->Owner().name;
        const Color glass = b.GetColor("_GlassColor");
        if (r->Owner().name == "top") {
            ++tops;
            EXPECT_NEAR(glass.a, 0.4f, 0.01f);
            EXPECT_EQ(r->materials[0]->blend, BlendMode::Alpha) << "the glass is blended over what lies behind";
        } else {
            EXPECT_FLOAT_EQ(glass.a, 1.0f);
            EXPECT_EQ(r->materials[0]->blend, BlendMode::Opaque);
        }
    }
    EXPECT_EQ(tops, 1);
}

// When the car lands in the finish volume the platform knows the body and the contact,
// its confetti flies and the win shot looks at the car from the platform's camera spot.
TEST(TrackWiring, FinishCelebrationPlaysWhenCalled) {
    Drive d(Track(1));
    ASSERT_TRUE(d.run->Ok()) << d.error;
    d.run->AddChaseCamera();
    d.Until(60 * 120, [] { return false; });
    ASSERT_EQ(d.run->State(), LevelRunState::Finished);
    LandingPlatform* platform = d.run->Finish();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->contactRigidbody.Get(), d.run->controller->rigid.Get());
    EXPECT_GT(Math::Magnitude(platform->contactVelocity), 1.0f);
    d.run->PlayFinishCelebration();
    ASSERT_NE(d.run->winCamera, nullptr);
    EXPECT_EQ(Math::Distance(d.run->winCamera->GetTransform().Position(), platform->GetCameraViewPosition()), 0.0f);
    EXPECT_FALSE(d.run->chase->Owner().ActiveInHierarchy());
    for (int f = 0; f < 60; ++f) d.engine.RunFrames(1);
    int confetti = 0;
    for (auto& fx : platform->particleFXs) confetti += fx ? fx->ParticleCount() : 0;
    EXPECT_GT(confetti, 20);
    // Still turning to the car a second later.
    const Transform& cam = d.run->winCamera->GetTransform();
    const Vec3 to = Math::Normalize(d.run->controller->rigid->Position() - cam.Position());
    EXPECT_GT(Math::Dot(cam.Forward(), to), 0.99f);
    ASSERT_NE(d.run->winShot, nullptr);
    EXPECT_TRUE(d.run->winShot->Following());
    // A restart stops the celebration and gives the view back to the chase camera.
    d.run->Restart();
    for (auto& fx : platform->particleFXs) EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(d.run->chase->Owner().ActiveInHierarchy());
    EXPECT_FALSE(d.run->winCamera->ActiveInHierarchy());
}
