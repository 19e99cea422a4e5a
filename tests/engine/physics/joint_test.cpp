/*
 * Hangs dynamic boxes from JointComponents and checks how the joints hold, limit, drive or release
 * them. Each test sets the joint's fields before the first step, lets the engine run, then reads
 * the transforms. Where an anchor has to hold, the error is the distance between the anchor point
 * and the place it belongs.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

class JointTest : public PhysicsScene {
protected:
    // A 1 m limb hanging from its top end at the origin.
    JointComponent* Limb(SceneObject*& limb, RigidBody* parent = nullptr) {
        // Centred half a metre down, the 1 m box has its top at the origin, which is the local
        // anchor (0, 0.5, 0) set below. With no parent the joint holds to the world.
        limb = Box("Limb", {0, -0.5f, 0}, {0.2f, 1.0f, 0.2f}, true, 3.0f);
        auto* j = limb->AddComponent<JointComponent>();
        j->connectedBody = parent;
        j->anchor = {0, 0.5f, 0};
        j->axis = {1, 0, 0};
        j->secondaryAxis = {0, 1, 0};
        return j;
    }
};

TEST_F(JointTest, AnchorHoldsAndAngularLimitsStop) {
    SceneObject* limb;
    JointComponent* j = Limb(limb);
    j->lowAngularXLimit = -30.0f;
    j->highAngularXLimit = 30.0f;
    j->angularYLimit = 10.0f;
    j->angularZLimit = 10.0f;
    Step();
    auto* rb = limb->GetComponent<RigidBody>();
    // A push along z at the low end swings the limb about x, the axis with the 30 degree limits.
    rb->AddForceAtPosition({0, 0, 40}, limb->GetTransform().TransformPoint({0, -0.5f, 0}), ForceMode::Impulse);
    float maxAngle = 0.0f;
    for (int i = 0; i < 150; ++i) {
        Step();
        Vec3 top = limb->GetTransform().TransformPoint({0, 0.5f, 0});
        ASSERT_LT(glm::length(top), 0.03f) << "step " << i;
        maxAngle = std::max(maxAngle, Math::Angle(limb->GetTransform().Up(), Vector3::up));
    }
    EXPECT_GT(maxAngle, 20.0f);
    EXPECT_LT(maxAngle, 34.0f);
}

TEST_F(JointTest, DriveTurnsTowardsTheTargetRotation) {
    // Gravity would pull the limb back towards hanging and leave the spring short of its 25
    // degrees.
    world->SetGravity({0, 0, 0});
    SceneObject* limb;
    JointComponent* j = Limb(limb);
    j->angularXMotion = JointMotion::Free;
    j->angularDrive.spring = 400.0f;
    j->angularDrive.damper = 40.0f;
    j->targetRotation = Math::AngleAxis(25.0f, Vector3::right);
    Step(200);
    Vec3 down = limb->GetTransform().TransformDirection(Vector3::down);
    // This angle has no sign, so a turn of -25 degrees would pass too; the full rotation compared
    // below tells them apart.
    EXPECT_NEAR(Math::Angle(down, Vector3::down), 25.0f, 3.0f);
    // The target is this body's rotation relative to the connected frame (here the world).
    Quat expected = Math::AngleAxis(25.0f, Vector3::right);
    EXPECT_LT(Math::Angle(limb->GetTransform().Rotation(), expected), 3.0f);
}

TEST_F(JointTest, BreaksAboveItsBreakForce) {
    SceneObject* weak;
    JointComponent* j = Limb(weak);
    j->breakForce = 50.0f;  // holds 3 kg (29 N), not a hard yank
    SceneObject* strong;
    JointComponent* k = Limb(strong);
    // Limb builds both at the same spot, so this one is moved aside before the first step.
    strong->GetTransform().SetPosition({5, -0.5f, 0});
    k->breakForce = 1e6f;
    Step(20);
    EXPECT_FALSE(j->IsBroken());
    // 30 N s delivered within one 0.02 s step amounts to about 1500 N, far above 50 and far below
    // 1e6.
    for (SceneObject* o : {weak, strong}) o->GetComponent<RigidBody>()->AddForce({0, -30, 0}, ForceMode::Impulse);
    Step(50);
    EXPECT_TRUE(j->IsBroken());
    EXPECT_FALSE(k->IsBroken());
    EXPECT_LT(weak->GetTransform().Position().y, -3.0f);
    EXPECT_GT(strong->GetTransform().Position().y, -0.6f);
}

TEST_F(JointTest, ChainOfBodiesStaysConnected) {
    SceneObject* hip = Box("Hip", {0, 3, 0}, {0.4f, 0.3f, 0.3f}, true, 10.0f);
    auto* hipRb = hip->GetComponent<RigidBody>();
    Ground();
    SceneObject* prev = hip;
    std::vector<SceneObject*> parts;
    for (int i = 0; i < 4; ++i) {
        // The parts hang 0.5 m apart, so an anchor 0.25 m above each centre lies halfway to the
        // one before.
        SceneObject* p = Box("Part" + std::to_string(i), {0, 2.5f - 0.5f * i, 0}, {0.15f, 0.4f, 0.15f}, true, 2.0f);
        auto* j = p->AddComponent<JointComponent>();
        j->connectedBody = prev->GetComponent<RigidBody>();
        j->anchor = {0, 0.25f, 0};
        parts.push_back(p);
        prev = p;
    }
    hipRb->AddForce({3, 0, 1}, ForceMode::VelocityChange);
    Step(150);
    for (size_t i = 0; i < parts.size(); ++i) {
        RigidBody* parent = i == 0 ? hipRb : parts[i - 1]->GetComponent<RigidBody>();
        Vec3 anchor = parts[i]->GetTransform().TransformPoint({0, 0.25f, 0});
        // Measured in the parent's own space, the offset stays the same however the chain has
        // turned.
        Vec3 onParent = parent->GetTransform().InverseTransformPoint(anchor);
        // The anchor sat 0.25 m below each parent's origin when the chain was built.
        Vec3 expected(0, -0.25f, 0);
        EXPECT_LT(glm::length(onParent - expected), 0.05f) << "joint " << i;
    }
    EXPECT_LT(hip->GetTransform().Position().y, 1.0f);  // the whole chain fell and lies on the ground
}

}  // namespace
}  // namespace vantor::test
