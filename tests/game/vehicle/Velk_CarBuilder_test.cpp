/*
 * Checks how a catalogue record becomes a visible, drivable car. The rig registers the catalogue's
 * cars as templates, Spawn instantiates one, and Build or ApplyCustomization then puts the
 * record's wheels, paint, decal and ride height on it. Build leaves the car frozen until
 * EnableBuiltCar lets it go, so tests that drive must call them in that order. Further tests cover
 * standing a car on a slope, the spark trail, the forced sleep of a body and the interior points
 * read from a shape or a file.
 */
#include "tests/TestFiles.h"
#include <gtest/gtest.h>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/trackmesh/MaterialPropertyControl.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor::test {
namespace {

// A flat ground and the catalogue's cars registered as templates.
struct BuiltCarRig {
    Engine engine;
    PhysicsWorld* world = nullptr;
    BuiltCarRig() {
        std::string error;
        EXPECT_TRUE(ResetAndLoadVelkVehicleSettings(error)) << error;
        world = engine.AddSystem<PhysicsWorld>();
        world->SetGravity({0, -9.8f, 0});
        BuildVelkTestGround(engine, EnsureVelkLayer("Ground"));
        // The cars are registered under their catalogue ids, so this has to run before Spawn can
        // find one by its id.
        ArchiveAssetCollection::Instance().RegisterCarTemplates(engine);
    }
    // Gives null when no object was instantiated or it carries no controller, so the callers
    // assert the result before they use it.
    Velk_CarController* Spawn(const std::string& id, const Vec3& at = {0, 0.6f, 0}) {
        SceneObject* car = engine.Instantiate(id, at, Math::Identity());
        return car ? car->GetComponent<Velk_CarController>() : nullptr;
    }
};

// Finds the wheel set now shown at position i. Inactive children are passed over, so an old set
// that is switched off but still attached is not taken for the current one. Null means that no
// active set hangs there.
WheelVisual* WheelAt(Velk_CarController* car, int i) {
    auto* keeper = car->GetComponent<CarVisualKeeper>();
    SceneObject* pos = keeper->wheelPositions[size_t(i)].Get();
    for (Transform* t : pos->GetTransform().Children())
        if (auto* w = t->Owner().GetComponent<WheelVisual>(); w && t->Owner().ActiveSelf()) return w;
    return nullptr;
}

TEST(Velk_CarBuilder, BuildsTheRecordsWheelsAndFreezesTheCar) {
    BuiltCarRig rig;
    Velk_CarController* car = rig.Spawn("car_3");
    ASSERT_NE(car, nullptr);
    auto* customize = car->GetComponent<CarCustomizeKeeper>();
    ASSERT_NE(customize, nullptr);
    ASSERT_EQ(customize->property, ArchiveAssetCollection::Instance().GetCars("car_3")->property)
        << "the car holds the catalogue's record itself";
    Transform* body = car->GetTransform().GetChild(0);
    // Taken by value before Build runs, because Build raises this same transform and the lift is
    // measured from here.
    const Vec3 bodyBefore = body->LocalPosition();
    Velk_CarBuilder::Instance()->Build(car);

    for (int i = 0; i < 4; ++i) {
        WheelVisual* w = WheelAt(car, i);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->wheelSetId, customize->property->wheelId);
        EXPECT_EQ(w->GetTransform().GetChild(0)->Owner().name, "Rim");
        EXPECT_EQ(w->GetTransform().GetChild(1)->Owner().name, "Tire");
        // Right-hand wheels are turned round; every set is fitted to the car's wheel.
        float yaw = Math::Angle(w->GetTransform().LocalRotation(), Math::Identity());
        // Positions alternate left and right, so the odd indices 1 and 3 are the right-hand wheels
        // that must show half a turn.
        EXPECT_NEAR(yaw, i % 2 == 1 ? 180.0f : 0.0f, 0.5f) << i;
        // Scale times the set's own radius must give the car's wheel radius: a set of radius 0.4
        // on a car with 0.3 wheels is scaled to 0.75.
        EXPECT_NEAR(w->GetTransform().LocalScale().y * w->radius, car->GetComponent<CarVisualKeeper>()->wheelRadius, 1e-4f);
        // The rim takes the record's rim colour.
        MaterialPropertyBlock b;
        w->Rim()->GetPropertyBlock(b);
        EXPECT_EQ(b.GetColor("_Color"), ArchiveAssetCollection::Instance().GetRims(customize->property->rimId)->color);
    }
    // Ride height: the body goes up by suspension x 0.1 m.
    EXPECT_NEAR(body->LocalPosition().y - bodyBefore.y, customize->property->suspension * 0.1f, 1e-4f);
    // Paint and decal on the body's paint slot.
    MaterialPropertyBlock paint;
    // Property blocks are kept per material slot, so the paint has to be read from the slot the
    // keeper names.
    customize->renderer->GetPropertyBlock(paint, customize->materialIndex);
    EXPECT_EQ(paint.GetColor("_MainColor"), customize->property->mainColor);
    EXPECT_EQ(paint.GetTexture("_MainTex"), ArchiveAssetCollection::Instance().GetDecal(customize->property->decalTextureId));

