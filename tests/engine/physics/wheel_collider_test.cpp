#include <gtest/gtest.h>

#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

// A 1200 kg box on four wheels, the shape of a small car.
class WheelRig : public PhysicsScene {
protected:
    void Build(const Vec3& pos, const Quat& rot = Math::Identity()) {
        car = engine.CreateObject("Car");
        car->GetTransform().SetPositionAndRotation(pos, rot);
        rb = car->AddComponent<RigidBody>();
        rb->mass = 1200.0f;
        rb->drag = 0.05f;
        rb->angularDrag = 0.05f;
        SceneObject* shell = engine.CreateObject("Shell", &car->GetTransform());
        shell->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 4.0f};
        const Vec3 mounts[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject* w = engine.CreateObject("Wheel" + std::to_string(i), &car->GetTransform());
            w->GetTransform().SetLocalPosition(mounts[i]);
            wheels[i] = w->AddComponent<WheelCollider>();
            wheels[i]->radius = 0.35f;
            wheels[i]->mass = 1200.0f / 15.0f;
            wheels[i]->suspensionDistance = 0.2f;
            wheels[i]->suspensionSpring = {35000.0f, 4500.0f, 0.5f};
        }
        rb->SetCenterOfMass({0, -0.1f, 0});
    }
    void SetMotor(float t) {
        for (auto* w : wheels) w->motorTorque = t;
    }
    void SetBrake(float b) {
        for (auto* w : wheels) w->brakeTorque = b;
    }
    float ForwardSpeed() const { return Math::Dot(rb->Velocity(), car->GetTransform().Forward()); }

    SceneObject* car = nullptr;
    RigidBody* rb = nullptr;
    WheelCollider* wheels[4] = {};
};

TEST_F(WheelRig, SettlesAtRestOnFlatGroundWithoutDrifting) {
    Ground();
    Build({0, 0.8f, 0});
    Step(150);
    for (auto* w : wheels) {
        EXPECT_TRUE(w->IsGrounded());
        // The sprung mass carries the weight, so the spring rests at its target.
        EXPECT_NEAR(w->Compression(), 0.1f, 0.02f);
        EXPECT_NEAR(w->SprungMass(), 300.0f, 40.0f);
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, 1200.0f * 9.81f / 4.0f, 400.0f);
        EXPECT_EQ(hit.collider, engine.Find("Ground")->GetComponent<Collider>());
    }
    Vec3 p0 = car->GetTransform().Position();
    Step(150);
    Vec3 p1 = car->GetTransform().Position();
    EXPECT_LT(glm::length(Vec3(p1.x - p0.x, 0, p1.z - p0.z)), 0.005f);
    EXPECT_LT(glm::length(rb->Velocity()), 0.02f);
    EXPECT_NEAR(Math::Angle(car->GetTransform().Rotation(), Math::Identity()), 0.0f, 1.0f);
}

TEST_F(WheelRig, AcceleratesWithRpmMatchingGroundSpeedThenStopsUnderBrake) {
    Ground();
    Build({0, 0.8f, 0});
    Step(100);
    SetMotor(300.0f);
    Step(150);
    float v = ForwardSpeed();
    EXPECT_GT(v, 5.0f);
    for (auto* w : wheels) {
        float surface = w->Rpm() * 2.0f * Math::PI / 60.0f * w->radius;
        EXPECT_NEAR(surface, v, 0.06f * v) << "grip holds: the tyre turns with the road";
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_GT(hit.forwardSlip, 0.0f);
        EXPECT_LT(hit.forwardSlip, 0.25f);
        EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.02f);
    }
    EXPECT_NEAR(car->GetTransform().Position().x, 0.0f, 0.05f);  // straight ahead

    SetMotor(0.0f);
    SetBrake(2500.0f);
    bool locked = false;
    for (int i = 0; i < 200; ++i) {
        Step();
        for (auto* w : wheels) {
            WheelHit hit;
            if (w->GetGroundHit(hit) && hit.forwardSlip < -0.5f) locked = true;
        }
    }
    EXPECT_TRUE(locked) << "hard braking locks the wheels: negative forward slip";
    EXPECT_LT(std::fabs(ForwardSpeed()), 0.05f);
    Vec3 p0 = car->GetTransform().Position();
    Step(100);
    EXPECT_LT(glm::length(car->GetTransform().Position() - p0), 0.01f) << "no jitter or creep under brake";
    for (auto* w : wheels) EXPECT_NEAR(w->Rpm(), 0.0f, 1.0f);
}

