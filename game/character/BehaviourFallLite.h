#pragma once
// The ragdoll's fall: blends the fall and writhe animations by the height above ground,
// plays impact sounds, keeps the character's root over the hips, and turns the first real
// impact into the character's death.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

class AudioClip;
class AudioSource;
class Muscle;
class RagdollController;
struct Collision;

class ICollisionEventHandler {
public:
    virtual ~ICollisionEventHandler() = default;
    virtual void CollisionEnter(Muscle& muscle, const Collision& collision) = 0;
};

class BehaviourFallLite : public Component, public ICollisionEventHandler {
public:
    Ref<RagdollController> ragdollController;
    uint32_t raycastLayers = 0;
    std::string blendParameter = "FallBlend";
    float writheHeight = 4.0f;
    float blendSpeed = 3.0f;
    float hipLocalHeight = 1.0f;
    Ref<AudioSource> damageSFX;
    std::vector<std::shared_ptr<AudioClip>> collsionClips;  // 0-1 light, 2-3 strong
    float damageLightSFXActiveThreshold = 25.0f;
    float damageStrongSFXActiveThreshold = 25.0f;
    float damageSFXResetDuration = 1.0f;
    float totalCollisionDamage = 0.0f;
    float damageSFXResetTime = 0.0f;
    Ref<AudioSource> screamSFX;
    std::vector<std::shared_ptr<AudioClip>> clips;
    bool isAlive = true;
    bool isDiscreteCollision = false;

    // Adds the collision relays to the ragdoll's muscles (after they are made).
    void BindMuscles();
    void ResetState() { isAlive = true; }
    void PhysicsStep(float dt);
    void FrameStep(float dt);
    void LateStep(float dt);
    void CollisionEnter(Muscle& muscle, const Collision& collision) override;

    // Height of the hips above ground from the last physics step (infinity: nothing below).
    float LastGroundHeight() const { return lastHeight; }
    // Index of the impact clip played last (-1: none yet).
    int LastImpactClip() const { return lastClip; }

    void OnCreate() override;

private:
    float lastHeight = 0.0f;
    int lastClip = -1;
    std::string hashedName;
    int blendParameterId = 0;
};

// Relays one muscle's collisions to its ragdoll's collision handler.
class MuscleCollsionCallback : public Component {
public:
    ICollisionEventHandler* handler = nullptr;  // the ragdoll's fall behaviour (same ragdoll tree)
    Ref<RagdollController> ragdollController;
    int muscle = -1;  // index in the ragdoll's muscles
    Ref<Component> handlerOwner;  // keeps the handler pointer honest

    void OnCollisionBegin(const Collision& collision) override;
};

}  // namespace vantor