    // Frozen and off: it neither moves nor starts its engine.
    EXPECT_FALSE(car->Enabled());
    EXPECT_EQ(car->rigid->constraints, BodyFreeze::All);
    for (auto& w : car->allWheelColliders) EXPECT_FALSE(w->Enabled());
    const Vec3 at = car->rigid->Position();
    // This is twice the 90 frames in which the released car starts its engine further down, so an
    // engine that was merely slow to start would show up here.
    rig.engine.RunFrames(180);
    EXPECT_FALSE(car->engineRunning);
    EXPECT_LT(Math::Distance(car->rigid->Position(), at), 0.01f);

    // Let go, it drives.
    Velk_CarBuilder::EnableBuiltCar(car);
    rig.engine.RunFrames(90);
    EXPECT_TRUE(car->engineRunning);
    // The throttle is written again before each frame, so the car gets full gas for all 120 frames
    // whatever a step does to the field.
    for (int i = 0; i < 120; ++i) {
        car->gasInput = 1.0f;
        rig.engine.RunFrames(1);
    }
    EXPECT_GT(car->speed, 20.0f);
}

// Changes the record several times on one built car. The renderer and mesh must stay the same
// objects while paint, wheels, tires and ride height follow the record.
TEST(Velk_CarBuilder, CustomizationReappliesWithoutRebuildingTheCar) {
    BuiltCarRig rig;
    Velk_CarController* car = rig.Spawn("car_1");
    ASSERT_NE(car, nullptr);
    Velk_CarBuilder::Instance()->Build(car);
    auto* customize = car->GetComponent<CarCustomizeKeeper>();
    MeshRenderer* bodyRenderer = customize->renderer.Get();
    const MeshPtr bodyMesh = bodyRenderer->mesh;
    Transform* body = car->GetTransform().GetChild(0);
    // Build has already lifted the body, so the record's lift is taken off again to get the bare
    // height. With a suspension of 0.5 that is 0.05 m.
    const float baseY = body->LocalPosition().y - customize->property->suspension * 0.1f;

    // A copy of the record, so the shared catalogue record stays as shipped.
    auto record = std::make_shared<CarCustomizeProperty>(*customize->property);
    // From here the keeper and record share one object, so the field writes below are what
    // ApplyCustomization reads.
    customize->property = record;
    record->mainColor = Color(0.1f, 0.8f, 0.3f, 1);
    record->decorColor = Color(0, 0, 0, 1);
    record->decalTextureId = "Decal_Flames";
    record->wheelId = "Wheel_06";
    record->rimId = "Rim_020";
    record->tireId = "Tire_030";
    record->suspension = 1.0f;
    Velk_CarBuilder::ApplyCustomization(car);
    // One frame is run before the wheel sets are counted, to give a removal that is put off to the
    // end of a frame time to happen.
    rig.engine.RunFrames(1);

    EXPECT_EQ(customize->renderer.Get(), bodyRenderer) << "same body";
    EXPECT_EQ(bodyRenderer->mesh, bodyMesh);
    MaterialPropertyBlock paint;
    bodyRenderer->GetPropertyBlock(paint, 0);
    EXPECT_EQ(paint.GetColor("_MainColor"), record->mainColor);
    EXPECT_EQ(paint.GetColor("_DecalColor"), record->decorColor);
    EXPECT_EQ(paint.GetTexture("_MainTex"), ArchiveAssetCollection::Instance().GetDecal("Decal_Flames"));
    EXPECT_NEAR(body->LocalPosition().y, baseY + 0.1f, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        WheelVisual* w = WheelAt(car, i);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->wheelSetId, "Wheel_06");
        // Unlike WheelAt this counts inactive sets too, so an old set that was only hidden would
        // make it 2.
        int sets = 0;
        for (Transform* t : car->GetComponent<CarVisualKeeper>()->wheelPositions[size_t(i)]->GetTransform().Children())
            sets += t->Owner().GetComponent<WheelVisual>() != nullptr;
        EXPECT_EQ(sets, 1) << "the old set is gone from the wheel position";
        MaterialPropertyBlock b;
        w->Tire()->GetPropertyBlock(b);
        EXPECT_EQ(b.GetTexture("_MainTex"), ArchiveAssetCollection::Instance().GetTires("Tire_030")->Texture());
        // Written by the tire's own controllers, which a later pick finds and rewrites.
        auto* pattern = w->Tire()->Owner().GetComponent<MaterialTextureControl>();
        auto* colour = w->Tire()->Owner().GetComponent<MaterialColorControl>();
        ASSERT_NE(pattern, nullptr);
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(pattern->texture, ArchiveAssetCollection::Instance().GetTires("Tire_030")->Texture());
        EXPECT_EQ(colour->color, ArchiveAssetCollection::Instance().GetTires("Tire_030")->color);
        EXPECT_EQ(b.GetColor("_Color"), colour->color);
    }
    record->tireId = "Tire_020";
    Velk_CarBuilder::ApplyCustomization(car);
    for (int i = 0; i < 4; ++i) {
        WheelVisual* w = WheelAt(car, i);
        ASSERT_NE(w, nullptr);
        // A second pick must rewrite the control the first one added. With two of them on one
        // tire, both would write the same texture property and the result would hang on their
        // order.
        EXPECT_EQ(w->Tire()->Owner().GetComponents<MaterialTextureControl>().size(), 1u);
        MaterialPropertyBlock b;
        w->Tire()->GetPropertyBlock(b);
        EXPECT_EQ(b.GetTexture("_MainTex"), ArchiveAssetCollection::Instance().GetTires("Tire_020")->Texture());
        EXPECT_EQ(b.GetColor("_Color"), ArchiveAssetCollection::Instance().GetTires("Tire_020")->color);
    }
    record->tireId = "Tire_030";
    Velk_CarBuilder::ApplyCustomization(car);
    // Re-applying the same record again changes nothing (no stacking of the ride height).
    Velk_CarBuilder::ApplyCustomization(car);
    // ApplyCustomization has now run four times with a suspension of 1. If each call added its
    // lift to the current height, the body would be near 0.4 m above the base instead of 0.1 m.
    EXPECT_NEAR(body->LocalPosition().y, baseY + 0.1f, 1e-4f);

    // Unknown ids from a save: the defaults, never a crash.
    record->wheelId = "Wheel_404";
    record->rimId = "Rim_404";
    record->tireId = "";
    record->decalTextureId = "Decal_404";
    Velk_CarBuilder::ApplyCustomization(car);
    // No frame has run since the call, so the old set must already be inactive or detached for
    // WheelAt to give the new one.
    EXPECT_EQ(WheelAt(car, 0)->wheelSetId, "Wheel_01");
    bodyRenderer->GetPropertyBlock(paint, 0);
    EXPECT_EQ(paint.GetTexture("_MainTex"), nullptr);
    EXPECT_EQ(Velk_CarBuilder::ResolveWheelSet("nope")->id, "Wheel_01");
}

