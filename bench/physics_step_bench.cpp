// One physics step of a busy track: seven cars driving on four wheel colliders each, four
// walking capsules, a 15-body jointed ragdoll tumbling, 300 static colliders and 40 triggers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/time/Engine.h"

namespace {

using namespace vantor;

// Walks a capsule round a small circle with gravity, as an on-foot controller would.
struct Walker : Component {
    CharacterCapsule* capsule = nullptr;
    float phase = 0.0f;
    // The heading turns 0.8 rad/s at a speed of 2, so the path is a circle of radius 2 / 0.8 =
    // 2.5. No fall speed is kept between steps: at dt 0.02 each move goes 0.04 along and about
    // 0.0039 down. The capsule must be set before the first step, since it is used unchecked.
    void OnPhysicsStep() override {
        float dt = Time::DeltaTime();
        phase += dt * 0.8f;
        Vec3 dir(std::cos(phase), 0.0f, std::sin(phase));
        capsule->Move(dir * 2.0f * dt + Vec3(0, -9.81f * dt * dt, 0));
    }
};

// Counts entries, not time spent inside. Unqualified Counter means this component; the library's
// type of that name needs its benchmark:: prefix.
struct Counter : Component {
    int entered = 0;
    void OnTriggerEnter(Collider&) override { ++entered; }
};

// The object gets a collider but no rigid body. It is returned so that the caller can change it
// further, as the trigger setup does.
SceneObject* StaticBox(Engine& e, const Vec3& pos, const Vec3& size, const Quat& rot = Math::Identity()) {
    SceneObject* o = e.CreateObject("Static");
    o->GetTransform().SetPositionAndRotation(pos, rot);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

// One rigid body sits on the root, with the box shapes and wheels on child objects. Torque and
// steering are set once here and not touched again, so the car keeps circling without a driver
// component.
void BuildCar(Engine& e, const Vec3& pos, float yaw, float steer) {
    SceneObject* car = e.CreateObject("Car");
    car->tag = "Vehicle";
    car->GetTransform().SetPositionAndRotation(pos, Math::Euler(0, yaw, 0));
    auto* rb = car->AddComponent<RigidBody>();
    rb->mass = 1200.0f;
    rb->drag = 0.12f;
    rb->maxAngularVelocity = 6.0f;
    SceneObject* shell = e.CreateObject("Shell", &car->GetTransform());
    shell->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 4.0f};
    SceneObject* cabin = e.CreateObject("Cabin", &car->GetTransform());
    cabin->GetTransform().SetLocalPosition({0, 0.5f, -0.3f});
    cabin->AddComponent<BoxCollider>()->size = {1.6f, 0.5f, 2.0f};
    const Vec3 mounts[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = e.CreateObject("Wheel", &car->GetTransform());
        w->GetTransform().SetLocalPosition(mounts[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.35f;
        wc->mass = 80.0f;
        wc->suspensionDistance = 0.15f;
        wc->suspensionSpring = {100000.0f, 4500.0f, 0.5f};
        wc->motorTorque = 250.0f;
        // Mounts 0 and 1 are the pair at z +1.3, so only the front wheels steer while all four are
        // driven.
        if (i < 2) wc->steerAngle = steer;
    }
    rb->SetCenterOfMass({0, -0.1f, 0});
}

// A humanoid of 15 capsule and box bodies held by limited, driven joints.
void BuildRagdoll(Engine& e, const Vec3& at, RigidBody*& hips) {
    struct Part {
        const char* name;
        int parent;
        Vec3 offset;  // from the parent's origin
        Vec3 size;
    };
    // A parent must come before its children, because the loop below reads the parent's position
    // and body by index.
    const Part parts[15] = {
        {"Hips", -1, {0, 0, 0}, {0.35f, 0.2f, 0.2f}},       {"Spine", 0, {0, 0.2f, 0}, {0.3f, 0.2f, 0.18f}},
        {"Chest", 1, {0, 0.22f, 0}, {0.38f, 0.25f, 0.2f}},  {"Neck", 2, {0, 0.2f, 0}, {0.1f, 0.1f, 0.1f}},
        {"Head", 3, {0, 0.15f, 0}, {0.2f, 0.22f, 0.2f}},    {"UpperArmL", 2, {-0.28f, 0.08f, 0}, {0.28f, 0.09f, 0.09f}},
        {"LowerArmL", 5, {-0.28f, 0, 0}, {0.26f, 0.08f, 0.08f}}, {"HandL", 6, {-0.2f, 0, 0}, {0.1f, 0.05f, 0.08f}},
        {"UpperArmR", 2, {0.28f, 0.08f, 0}, {0.28f, 0.09f, 0.09f}}, {"LowerArmR", 8, {0.28f, 0, 0}, {0.26f, 0.08f, 0.08f}},
        {"HandR", 9, {0.2f, 0, 0}, {0.1f, 0.05f, 0.08f}},   {"ThighL", 0, {-0.12f, -0.3f, 0}, {0.12f, 0.4f, 0.12f}},
        {"ShinL", 11, {0, -0.42f, 0}, {0.1f, 0.4f, 0.1f}},  {"ThighR", 0, {0.12f, -0.3f, 0}, {0.12f, 0.4f, 0.12f}},
        {"ShinR", 13, {0, -0.42f, 0}, {0.1f, 0.4f, 0.1f}},
    };
    SceneObject* objs[15];
    Vec3 world[15];
    for (int i = 0; i < 15; ++i) {
        // Offsets add up along the chain. With the hips at (0, 6, 40), LowerArmL goes through
        // Spine, Chest and UpperArmL to (-0.56, 6.5, 40).
        world[i] = (parts[i].parent < 0 ? at : world[parts[i].parent]) + parts[i].offset;
        SceneObject* o = e.CreateObject(parts[i].name);
        o->tag = "Muscle";
        o->GetTransform().SetPosition(world[i]);
        o->AddComponent<BoxCollider>()->size = parts[i].size;
        auto* rb = o->AddComponent<RigidBody>();
        rb->mass = 4.0f;
        rb->collisionDetection = CollisionDetection::Continuous;
        objs[i] = o;
        // The hips have parent -1 and get no joint, so 15 bodies are held by 14 joints.
        if (parts[i].parent >= 0) {
            auto* j = o->AddComponent<JointComponent>();
            j->connectedBody = objs[parts[i].parent]->GetComponent<RigidBody>();
            // Half the way back to the parent's origin: ShinL, offset by -0.42 in y, gets its
            // anchor at +0.21. The parts are created unrotated, so the offset needs no turning.
            j->anchor = -parts[i].offset * 0.5f;
            j->lowAngularXLimit = -40.0f;
            j->highAngularXLimit = 60.0f;
            j->angularYLimit = 25.0f;
            j->angularZLimit = 25.0f;
            j->angularDrive.spring = 60.0f;
            j->angularDrive.damper = 4.0f;
        }
    }
    // Handed back so the benchmark can throw the whole figure by its root body.
    hips = objs[0]->GetComponent<RigidBody>();
}

void BM_PhysicsStep(benchmark::State& state) {
    EngineConfig cfg;
    cfg.fixedFrameTime = 0.02f;  // exactly one physics step per frame
    Engine engine(cfg);
    auto* world = engine.AddSystem<PhysicsWorld>();
    world->SetGravity({0, -9.8f, 0});

    StaticBox(engine, {0, -0.5f, 0}, {400, 1, 400});
    // 299 more static pieces: barriers, ramps and pillars on a grid, clear of the car circles.
    int statics = 1;
    // The grid has 20 x 15 = 300 cells, but the count starts at 1 for the ground, so the last cell
    // stays empty. The pieces begin at z 60, well away from the cars around z -20.
    for (int gx = 0; gx < 20 && statics < 300; ++gx)
        for (int gz = 0; gz < 15 && statics < 300; ++gz, ++statics) {
            Vec3 p(-190.0f + gx * 20.0f, 1.0f, 60.0f + gz * 8.0f);
            StaticBox(engine, p, {4.0f, 2.0f, 1.0f}, Math::Euler(0, 15.0f * gz, (gx % 3) * 5.0f));
        }
    // 40 triggers: three on each car's circle (checkpoints it drives through), the rest out
    // on the grid.
    for (int i = 0; i < 40; ++i) {
        Vec3 p;
        if (i < 21) {
            // Triggers 0 to 20 go three to a car, 2.0944 rad (a third of a turn) apart. The radius
            // 10.4 follows from the 2.6 wheelbase and 14 degrees of steering: 2.6 / tan(14°) is
            // about 10.4. For car 0 the centre is x -79.6, so i = 0 lands on its start at x -90
            // and i = 1 near (-74.4, 1.5, -11). Changing the steering or the mounts means changing
            // this radius.
            int car = i / 3;
            float a = (i % 3) * 2.0944f;
            Vec3 centre(-90.0f + car * 30.0f + 10.4f, 1.5f, -20.0f);
            p = centre + Vec3(-std::cos(a), 0.0f, std::sin(a)) * 10.4f;
        } else {
            p = Vec3(-150.0f + (i - 21) * 15.0f, 1.5f, 100.0f);
        }
        SceneObject* t = StaticBox(engine, p, {6, 3, 6});
        t->GetComponent<Collider>()->isTrigger = true;
        t->AddComponent<Counter>();
    }
    // Starts are 30 apart and the circles about 20.8 across, so neighbouring cars keep out of each
    // other's way.
    for (int i = 0; i < 7; ++i) BuildCar(engine, {-90.0f + i * 30.0f, 0.8f, -20.0f}, 0.0f, 14.0f);
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = engine.CreateObject("Walker");
        o->tag = "Player";
        o->GetTransform().SetPosition({-40.0f + i * 25.0f, 0.05f, 30.0f});
        auto* w = o->AddComponent<Walker>();
        w->capsule = o->AddComponent<CharacterCapsule>();
        // Different starting phases make the four walkers head in different directions.
        w->phase = i;
    }
    RigidBody* hips = nullptr;
    BuildRagdoll(engine, {0, 6, 40}, hips);

    engine.RunFrames(50);  // settle: cars on their springs, walkers on the ground
    int n = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // Every 100 steps is 2 s of simulated time. The throw happens before t0 is read, so
        // us_per_step leaves it out, while the library's own timing is not paused and includes it.
        if (++n % 100 == 0) {
            // Throw the ragdoll again so it keeps tumbling rather than sleeping.
            hips->GetTransform().SetPosition({0, 4, 40});
            // Only the hips get new velocities; the other bodies are pulled along through the
            // joints.
            hips->SetVelocity({2, 6, 1});
            hips->SetAngularVelocity({3, 1, 2});
        }
        auto t0 = std::chrono::steady_clock::now();
        engine.RunFrames(1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // 0.05 s over 200 iterations gives 250 us; the lower bound of 1 avoids dividing by zero.
    state.counters["us_per_step"] = seconds * 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    // Signs that the scene did what it should: cars moving, triggers crossed, walkers on foot.
    float speed = 0.0f;
    // This list holds wheels, not cars. Each car is counted four times in both the sum and the
    // divisor, so the mean is still the mean car speed.
    auto cars = engine.FindObjectsOfType<WheelCollider>();
    for (auto* w : cars) speed += glm::length(w->AttachedRigidbody()->Velocity());
    state.counters["car_speed_ms"] = cars.empty() ? 0.0f : speed / cars.size();
    int enters = 0;
    // The totals include entries made during the 50 settling frames.
    for (auto* c : engine.FindObjectsOfType<Counter>()) enters += c->entered;
    state.counters["trigger_enters"] = enters;
    int grounded = 0;
    // Each grounded capsule adds 1, so 4 means all walkers were on the ground after the last step.
    for (auto* c : engine.FindObjectsOfType<CharacterCapsule>()) grounded += c->IsGrounded();
    state.counters["walkers_grounded"] = grounded;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
