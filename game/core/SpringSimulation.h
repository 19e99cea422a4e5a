#pragma once
#include "engine/scene/Component.h"

namespace vantor {

// A damped spring that pulls its target node back to the local origin of the target's
// parent (the authored rest position is the zero local position). Stepped after every
// frame with a fixed 0.02 s, whatever the real frame time, so its feel does not depend on
// the frame rate of the device.
class SpringSimulation : public Component {
public:
    static constexpr float stepTime = 0.02f;

    Ref<SceneObject> target;
    float k = 300.0f;     // stiffness
    float m = 1.0f;       // mass
    float drag = 1.0f;    // damping rate; 50 or more stops the target dead each step
    Vec3 velocity{0.0f};  // in the target parent's local space
    float mul = -1.0f;    // factor on added impulses

    void OnAfterFrame() override;
    // Adds a world-space impulse, taken into this node's local frame (direction and scale).
    void AddVelocity(const Vec3& extraVelocity);
};

}  // namespace vantor
