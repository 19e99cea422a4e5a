#pragma once
// What keeps a body that fell into the sea afloat: lift at its float points that swings
// with a slow noise, drag that grows with its depth, and for a car the engine killed once
// it sinks past its depth (the session turns the engine-dead event into a loss). Made by
// the sea's trigger (OceanCollison) for each car body or ragdoll hips that touch it.
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Collider;
class RigidBody;
class TPSConfig;
class Velk_CarController;

class ContactWaterHandler : public Component {
public:
    Ref<SceneObject> floatPoints;  // children mark the float points
    std::vector<Vec3> floatLocalPositions;
    float maxDepthFloat = 4.7f;
    float drag = 6.0f;
    float angularDrag = 0.5f;
    float floatingPower = 650.0f;
    float floatingNoiseScale = 300.0f;
    Ref<RigidBody> floatRigidbody;
    Ref<Collider> floatCollider;
    float waterHeight = 0.0f;
    bool isTriggerSurface = false;

    // Positive: metres below the surface.
    float GetDepth() const;
    void ApplyDragForce(RigidBody& body, float dt) const;
    void ApplyFloatingForce(RigidBody& body) const;

    virtual void OnEnter() {}
    virtual void OnExit() {}

    void OnCreate() override;
    void OnPhysicsStep() override;
};

class CarContactWaterHandler : public ContactWaterHandler {
public:
    Ref<Velk_CarController> carController;
    float killEngineDepth = 1.2f;

    void OnEnter() override;
    void OnExit() override;
    void OnPhysicsStep() override;

private:
    std::vector<Ref<SceneObject>> registered;
};

// A fallen character: the hips float, every part of the body is slowed by the water, and
// the on-foot camera frames from under the surface once the hips are below it.
class CharacterContactWaterHandler : public ContactWaterHandler {
public:
    std::vector<Ref<RigidBody>> allMuscleRigidbodies;
    Ref<TPSConfig> tpsConfig;

    void OnEnter() override;
    void OnExit() override;
    void OnPhysicsStep() override;

private:
    std::vector<Ref<SceneObject>> registered;
};

}  // namespace vantor
