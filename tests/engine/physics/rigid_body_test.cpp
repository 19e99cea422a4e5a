/*
 * Checks RigidBody against motion worked out by hand, from free fall, forces and freezes to
 * teleports, kinematic motion, sleep and fast impacts. A test builds its bodies through the shared
 * scene, sets velocities or forces, calls Step a known number of times at 0.02 s each, and
 * compares transforms and velocities with the expected figures. Collision tests attach a recorder
 * component, whose callbacks fill in its fields during Step for the test to read afterwards. Many
 * tests switch gravity off so that one effect can be measured alone.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

// Records the contacts of the object it sits on: the details of the first one and a count of each
// kind of callback.
struct Landing : Component {
    // Stays -1 until the first contact. The tests read that as nothing hit yet, and
    // OnCollisionBegin uses it to fill in the details once, so a later bounce cannot overwrite
    // them.
    int beginStep = -1;
    Vec3 relativeVelocity{0.0f};
    Collider* other = nullptr;
    int begins = 0, stays = 0, ends = 0;
    void OnCollisionBegin(const Collision& c) override {
        if (beginStep < 0) {
            beginStep = static_cast<int>(GetEngine().GetTime().physicsStepCount);
            relativeVelocity = c.relativeVelocity;
            other = c.collider;
        }
        ++begins;
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionEnd(const Collision&) override { ++ends; }
};

using RigidBodyTest = PhysicsScene;

TEST_F(RigidBodyTest, DroppedBoxLandsWhenTheSteppedPredictionSaysSo) {
    Ground();
    SceneObject* box = Box("Box", {0, 10.5f, 0}, {1, 1, 1}, true, 3.0f);
    auto* rb = box->GetComponent<RigidBody>();
    rb->drag = 0.4f;
    auto* rec = box->AddComponent<Landing>();

    // The flight prediction the track devices use: v = (v + g dt) * clamp01(1 - dt drag).
    const float dt = Dt();
    float p = 10.5f, v = 0.0f;
    int predicted = 0;
    std::vector<float> heights;
    while (p - 0.5f > 0.0f) {
        // Gravity first, then drag, then the position with the new velocity; another order would
        // drift from the engine's heights. First step: (0 - 0.1962) * 0.992 = -0.1946 m/s, so p =
        // 10.4961.
        v = (v + -9.81f * dt) * Math::Clamp01(1.0f - dt * rb->drag);
        p += v * dt;
        heights.push_back(p);
        ++predicted;
    }
    // The last height is left out: there the underside has reached the surface, and the ground
    // changes the motion.
    for (size_t i = 0; i + 1 < heights.size(); ++i) {
        Step();
        ASSERT_NEAR(box->GetTransform().Position().y, heights[i], 1e-3f) << "step " << i + 1;
    }
    Step(5);
    ASSERT_GE(rec->beginStep, 0);
    EXPECT_NEAR(rec->beginStep, predicted, 1);
    EXPECT_EQ(rec->other, engine.Find("Ground")->GetComponent<Collider>());
    Step(50);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(RigidBodyTest, CollisionBeginCarriesTheImpactSpeed) {
    Box("Wall", {5, 0, 0}, {1, 4, 4});
    SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({7, 0, 0});
    auto* rec = ball->AddComponent<Landing>();
    auto* wallRec = engine.Find("Wall")->AddComponent<Landing>();
    // The ball touches when its centre reaches x = 4, the face at 4.5 less the radius: about 29
    // steps of 0.14 m each.
    Step(60);
    ASSERT_GE(rec->beginStep, 0);
    // Other minus own velocity: the wall stands still, so it is minus the ball's.
    EXPECT_NEAR(rec->relativeVelocity.x, -7.0f, 0.1f);
    EXPECT_NEAR(glm::length(rec->relativeVelocity), 7.0f, 0.1f);
    ASSERT_GE(wallRec->beginStep, 0);
    EXPECT_NEAR(wallRec->relativeVelocity.x, 7.0f, 0.1f);
    EXPECT_EQ(wallRec->other, ball->GetComponent<Collider>());
}

TEST_F(RigidBodyTest, CollisionEndsWhenTheBodiesPart) {
    Ground();
    SceneObject* box = Box("Box", {0, 0.6f, 0}, {1, 1, 1}, true);
    auto* rec = box->AddComponent<Landing>();
    Step(20);
    EXPECT_EQ(rec->begins, 1);
    EXPECT_GT(rec->stays, 5);
    box->GetComponent<RigidBody>()->SetVelocity({0, 8, 0});
    // Ten steps after leaving at 8 m/s the box is still climbing, so it cannot land again and the
    // count of one end is exact.
    Step(10);
    EXPECT_EQ(rec->ends, 1);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedDv;  // for a 4 N-ish push on a 2 kg body over one 0.02 s step
};

TEST_F(RigidBodyTest, EachForceModeChangesVelocityByTheRightAmountInOneStep) {
    // Force and Impulse divide by the 2 kg mass; Force and Acceleration also scale with the step
    // time. So a push of 4 gives 0.04, 0.08, 2 and 4 m/s down the table.
    const ForceCase cases[] = {
        {"Force", ForceMode::Force, 4.0f / 2.0f * 0.02f},
        {"Acceleration", ForceMode::Acceleration, 4.0f * 0.02f},
        {"Impulse", ForceMode::Impulse, 4.0f / 2.0f},
        {"VelocityChange", ForceMode::VelocityChange, 4.0f},
    };
    int i = 0;
    for (const ForceCase& c : cases) {
        SceneObject* o = Box(c.name, {10.0f * i++, 50, 0}, {1, 1, 1}, true, 2.0f);
        auto* rb = o->GetComponent<RigidBody>();
        rb->useGravity = false;
        rb->angularDrag = 0.0f;
        Step();
        rb->AddForce({4, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb->Velocity().x, c.expectedDv, 1e-4f) << c.name;
        // Relative forces turn with the body.
        o->GetTransform().SetRotation(Math::Euler(0, 90, 0));
        rb->SetVelocity({0, 0, 0});
        Step();
        // After the quarter turn about y the body's own +x points along world -z, hence the
        // negative expectation.
        rb->AddRelativeForce({4, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb->Velocity().z, -c.expectedDv, 1e-4f) << c.name << " relative";
        // Torques: spin about y. The cube's inertia is m (1 + 1) / 12 = 1/3 kg m^2.
        rb->SetVelocity({0, 0, 0});
        rb->SetAngularVelocity({0, 0, 0});
        Step();
        rb->AddTorque({0, 0.1f, 0}, c.mode);
        Step();
        float inertia = rb->InertiaTensor().y;
        EXPECT_NEAR(inertia, 2.0f / 6.0f, 0.02f);
        float expected = 0.0f;
        // The same rule as for forces, with inertia in place of mass: for a torque of 0.1 and 1/3
        // kg m^2, Force gives 0.006 rad/s and Impulse 0.3.
        switch (c.mode) {
            case ForceMode::Force: expected = 0.1f / inertia * 0.02f; break;
            case ForceMode::Acceleration: expected = 0.1f * 0.02f; break;
            case ForceMode::Impulse: expected = 0.1f / inertia; break;
            case ForceMode::VelocityChange: expected = 0.1f; break;
        }
        EXPECT_NEAR(rb->AngularVelocity().y, expected, 1e-4f) << c.name << " torque";
    }
}

TEST_F(RigidBodyTest, ForceAtAnOffsetPushesAndTurns) {
    SceneObject* o = Box("Box", {0, 50, 0}, {1, 1, 1}, true, 2.0f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->angularDrag = 0.0f;
    Step();
    // No Step follows: an impulse changes the velocities within the call, here by 1 / 2 kg = 0.5
    // m/s.
    rb->AddForceAtPosition({0, 0, 1}, o->GetTransform().Position() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
    EXPECT_NEAR(rb->Velocity().z, 0.5f, 1e-4f);
    // r x J = (0.5, 0, 0) x (0, 0, 1) = (0, -0.5, 0); w = I^-1 (r x J).
    EXPECT_NEAR(rb->AngularVelocity().y, -0.5f / (2.0f / 6.0f), 1e-3f);
    // The spin adds w x r = (0, -1.5, 0) x (0.5, 0, 0) = 0.75 along z, so this point moves at
    // about 1.25 m/s against 0.5 at the centre.
    Vec3 pv = rb->GetPointVelocity(o->GetTransform().Position() + Vec3(0.5f, 0, 0));
    EXPECT_GT(pv.z, rb->Velocity().z);
}

TEST_F(RigidBodyTest, FreezeConstraintsHold) {
    SceneObject* o = Box("Box", {0, 20, 0}, {1, 1, 1}, true, 1.0f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->constraints = BodyFreeze::PositionX | BodyFreeze::Rotation;
    Step();
    // The frozen axes are pushed afresh every step, so a small leak per step would add up. The
    // last force acts off centre and would otherwise turn the box about x.
    for (int i = 0; i < 30; ++i) {
        rb->AddForce({50, 0, 5});
        rb->AddTorque({3, 2, 1});
        rb->AddForceAtPosition({0, 0, 20}, o->GetTransform().Position() + Vec3(0, 0.5f, 0));
        Step();
    }
    Vec3 p = o->GetTransform().Position();
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_GT(p.z, 0.5f);    // z is free
    EXPECT_LT(p.y, 19.0f);   // gravity still acts
    EXPECT_NEAR(Math::Angle(o->GetTransform().Rotation(), Math::Identity()), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(rb->AngularVelocity()), 0.0f, 1e-6f);
    // Releasing the freeze lets the body move on that axis again.
    rb->constraints = BodyFreeze::None;
    rb->AddForce({50, 0, 0});
    Step();
    EXPECT_GT(o->GetTransform().Position().x, 0.0f);
}

TEST_F(RigidBodyTest, AngularDragAndMaximumAngularVelocity) {
    SceneObject* o = Box("Box", {0, 20, 0}, {1, 1, 1}, true, 1.0f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->maxAngularVelocity = 3.0f;
    // The limit is applied inside the setter, so it has to be set first; the spin reads 3 before
    // any step is taken.
    rb->SetAngularVelocity({0, 10, 0});
    EXPECT_NEAR(rb->AngularVelocity().y, 3.0f, 1e-5f);
    rb->angularDrag = 2.0f;
    Step();
    EXPECT_NEAR(rb->AngularVelocity().y, 3.0f * (1.0f - 0.02f * 2.0f), 1e-4f);
    rb->angularDrag = 100.0f;  // the factor clamps at zero, never reverses the spin
    Step();
    // The raw factor is 1 - 0.02 * 100 = -1, which would turn 2.88 rad/s into -2.88.
    EXPECT_NEAR(rb->AngularVelocity().y, 0.0f, 1e-6f);
}

TEST_F(RigidBodyTest, MovingTheTransformTeleportsAndKeepsVelocity) {
    SceneObject* o = Box("Box", {0, 20, 0}, {1, 1, 1}, true, 1.0f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({1, 0, 0});
    Step();
    o->GetTransform().SetPosition({100, 5, 0});
    Step();
    // One step at 1 m/s from the new place; the 99 m jump must not be taken for motion and show up
    // as speed.
    EXPECT_NEAR(o->GetTransform().Position().x, 100.0f + 0.02f, 1e-4f);
    EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-5f);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsMovePositionAndPushes) {
    Ground();
    SceneObject* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, true, 1.0f);
    auto* kb = pusher->GetComponent<RigidBody>();
    kb->SetKinematic(true);
    SceneObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true, 1.0f);
    Step(10);
    for (int i = 0; i < 100; ++i) {
        // The target is built from the pose reached in the last step, so each call needs its Step:
        // 100 moves of 0.04 m go from -2 to 2.
        kb->MovePosition(pusher->GetTransform().Position() + Vec3(0.04f, 0, 0));
        Step();
    }
    EXPECT_NEAR(pusher->GetTransform().Position().x, 2.0f, 1e-3f);
    EXPECT_GT(crate->GetTransform().Position().x, 2.0f);
}

// A kinematic body with nothing to collide with (a turbine's rotor) turned every step: it
// reports where it was turned to, and a collider added later sits where the object is.
TEST_F(RigidBodyTest, AKinematicBodyWithNoCollidersTurnedEveryStepIsWhereItsObjectIs) {
    SceneObject* rotor = engine.CreateObject("Rotor");
    auto* rb = rotor->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    rb->useGravity = false;
    Step();
    const Quat turn = Math::AngleAxis(1.0f, Vector3::forward);
    for (int i = 0; i < 90; ++i) {
        // Builds on the rotation the body itself reports: a stale report would lose turns, and the
        // 90 steps would not add up to 90 degrees.
        rb->SetRotation(turn * rb->Rotation());
        Step();
    }
    EXPECT_NEAR(Math::Angle(rb->Rotation(), Math::AngleAxis(90.0f, Vector3::forward)), 0.0f, 0.05f);
    EXPECT_NEAR(Math::Angle(rb->Rotation(), rotor->GetTransform().Rotation()), 0.0f, 1e-3f);
    // A bar along the rotor's x: after the quarter turn it stands upright.
    rotor->AddComponent<BoxCollider>()->size = Vec3(4.0f, 0.2f, 0.2f);
    Step();
    RaycastHit hit;
    // At height 1.5 the upright bar, which reaches 2 m up, is in the way; lying flat it would top
    // out at 0.1.
    EXPECT_TRUE(world->Raycast(Vec3(-3.0f, 1.5f, 0.0f), Vector3::right, hit, 6.0f));
    EXPECT_FALSE(world->Raycast(Vec3(1.5f, 3.0f, 0.0f), Vector3::down, hit, 2.0f));
}

TEST_F(RigidBodyTest, KinematicSwitchHoldsAndReleases) {
    SceneObject* o = Box("Box", {0, 10, 0}, {1, 1, 1}, true, 1.0f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->SetKinematic(true);
    rb->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored while kinematic
    Step(20);
    EXPECT_NEAR(o->GetTransform().Position().y, 10.0f, 1e-5f);
    // The earlier impulse must not have been kept for later: 100 m/s upwards would swamp the fall
    // from rest.
    rb->SetKinematic(false);
    Step(20);
    // Falls from rest as a dynamic body: sum of k g dt^2 for k = 1..20.
    EXPECT_NEAR(o->GetTransform().Position().y, 10.0f - 9.81f * 0.02f * 0.02f * 210.0f, 0.01f);
}

TEST_F(RigidBodyTest, VelocitySetOnAnInactiveTemplateCarriesOver) {
    SceneObject* o = engine.CreateObject("Thrown");
    // Switched off before the components are added, so the velocity is set on an inactive body and
    // has to survive until SetActive(true). Ten steps at 5 m/s then make 1 m.
    o->SetActive(false);
    o->GetTransform().SetPosition({0, 50, 0});
    o->AddComponent<BoxCollider>();
    auto* rb = o->AddComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({0, 0, 5});
    o->SetActive(true);
    Step(10);
    EXPECT_NEAR(o->GetTransform().Position().z, 1.0f, 1e-3f);
}

TEST_F(RigidBodyTest, CentreOfMassAutomaticAndSet) {
    SceneObject* o = engine.CreateObject("Body");
    o->GetTransform().SetPosition({0, 30, 0});
    auto* rb = o->AddComponent<RigidBody>();
    SceneObject* a = engine.CreateObject("A", &o->GetTransform());
    a->GetTransform().SetLocalPosition({1, 0, 0});
    a->AddComponent<BoxCollider>();
    SceneObject* b = engine.CreateObject("B", &o->GetTransform());
    b->GetTransform().SetLocalPosition({-1, 0, 0});
    b->AddComponent<BoxCollider>()->size = {1, 1, 3};
    // Volumes 1 and 3: the centre sits at (1 - 3) / 4 = -0.5.
    EXPECT_NEAR(rb->CenterOfMass().x, -0.5f, 1e-4f);
    // Setting the centre replaces the computed one and must leave the object's origin where it is:
    // the centre goes to 30 - 0.25 = 29.75 while the transform stays at 30.
    rb->SetCenterOfMass({0, -0.25f, 0});
    EXPECT_NEAR(rb->WorldCenterOfMass().y, 29.75f, 1e-4f);
    EXPECT_NEAR(o->GetTransform().Position().y, 30.0f, 1e-5f);
    rb->useGravity = false;
    rb->AddForce({0, 0, 1}, ForceMode::Impulse);  // through the centre: no spin
    Step(5);
    EXPECT_NEAR(glm::length(rb->AngularVelocity()), 0.0f, 1e-5f);
    EXPECT_EQ(a->GetComponent<Collider>()->AttachedRigidbody(), rb);
}

TEST_F(RigidBodyTest, MovingAChildColliderMovesItsShapeOnTheBody) {
    SceneObject* o = Box("Body", {0, 50, 0}, {1, 1, 1}, true, 10.0f);
    o->GetComponent<RigidBody>()->useGravity = false;
    SceneObject* arm = engine.CreateObject("Arm", &o->GetTransform());
    arm->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    arm->GetTransform().SetLocalPosition({0, 0, 3});
    Step();
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast(Vec3(0, 50, 10), Vector3::back, hit));
    EXPECT_NEAR(hit.point.z, 3.1f, 5e-3f);
    EXPECT_EQ(hit.collider, arm->GetComponent<Collider>());
    arm->GetTransform().SetLocalPosition({0, 0, 4});
    // No Step in between: the ray itself has to find the arm at its new place, with the near face
    // at 4 + 0.1.
    ASSERT_TRUE(world->Raycast(Vec3(0, 50, 10), Vector3::back, hit));
    EXPECT_NEAR(hit.point.z, 4.1f, 5e-3f);
    EXPECT_EQ(hit.rigidBody, o->GetComponent<RigidBody>());
}

TEST_F(RigidBodyTest, SleepHoldsUntilWoken) {
    Ground();
    SceneObject* o = Box("Box", {0, 3, 0}, {1, 1, 1}, true, 1.0f);
    auto* rb = o->GetComponent<RigidBody>();
    Step();
    // The box is in mid-air and already falling, so an unchanged height shows that sleep suspends
    // both its velocity and gravity.
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    float y = o->GetTransform().Position().y;
    Step(10);
    EXPECT_NEAR(o->GetTransform().Position().y, y, 1e-6f);
    rb->WakeUp();
    Step(10);
    EXPECT_LT(o->GetTransform().Position().y, y - 0.1f);
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(RigidBodyTest, ContinuousDetectionStopsAFastBodyAtAThinWall) {
    Box("Thin", {5, 0, 0}, {0.05f, 4, 4});
    SceneObject* o = Sphere("Bullet", {0, 0, 0}, 0.1f);
    auto* rb = o->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->collisionDetection = CollisionDetection::Continuous;
    rb->SetVelocity({300, 0, 0});
    // At 300 m/s one step covers 6 m, from x = 0 to beyond the 0.05 m wall at 5, so a check of the
    // end poses alone would miss it.
    Step(5);
    EXPECT_LT(o->GetTransform().Position().x, 5.0f);
}

}  // namespace
}  // namespace vantor::test
