#pragma once
// The physics world of an engine: add it once with engine.AddSystem<PhysicsWorld>(). It is
// stepped by the frame loop's fixed step (after the components' OnPhysicsStep) and then
// delivers this step's reports, in this order: trigger leave, enter, stay; collision end,
// begin, stay. Each report goes to the active components of the collider's object and, when
// the collider belongs to a body on another object, to those of the body's object. Reports
// are per collider pair (a body touching with two colliders sends two). Enter and begin come
// on the step contact starts, stay on every later step while it lasts, leave and end on the
// first step without it; a collider switched off or destroyed sends its leaves and ends at
// once. Trigger contact means real overlap, not just overlapping bounds.
//
// Layers: a collider's layer is its object's layer. Two colliders interact unless their
// layers are set to ignore each other (IgnoreLayerCollision) or the pair is ignored
// (IgnoreCollision). Queries take a layer mask of the layers they see.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"

namespace vantor {

struct WorldImpl;
class Collider;
class RigidBody;

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The world of the current engine, or null.
    static PhysicsWorld* Get();

    Vec3 Gravity() const { return gravity; }
    void SetGravity(const Vec3& g);

    // Whether queries with TriggerInteraction::UseGlobal see triggers.
    bool queriesHitTriggers = true;
    // Solver iterations per step (more = stiffer stacks and joints, slower).
    int solverIterations = 10;
    PhysicsMaterialPtr DefaultMaterial() const { return defaultMaterial; }

    // Closest hit along the ray within maxDistance, or false.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Math::Infinity,
                 uint32_t layerMask = Layers::All, TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = Math::Infinity,
                 uint32_t layerMask = Layers::All, TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    // Any hit at all.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = Math::Infinity,
                 uint32_t layerMask = Layers::All, TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Math::Infinity,
                                       uint32_t layerMask = Layers::All,
                                       TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    // Sphere swept along the ray; the first thing it touches (distance of the centre's travel).
    bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Math::Infinity,
                    uint32_t layerMask = Layers::All, TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere (each collider once).
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::All,
                                         TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    bool CheckSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::All,
                     TriggerInteraction triggers = TriggerInteraction::UseGlobal);

    // Contacts and trigger reports between the two colliders stop (true) or resume (false).
    void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    bool GetIgnoreCollision(const Collider* a, const Collider* b) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Mask of the layers that layer collides with.
    uint32_t LayerCollisionMask(int layer) const;

    // Pushes Transforms moved by game code into the simulation now (queries and steps do
    // this themselves).
    void SyncTransforms();

    // EngineSystem
    void OnPhysicsStep(float dt) override;
    void OnBeforePhysicsStep() override;
    void OnBeforeFrame(float stepFraction) override;

    // Step count so far (for tests and diagnostics).
    uint64_t StepCount() const { return steps; }
    WorldImpl* Impl() const { return impl.get(); }

private:
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    PhysicsMaterialPtr defaultMaterial;
    uint32_t layerMasks[Layers::Count];
    uint64_t steps = 0;
    std::unique_ptr<WorldImpl> impl;
};

}  // namespace vantor
