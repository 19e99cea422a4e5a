#pragma once
// The spark trail of a scraping contact: each call to EmitDistance fills the line from the
// previous point to the new one with sparks, at rateOverDistance per metre.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class ParticleSystem;

class SparkSlidingParticle : public Component {
public:
    Ref<ParticleSystem> ps;
    float rateOverDistance = 40.0f;  // particles per metre
    Vec3 previousPosition{0.0f};
    // Sparks emitted since the trail was made (the scrape tests read it).
    int emittedCount = 0;
    float emittedDistance = 0.0f;  // total length of the lines filled with sparks

    // Moves the trail to pos and starts the next line there, emitting nothing.
    void SetPosition(const Vec3& pos);
    // Moves the trail to pos and, when it moved more than 0.1 m, fills the way back to the
    // previous point with sparks.
    void EmitDistance(const Vec3& pos);

    void OnEnable() override;

private:
    bool enabledOnce = false;
};

// Holds a prop's body asleep for its first sleepFrame + 1 physics steps, so props laid on
// a track do not jostle when the level appears.
class RigidBody;
class ForceRigidbodySleep : public Component {
public:
    Ref<RigidBody> targetRigidbody;
    int sleepFrame = 20;
    int sleepFrameCounter = 0;

    void OnEnable() override;
    void OnPhysicsStep() override;

private:
    bool enabledOnce = false;
};

}  // namespace vantor
