// The slow-down zones and camera hints a level file places, met on the real tracks: the level
// builder makes them from the file and they act on the car and the chase camera as it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/session/TrackDataManager.h"
#include "tests/game/session/TrackDrive.h"
#include "game/trackdevices/CarVolumeCameraHints.h"
#include "game/vehicle/Velk_CarController.h"

using namespace vantor;

namespace {

using test::Drive;
using test::Track;

bool Inside(SceneObject& box, const Vec3& world, const Vec3& size) {
    const Vec3 p = box.GetTransform().InverseTransformPoint(world);
    return std::abs(p.x) <= size.x * 0.5f && std::abs(p.y) <= size.y * 0.5f && std::abs(p.z) <= size.z * 0.5f;
}

}  // namespace

// A car that reaches the finish run-in flat out leaves it no faster than the zone's limit;
// the same car, coasting, would still be far above it.
TEST(TrackVolumes, FinishRunInBrakesAFastCarToItsLimit) {
    for (int n : {7, 11, 14}) {
        Drive d(Track(n), false);
        ASSERT_TRUE(d.run->Ok()) << d.error;
        ASSERT_EQ(d.run->built.slowdownVolumes.size(), d.data.slowdownVolumes.size());
        ASSERT_FALSE(d.data.slowdownVolumes.empty()) << d.data.name;
        const SlowdownVolumeData& zone = d.data.slowdownVolumes.back();
        SceneObject& box = *d.run->built.slowdownVolumes.back();
        ASSERT_NE(box.GetComponent<CarVolumeSlowdown>(), nullptr);
        // Put the car just before the zone, on the road, heading through it at 150 km/h.
        const Vec3 ahead = box.GetTransform().Forward();
        RigidBody* body = d.run->controller->rigid.Get();
        const Vec3 start = zone.box.position - ahead * (zone.box.size.z * 0.5f + 6.0f) + Vec3(0, -2.0f, 0);
        body->SetPosition(start);
        body->SetRotation(box.GetTransform().Rotation());
        d.run->car->GetTransform().SetPosition(start);
        d.run->car->GetTransform().SetRotation(box.GetTransform().Rotation());
        body->SetVelocity(ahead * (150.0f / 3.6f));
        float farEnd = -1.0f;
        d.Until(60 * 3, [&] {
            const Vec3 local = box.GetTransform().InverseTransformPoint(body->Position());
            if (local.z > zone.box.size.z * 0.4f) {
                farEnd = Math::Magnitude(body->Velocity()) * 3.6f;
                return true;
            }
            return false;
        });
        ASSERT_GE(farEnd, 0.0f) << d.data.name << ": the car never crossed the zone";
        EXPECT_LE(farEnd, zone.maxSpeed * 1.1f) << d.data.name;
    }
}

// Over a plain jump the chase camera looks further down (a negative tilt) while the car is in the air and
// gives the tilt back once it has landed.
TEST(TrackVolumes, JumpTiltsTheChaseCameraAndGivesItBack) {
    Drive d(Track(7), true);
    ASSERT_TRUE(d.run->Ok()) << d.error;
    VelkCamera* cam = d.run->AddChaseCamera();
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(CameraHandleManager::velkCamera.Get(), cam);
    const float base = cam->maxTargetSpeedLookPitch;
    size_t first = d.data.cameraVolumes.size();
    for (size_t i = 0; i < d.data.cameraVolumes.size(); ++i)
        if (d.data.cameraVolumes[i].type == CameraVolumeKind::Pitch) {
            first = i;
            break;
        }
    ASSERT_LT(first, d.data.cameraVolumes.size()) << "no jump on " << d.data.name << " tilts the camera";
    const CameraVolumeData& v = d.data.cameraVolumes[first];
    SceneObject& box = *d.run->built.cameraVolumes[first];
    ASSERT_NE(box.GetComponent<CarVolumeCameraPitch>(), nullptr);
    bool entered = false, left = false;
    float furthest = 0.0f;  // the most the pitch moved towards the volume's tilt
    d.Until(60 * 60, [&] {
        const bool in = Inside(box, d.run->controller->rigid->Position(), v.box.size);
        entered = entered || in;
        furthest = std::max(furthest, (cam->maxTargetSpeedLookPitch - base) * (v.addedValue < 0 ? -1.0f : 1.0f));
        if (entered && !in) left = true;
        return left;
    });
    ASSERT_TRUE(left) << "the autopilot never passed the jump";
    EXPECT_GT(furthest, std::abs(v.addedValue) * 0.4f);
    d.Until(60 * 3, [] { return false; });
    EXPECT_NEAR(cam->maxTargetSpeedLookPitch, base, 0.05f);
}
