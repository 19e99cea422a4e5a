#pragma once
#include <functional>

#include "engine/scene/Component.h"

namespace vantor {

// A trigger under a sky level: the car, or the ragdolled character's hips, falling
// through it ends the attempt.
class FalloutPlane : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
    // Whether a collider tagged "Muscle" is the ragdoll's hips muscle; the ragdoll
    // registers it (without one no muscle counts).
    static inline std::function<bool(Collider&)> isHipsMuscle;
    // The decision on its own: the hub's fail gate, then the tags.
    static bool Counts(Collider& other);
};

}  // namespace vantor
