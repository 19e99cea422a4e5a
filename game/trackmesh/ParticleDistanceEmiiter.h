#pragma once
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace vantor {

// Emits particles by distance travelled rather than by time (sparks along a rail).
class ParticleDistanceEmiiter : public Component {
public:
    Ref<ParticleSystem> ps;
    float rateOverDistance = 1.0f;  // particles per metre
    Vec3 previousPosition{0.0f};

    void OnStart() override;
    // Moves to pos (local); with emit, emits for the distance covered, whole particles only.
    void SetPosition(const Vec3& pos, bool emit);
};

}  // namespace vantor