TEST(Velk_CarBuilder, AlignStandsTheCarOnTheColliderFacingTheDirection) {
    BuiltCarRig rig;
    SceneObject* slope = rig.engine.CreateObject("Slope");
    slope->GetTransform().SetPosition({0, 5, 40});
    // The tilt of 10 degrees makes the slope's up differ from the world's, so a car left level
    // would fail the checks on its up direction.
    slope->GetTransform().SetRotation(Math::Euler(-10, 0, 0));
    auto* box = slope->AddComponent<BoxCollider>();
    box->size = {20, 1, 20};
    Velk_CarController* car = rig.Spawn("car_2", {0, 12, 40});
    ASSERT_NE(car, nullptr);
    // A quarter turn about y points along the axis the slope is tilted around, so the car has to
    // change both its heading and its lean.
    const Vec3 forward = Math::Euler(0, 90, 0) * Vector3::forward;
    Velk_CarBuilder::Build(car, box, forward);
    Transform& t = car->GetTransform();
    EXPECT_GT(Math::Dot(t.Up(), slope->GetTransform().Up()), 0.999f);
    // A car lying on the surface cannot point out of it, so the wanted direction is first
    // flattened into the slope's plane and brought back to length 1.
    EXPECT_GT(Math::Dot(t.Forward(), Math::Normalize(Math::ProjectOnPlane(forward, slope->GetTransform().Up()))), 0.999f);
    // The front wheel's mount one radius above the surface.
    Velk_WheelCollider* front = car->FrontLeftWheelCollider.Get();
    RaycastHit hit;
    // The ray starts one unit above the wheel along the car's own up and runs back down it, so the
    // distance is measured square to the tilted surface and not along the world's vertical.
    ASSERT_TRUE(box->Raycast(Ray(front->GetTransform().Position() + t.Up(), -t.Up()), 10.0f, hit));
    EXPECT_NEAR(Math::Distance(front->GetTransform().Position(), hit.point), front->wheelCollider->radius, 0.02f);

    // A collider the ray misses leaves the car as it was.
    const Vec3 before = t.Position();
    const Quat rot = t.Rotation();
    SceneObject* far = rig.engine.CreateObject("Far");
    // At 500 m on both axes the box lies far from anything cast down from a car that stands near z
    // = 40.
    far->GetTransform().SetPosition({500, 0, 500});
    auto* farBox = far->AddComponent<BoxCollider>();
    Velk_CarBuilder::AlignCarRotation(front, car->RearLeftWheelCollider.Get(), t, farBox, Vector3::forward, 100.0f);
    // Position and rotation are compared with the values read just before, since a miss must not
    // move the car even part of the way.
    EXPECT_EQ(t.Position(), before);
    EXPECT_EQ(t.Rotation(), rot);
}

