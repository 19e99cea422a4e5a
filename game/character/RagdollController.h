#pragma once
// The character's active ragdoll: muscles made from its template for the character's
// skeleton, woken in the animated pose when the character loses the ground, holding the
// fall animation until the first real impact makes them limp.
#include <functional>
#include <vector>

#include "engine/ragdoll/Muscle.h"
#include "engine/scene/Component.h"

namespace vantor {

class Animator;
class BehaviourFallLite;
class Collider;

class RagdollController : public Component {
public:
    std::function<void()> OnDie;
    Ref<BehaviourFallLite> fallLite;
    Ref<SceneObject> targetRoot;
    Ref<Animator> targetAnimator;
    float scale = 1.0f;
    bool fixTargetTransforms = true;
    float mappingWeight = 1.0f;
    float pinWeight = 1.0f;
    float muscleWeight = 1.0f;
    float muscleSpring = 1000.0f;
    float muscleDamper = 100.0f;
    bool updateJointAnchors = true;
    bool angularPinning = false;
    std::vector<Muscle> muscles;
    std::vector<Ref<Collider>> colliders;
    // The muscles' shapes for this character (made by the character's builder).
    RagdollTemplate ragdollTemplate;
    // Layer of the muscle objects.
    int muscleLayer = 0;

    // Makes and binds the muscles to the target animator's skeleton (once).
    void Initiate();
    void SetActive(bool flag);
    void Activate();
    void ApplyVelocity(const Vec3& velocity);
    void Die();
    bool IsInitiated() const { return initiated; }
    Muscle* Hips() { return muscles.empty() ? nullptr : &muscles.front(); }

    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnAfterFrame() override;

private:
    void IgnoreOwnCollisions();
    bool initiated = false;
};

}  // namespace vantor