TEST_F(WheelRig, TooMuchTorqueSpinsTheWheels) {
    Ground();
    Build({0, 0.8f, 0});
    Step(100);
    SetMotor(2500.0f);  // far more than the tyres can put down
    float maxSlip = 0.0f;
    for (int i = 0; i < 25; ++i) {
        Step();
        WheelHit hit;
        if (wheels[2]->GetGroundHit(hit)) maxSlip = std::max(maxSlip, hit.forwardSlip);
    }
    EXPECT_GT(maxSlip, 0.25f) << "wheelspin: the tyre surface outruns the road";
    // The push stays within the tyres' grip: about one g at most.
    EXPECT_LT(ForwardSpeed(), 9.81f * 0.5f * 1.1f);
    EXPECT_GT(ForwardSpeed(), 1.0f);
}

TEST_F(WheelRig, BrakedCarHoldsOnASlope) {
    SceneObject* ramp = Box("Ramp", {0, -0.5f, 0}, {40, 1, 40});
    ramp->GetTransform().SetRotation(Math::Euler(-10.0f, 0, 0));  // rises towards +z
    Build({0, 0.9f, 0}, Math::Euler(-10.0f, 0, 0));
    SetBrake(1500.0f);
    Step(150);
    Vec3 p0 = car->GetTransform().Position();
    Step(150);
    EXPECT_LT(glm::length(car->GetTransform().Position() - p0), 0.01f);
    // Without the brake it rolls back down.
    SetBrake(0.0f);
    Step(100);
    EXPECT_LT(ForwardSpeed(), -0.5f);
}

TEST_F(WheelRig, SidewaysSlipGrowsWhenSteeredHardAtSpeed) {
    Ground();
    Build({0, 0.8f, -50});
    Step(50);
    rb->SetVelocity(car->GetTransform().Forward() * 22.0f);
    Step(60);  // the wheels spin up to the road
    ASSERT_GT(ForwardSpeed(), 17.0f);
    std::vector<float> front;
    for (int i = 0; i <= 25; ++i) {
        float steer = 35.0f * i / 25.0f;
        wheels[0]->steerAngle = wheels[1]->steerAngle = steer;
        Step();
        WheelHit hit;
        ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
        front.push_back(std::fabs(hit.sidewaysSlip));
    }
    EXPECT_LT(front.front(), 0.05f);
    EXPECT_GT(front[12], front.front() + 0.05f);
    EXPECT_GT(front.back(), front[12]);
    EXPECT_GT(front.back(), 0.25f) << "well past grip: the car would be skidding";
    // The car turns right for positive steer.
    EXPECT_GT(rb->AngularVelocity().y, 0.1f);
}

TEST_F(WheelRig, HandbrakeInACornerSwingsTheRearOut) {
    // Same corner twice: once on the throttle, once with the rear wheels locked.
    float yaw[2], rearSlip[2];
    for (int run = 0; run < 2; ++run) {
        if (car) engine.DestroyImmediate(car);
        if (run == 0) Ground();
        Build({0, 0.8f, -60});
        Step(50);
        rb->SetVelocity(car->GetTransform().Forward() * 20.0f);
        for (auto* w : wheels) w->brakeTorque = 0.0f;
        Step(60);
        wheels[0]->steerAngle = wheels[1]->steerAngle = 8.0f;
        Step(10);
        if (run == 1) wheels[2]->brakeTorque = wheels[3]->brakeTorque = 6000.0f;
        rearSlip[run] = 0.0f;
        for (int i = 0; i < 25; ++i) {
            Step();
            WheelHit hit;
            if (wheels[2]->GetGroundHit(hit)) rearSlip[run] = std::max(rearSlip[run], std::fabs(hit.sidewaysSlip));
        }
        yaw[run] = rb->AngularVelocity().y;
    }
    EXPECT_GT(rearSlip[1], 0.25f) << "the locked rear slides: a drift";
    EXPECT_GT(rearSlip[1], 2.0f * rearSlip[0]);
    EXPECT_GT(yaw[1], yaw[0]) << "the rear steps out, turning the car in";
}

TEST_F(WheelRig, DrivesOverARampLipWithoutTheBodyHittingIt) {
    Ground();
    // A 12 degree ramp whose leading edge stands 4 cm proud of the road: a lip a single ray
    // would only notice once the wheel centre is over it. Its top end is 1.7 m up.
    SceneObject* ramp = Box("Ramp", {0, 0.67f, 10.0f}, {6, 0.4f, 8});
    ramp->GetTransform().SetRotation(Math::Euler(-12.0f, 0, 0));
    Build({0, 0.8f, 0});
    struct Hits : Component {
        int n = 0;
        void OnCollisionBegin(const Collision& c) override { n += c.collider->Owner().name == "Ramp"; }
    };
    auto* hits = car->AddComponent<Hits>();
    Step(50);
    rb->SetVelocity(car->GetTransform().Forward() * 12.0f);
    float maxY = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Step();
        maxY = std::max(maxY, car->GetTransform().Position().y);
    }
    EXPECT_EQ(hits->n, 0);
    EXPECT_GT(maxY, 2.0f);  // it went up the ramp and off its end
}

