/*
 * Gives physics tests a base fixture that builds the engine, adds the world and offers helpers for
 * placing colliders and advancing frames. Objects belong to the engine, so the returned pointers
 * are good only while the fixture lives.
 */
#pragma once
// A headless engine with a physics world stepping exactly once per frame.
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/time/Engine.h"

namespace vantor::test {

class PhysicsScene : public ::testing::Test {
protected:
    // MakeConfig is static because it runs before any member exists.
    PhysicsScene() : engine(MakeConfig()) {
        world = engine.AddSystem<PhysicsWorld>();
        world->SetGravity({0.0f, -9.81f, 0.0f});
    }
    static EngineConfig MakeConfig() {
        EngineConfig c;
        c.fixedFrameTime = 0.02f;  // one physics step per frame
        return c;
    }
    float Dt() const { return engine.GetTime().fixedDeltaTime; }
    void Step(int n = 1) { engine.RunFrames(n); }

    SceneObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, bool body = false,
                     float mass = 1.0f) {
        SceneObject* o = engine.CreateObject(name);
        o->GetTransform().SetPosition(pos);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        // Without a body the object has just a collider, which is how Ground uses it.
        if (body) o->AddComponent<RigidBody>()->mass = mass;
        return o;
    }
    // The box is 1 thick, so its centre lies 0.5 below the requested top.
    SceneObject* Ground(float top = 0.0f) { return Box("Ground", {0, top - 0.5f, 0}, {200, 1, 200}); }
    SceneObject* Sphere(const std::string& name, const Vec3& pos, float radius, bool body = true) {
        SceneObject* o = engine.CreateObject(name);
        o->GetTransform().SetPosition(pos);
        o->AddComponent<SphereCollider>()->radius = radius;
        if (body) o->AddComponent<RigidBody>();
        return o;
    }

    Engine engine;
    PhysicsWorld* world = nullptr;
};

}  // namespace vantor::test
