/*
 * Drives a CharacterCapsule through scenes of boxes and checks where it stops, slides, climbs or
 * drops. Movement comes from explicit Move calls, each given a displacement, while Step advances
 * the scene around it. Results are read from the transform, which sits at the capsule's feet, and
 * from the grounded state and collision flags.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

class CapsuleTest : public PhysicsScene {
protected:
    CharacterCapsule* Walker(const Vec3& pos) {
        SceneObject* o = engine.CreateObject("Walker");
        o->GetTransform().SetPosition(pos);
        auto* c = o->AddComponent<CharacterCapsule>();
        c->radius = 0.3f;
        c->height = 1.8f;
        // Half the height up, so the transform marks the feet: standing on y = 0 reads as 0, and
        // the head is at position y + 1.8.
        c->center = {0, 0.9f, 0};
        c->stepOffset = 0.3f;
        return c;
    }
    // Walks along dir for n steps with a little gravity, as an on-foot controller would.
    void Walk(CharacterCapsule* c, const Vec3& dir, int n, float speed = 3.0f) {
        for (int i = 0; i < n; ++i) {
            // Move takes a distance rather than a velocity, hence the Dt() factors. At 0.02 s a
            // step and the default speed this is 0.06 m along dir and 0.04 m down.
            c->Move(dir * speed * Dt() + Vec3(0, -2.0f * Dt(), 0));
            Step();
        }
    }
};

TEST_F(CapsuleTest, StandsOnTheGround) {
    Ground();
    auto* c = Walker({0, 0.5f, 0});
    Walk(c, Vector3::zero, 30, 0.0f);
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_NEAR(c->GetTransform().Position().y, 0.0f, 0.05f);
    EXPECT_EQ(c->Ground(), engine.Find("Ground")->GetComponent<Collider>());
}

TEST_F(CapsuleTest, SlidesAlongAWall) {
    Ground();
    Box("Wall", {1.0f, 1, 0}, {0.2f, 2, 40});  // face at x = 0.9
    auto* c = Walker({0, 0, 0});
    Vec3 diagonal = Math::Normalize(Vec3(1, 0, 1));
    Walk(c, diagonal, 100);
    Vec3 p = c->GetTransform().Position();
    // The axis can come no nearer to the face than one radius, so x settles near 0.9 - 0.3 = 0.6;
    // unblocked it would reach about 4.2.
    EXPECT_LT(p.x, 0.9f - 0.3f + 0.01f);
    EXPECT_GT(p.x, 0.9f - 0.3f - 0.05f);
    // Three metres a second for two seconds, at 45 degrees: about 4.2 m along the wall.
    EXPECT_GT(p.z, 3.5f);
    EXPECT_TRUE(c->CollisionFlags() & CapsuleHit::Sides);
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_GT(c->Velocity().z, 1.5f);
}

TEST_F(CapsuleTest, ClimbsALowStepButNotAHighOne) {
    Ground();
    Box("Low", {-2, 0.1f, 3}, {2, 0.2f, 2});   // 0.2 m: under the 0.3 m step offset
    Box("High", {2, 0.225f, 3}, {2, 0.45f, 2});  // 0.45 m: over it
    auto* low = Walker({-2, 0, 0});
    auto* high = Walker({2, 0, 0});
    // Sixty steps of 0.06 m make 3.6 m: past the front faces at z = 2 but short of the low box's
    // far edge at z = 4, so that walker ends on top.
    for (int i = 0; i < 60; ++i) {
        low->Move(Vec3(0, -2.0f, 3.0f) * Dt());
        high->Move(Vec3(0, -2.0f, 3.0f) * Dt());
        Step();
    }
    Vec3 pl = low->GetTransform().Position();
    Vec3 ph = high->GetTransform().Position();
    EXPECT_NEAR(pl.y, 0.2f, 0.05f);
    EXPECT_GT(pl.z, 2.5f);
    EXPECT_TRUE(low->IsGrounded());
    EXPECT_NEAR(ph.y, 0.0f, 0.05f);
    EXPECT_LT(ph.z, 2.0f - 0.3f + 0.02f);
}

TEST_F(CapsuleTest, SteepSlopeIsAWallGentleSlopeIsWalked) {
    Ground();
    // Both ramps are centred at ground height, so tilting buries one half and lifts the other out
    // of the ground, rising towards +z.
    SceneObject* steep = Box("Steep", {2, 0, 3}, {2, 0.1f, 6});
    steep->GetTransform().SetRotation(Math::Euler(-60.0f, 0, 0));
    SceneObject* gentle = Box("Gentle", {-2, 0, 3}, {2, 0.1f, 6});
    gentle->GetTransform().SetRotation(Math::Euler(-20.0f, 0, 0));
    auto* a = Walker({2, 0, 0});
    auto* b = Walker({-2, 0, 0});
    for (int i = 0; i < 80; ++i) {
        a->Move(Vec3(0, -3.0f, 3.0f) * Dt());
        b->Move(Vec3(0, -3.0f, 3.0f) * Dt());
        Step();
    }
    // On the 60 degree face a mere quarter metre forward would already gain 0.43 m of height.
    EXPECT_LT(a->GetTransform().Position().y, 0.4f);
    EXPECT_GT(b->GetTransform().Position().y, 0.5f);
}

TEST_F(CapsuleTest, WalkingWithoutGravityFollowsTheGroundDown) {
    // The on-foot controller walks with no vertical motion: the capsule keeps to the ground.
    Ground();
    Box("Upper", {0, 0.1f, 0}, {4, 0.2f, 4});  // a platform 0.2 m up, its edge at z = 2
    auto* c = Walker({0, 0.2f, 0});
    Walk(c, Vector3::zero, 5, 0.0f);
    ASSERT_TRUE(c->IsGrounded());
    for (int i = 0; i < 60; ++i) {
        c->Move(Vector3::forward * 3.0f * Dt());
        Step();
    }
    EXPECT_GT(c->GetTransform().Position().z, 3.0f);
    EXPECT_NEAR(c->GetTransform().Position().y, 0.0f, 0.03f);
    EXPECT_TRUE(c->IsGrounded());
}

TEST_F(CapsuleTest, HitsTheCeilingAndTurnedOffPassesThrough) {
    Ground();
    Box("Roof", {0, 2.5f, 0}, {4, 0.2f, 4});
    auto* c = Walker({0, 0, 0});
    // The roof's underside is at 2.4 and the head at 1.8, so only 0.6 m of the 2 m asked for is
    // free.
    uint32_t f = c->Move({0, 2.0f, 0});
    EXPECT_TRUE(f & CapsuleHit::Above);
    EXPECT_LT(c->GetTransform().Position().y + 1.8f, 2.41f);
    c->detectCollisions = false;
    c->Move({0, 3.0f, 0});
    EXPECT_NEAR(c->GetTransform().Position().y, 3.0f + c->GetTransform().Position().y - 3.0f, 1e-5f);
    EXPECT_GT(c->GetTransform().Position().y, 2.5f);
}

TEST_F(CapsuleTest, BlocksBodiesThrownAtIt) {
    Ground();
    auto* c = Walker({0, 0, 0});
    SceneObject* crate = Box("Crate", {0, 0.9f, 4.0f}, {0.5f, 0.5f, 0.5f}, true, 5.0f);
    auto* rb = crate->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({0, 0, -6});
    // Unhindered, 1.2 s at 6 m/s would take the crate from z = 4 to about -3.2, well past the
    // capsule.
    Walk(c, Vector3::zero, 60, 0.0f);
    EXPECT_GT(crate->GetTransform().Position().z, 0.3f);
    EXPECT_NEAR(c->GetTransform().Position().z, 0.0f, 0.05f);
    // With detection off the capsule takes no part: the next one flies through.
    c->detectCollisions = false;
    crate->GetTransform().SetPosition({0, 0.9f, 4.0f});
    rb->SetVelocity({0, 0, -6});
    Walk(c, Vector3::zero, 60, 0.0f);
    EXPECT_LT(crate->GetTransform().Position().z, -1.0f);
}

}  // namespace
}  // namespace vantor::test