TEST(SparkSlidingParticle, FillsTheWayBackWithSparksAtItsRate) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Trail");
    auto* trail = o->AddComponent<SparkSlidingParticle>();
    trail->rateOverDistance = 30.0f;
    // One frame lets the component start up before it is driven by hand.
    engine.RunFrames(1);
    trail->SetPosition({0, 0, 0});
    trail->EmitDistance({0, 0, 0.08f});  // 0.1 m or less: only moves
    EXPECT_EQ(trail->emittedCount, 0);
    EXPECT_EQ(o->GetTransform().Position(), Vec3(0, 0, 0.08f));
    // The short move before did not shift the start of the line. From 0 to 0.5 m at 30 sparks a
    // metre gives 15; measured from 0.08 m it would be 12.
    trail->EmitDistance({0, 0, 0.5f});  // 0.5 m from the line's start: 15 sparks
    EXPECT_EQ(trail->emittedCount, 15);
    EXPECT_GT(Math::Dot(o->GetTransform().Forward(), Vector3::back), 0.999f) << "looks back along the path";
    // The emitting move began a new line at 0.5 m, so this is a step of 0.05 m and stays under the
    // limit. Measured from 0 it would be long enough to emit again.
    trail->EmitDistance({0, 0, 0.55f});
    EXPECT_EQ(trail->emittedCount, 15);
}

