// Interpolated bodies: smooth shown motion at 60 frames over 50 physics steps a second,
// while the simulation itself is untouched.
#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

class Interpolation : public PhysicsScene {
protected:
    RigidBody* Mover(bool interpolate, float z = 0.0f) {
        SceneObject* o = Box("Mover", {0, 5, z}, {1, 1, 1}, true, 1.0f);
        auto* rb = o->GetComponent<RigidBody>();
        rb->useGravity = false;
        rb->interpolate = interpolate;
        rb->SetVelocity({10, 0, 0});
        return rb;
    }
    // Real frames of a 60 Hz display, physics at 0.02 s.
    void Frame() { engine.Frame(1.0f / 60.0f); }
};

TEST_F(Interpolation, ShownMotionIsEvenWhereTheStepsAreNot) {
    RigidBody* smooth = Mover(true);
    float last = smooth->GetTransform().Position().x;
    float worstSmooth = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Frame();
        float x = smooth->GetTransform().Position().x;
        if (i > 3) worstSmooth = std::max(worstSmooth, std::fabs((x - last) - 10.0f / 60.0f));
        last = x;
    }
    // Without smoothing a frame moves either 0 or 0.2 m; with it, each moves about 1/6 m.
    EXPECT_LT(worstSmooth, 0.02f);
}

TEST_F(Interpolation, StepsStartFromTheSimulatedPose) {
    RigidBody* smooth = Mover(true);
    RigidBody* plain = Mover(false, 10.0f);  // out of the other's way
    for (int i = 0; i < 97; ++i) Frame();
    // Both bodies were simulated alike: the shown pose never fed back into the simulation.
    EXPECT_NEAR(smooth->Position().x, plain->Position().x, 1e-4f);
    EXPECT_NEAR(smooth->Velocity().x, 10.0f, 1e-3f);
    // The shown pose trails the simulated one by less than one step.
    float shown = smooth->GetTransform().Position().x;
    EXPECT_LE(shown, plain->GetTransform().Position().x + 1e-4f);
    EXPECT_GT(shown, plain->GetTransform().Position().x - 10.0f * Dt() - 1e-3f);
}

TEST_F(Interpolation, AMoveByTheGameIsATeleportNotUndone) {
    RigidBody* smooth = Mover(true);
    for (int i = 0; i < 30; ++i) Frame();
    smooth->GetTransform().SetPosition({-50, 5, 0});
    for (int i = 0; i < 6; ++i) Frame();
    // Six frames at 10 m/s from the new place: about 1 m on, never back near the old path.
    float x = smooth->GetTransform().Position().x;
    EXPECT_GT(x, -50.0f);
    EXPECT_LT(x, -48.0f);
    EXPECT_NEAR(smooth->Position().x, x, 10.0f * Dt() + 1e-3f);
}

}  // namespace
}  // namespace vantor::test