TEST_F(WheelRig, FastCarHoldsToTheRoofOfALoop) {
    Ground();
    // The first half and a bit of a loop of radius 8 m, laid from 1.2 m segments.
    const float R = 8.0f, z0 = 20.0f;
    const int N = 28;
    for (int k = 0; k < N; ++k) {
        float th = (k + 0.5f) * (Math::PI + 0.3f) / N;
        Vec3 surface(0.0f, R - R * std::cos(th), z0 + R * std::sin(th));
        Vec3 inward(0.0f, std::cos(th), -std::sin(th));
        SceneObject* seg = Box("Loop", surface - inward * 0.2f, {6.0f, 0.4f, 1.2f});
        seg->GetTransform().SetRotation(Math::AngleAxis(-th * Math::Rad2Deg, Vector3::right));
    }
    Build({0, 0.8f, 0});
    Step(30);
    rb->SetVelocity(Vector3::forward * 24.0f);
    float topY = 0.0f;
    bool inverted = false;
    for (int i = 0; i < 150; ++i) {
        Step();
        bool all = true;
        for (auto* w : wheels) all &= w->IsGrounded();
        float y = car->GetTransform().Position().y;
        if (all && y > topY) {
            topY = y;
            inverted = Math::Dot(car->GetTransform().Up(), Vector3::down) > 0.9f;
        }
    }
    // The wheels stay on the road all the way up to the roof, upside down.
    EXPECT_GT(topY, 2.0f * R - 1.5f);
    EXPECT_TRUE(inverted);
}

TEST_F(WheelRig, WorldPoseFollowsSuspensionSteerAndSpin) {
    Ground();
    Build({0, 0.8f, 0});
    Step(100);
    Vec3 pos;
    Quat rot;
    wheels[0]->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, wheels[0]->radius, 0.03f);  // the tyre stands on the ground
    wheels[0]->steerAngle = 20.0f;
    wheels[0]->GetWorldPose(pos, rot);
    Vec3 fwd = rot * Vector3::forward;
    EXPECT_NEAR(Math::SignedAngle(Vector3::forward, Vec3(fwd.x, 0, fwd.z), Vector3::up), 20.0f, 1.0f);
    // In the air the wheel hangs at full extension.
    car->GetTransform().SetPosition({0, 20, 0});
    Step();
    EXPECT_FALSE(wheels[1]->IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheels[1]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_NEAR(wheels[1]->Compression(), 0.0f, 1e-5f);
}

// A car asleep keeps its last hit from step to step; the ground destroyed under it must not
// leave the hit naming it.
TEST_F(WheelRig, AnAsleepCarsHitForgetsTheGroundDestroyedUnderIt) {
    SceneObject* ground = Ground();
    Build({0, 0.8f, 0});
    Step(400);
    ASSERT_TRUE(rb->IsSleeping());
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    ASSERT_EQ(hit.collider, ground->GetComponent<Collider>());
    engine.Destroy(ground);
    Step(2);
    for (auto* w : wheels) {
        WheelHit after;
        w->GetGroundHit(after);
        EXPECT_EQ(after.collider, nullptr);
    }
    EXPECT_EQ(hit.collider, nullptr) << "a copy taken before reads empty too";
}

// The wheel remembers its body between changes to the scene: each change below must be seen.
TEST_F(WheelRig, AttachedBodyFollowsChangesToTheHierarchy) {
    Build({0, 2, 0});
    WheelCollider* w = wheels[0];
    EXPECT_EQ(w->AttachedRigidbody(), rb);
    SceneObject* other = engine.CreateObject("Trailer");
    RigidBody* trailer = other->AddComponent<RigidBody>();
    w->GetTransform().SetParent(&other->GetTransform());
    EXPECT_EQ(w->AttachedRigidbody(), trailer);
    // A body added nearer the wheel takes over; one switched off or destroyed lets go.
    RigidBody* own = w->Owner().AddComponent<RigidBody>();
    EXPECT_EQ(w->AttachedRigidbody(), own);
    engine.Destroy(own);
    EXPECT_EQ(w->AttachedRigidbody(), trailer);
    other->SetActive(false);
    EXPECT_EQ(w->AttachedRigidbody(), nullptr);
    other->SetActive(true);
    EXPECT_EQ(w->AttachedRigidbody(), trailer);
    engine.DestroyImmediate(trailer);
    EXPECT_EQ(w->AttachedRigidbody(), nullptr);
}

TEST_F(WheelRig, FrictionCurveShape) {
    WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.4f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-0.4f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.8f), 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(3.0f), 0.5f);
    EXPECT_GT(c.Evaluate(0.2f), 0.5f);  // steep start
    EXPECT_GT(c.Evaluate(0.5f), c.Evaluate(0.7f));
    EXPECT_LT(c.Evaluate(0.39f), 1.0f);
}

}  // namespace
}  // namespace vantor::test