TEST(ForceRigidbodySleep, HoldsTheBodyAsleepForItsFirstSteps) {
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity({0, -9.8f, 0});
    SceneObject* prop = engine.CreateObject("Prop");
    prop->GetTransform().SetPosition({0, 10, 0});
    prop->AddComponent<BoxCollider>();
    prop->AddComponent<RigidBody>();
    auto* sleep = prop->AddComponent<ForceRigidbodySleep>();
    engine.RunFrames(10);
    // In 10 frames, a sixth of a second, a free body would drop about 0.14 m, far more than this
    // tolerance.
    EXPECT_NEAR(prop->GetTransform().Position().y, 10.0f, 1e-3f);
    while (sleep->sleepFrameCounter >= 0) engine.RunFrames(1);
    // The body is woken by hand, because a sleeping body with nothing touching it has no reason to
    // wake when the count ends.
    prop->GetComponent<RigidBody>()->WakeUp();
    // Half a second of free fall is about 1.2 m, which takes the prop from 10 m to roughly 8.8 m.
    engine.RunFrames(30);
    EXPECT_LT(prop->GetTransform().Position().y, 9.0f) << "free once the count is done";
}

}  // namespace
}  // namespace vantor::test

#include <fstream>
#include <sstream>

#include "content/builders/CatalogueLoader.h"

namespace vantor::test {
namespace {

// The first part reads the points worked out for every catalogue car; the second overrides some of
// them in the car's file. All cars spawn at the same spot, which does no harm as no frame is run
// and they cannot push each other apart.
TEST(CarVisualKeeper, EntryPointsFromTheShapeOrFromTheFile) {
    BuiltCarRig rig;
    for (const auto& entry : ArchiveAssetCollection::Instance().cars) {
        Velk_CarController* car = rig.Spawn(entry.id);
        auto* v = car->GetComponent<CarVisualKeeper>();
        ASSERT_NE(v, nullptr);
        // The driver sits on the left, the wheel in front; the door is on the left flank and
        // the character stands outside it.
        EXPECT_LT(v->seatPoint.x, 0.0f) << entry.id;
        EXPECT_GT(v->steeringWheelPoint.z, v->seatPoint.z) << entry.id;
        EXPECT_LT(v->entryPoint.x, v->doorHinge.x - 0.3f) << entry.id;
        EXPECT_GT(v->doorLength, 0.5f) << entry.id;
        EXPECT_NE(v->door.Get(), nullptr);
    }
    std::string text = vantor::test::ReadTextFile(VelkCarContentDir() + "/car_1.json");
    // The last closing brace belongs to the root object, so the new block goes in as its final
    // member. The leading comma joins it to the member before.
    text.insert(text.rfind('}'), ",\n  \"interior\": {\"seatPoint\": [-0.4, 0.1, -0.2], \"doorLength\": 1.1}\n");
    VelkCarDefinition def;
    std::string error;
    ASSERT_TRUE(ParseVelkCarDefinition(text, "car_1.json", def, error)) << error;
    SceneObject* root = rig.engine.CreateObject("Custom");
    // The root is made inactive before it is filled, so its parts do not wake half built.
    root->SetActive(false);
    BuildCatalogueCar(*root, def, nullptr);
    auto* v = root->GetComponent<CarVisualKeeper>();
    EXPECT_EQ(v->seatPoint, Vec3(-0.4f, 0.1f, -0.2f));
    EXPECT_FLOAT_EQ(v->doorLength, 1.1f);
    // The foot target follows the overridden seat and keeps its height below it from the shape. If
    // the shape gives 0.3 for the seat and -0.1 for the foot, a seat at 0.1 puts the foot at -0.3.
    EXPECT_NEAR(v->leftFootTarget.y, 0.1f - (ComputeCarInterior(CarVisualParamsFromSpec(def)).seatPoint.y -
                                             ComputeCarInterior(CarVisualParamsFromSpec(def)).leftFootTarget.y), 1e-4f);
    text.insert(text.rfind('}'), ",\n  \"interior\": {\"seat\": [0, 0, 0]}\n");
    // The text now carries a further interior block whose key is seat and not seatPoint, and the
    // parser must turn it down.
    EXPECT_FALSE(ParseVelkCarDefinition(text, "car_1.json", def, error));
}

}  // namespace
}  // namespace vantor::test
