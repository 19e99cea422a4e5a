#pragma once
// A pad on the track that kicks the car driving over it: the boost sound, the camera's
// boost effect, and the body's velocity multiplied over a few physics steps.
#include <functional>

#include "engine/scene/Component.h"

namespace vantor {

class AudioSource;
class RigidBody;

class CarBoosterPlantform : public Component {
public:
    float velocityMul = 1.075f;
    // Physics steps the kick lasts; the velocity is multiplied forceCount + 1 times (the
    // first at once, in the trigger report).
    int forceCount = 5;
    Ref<AudioSource> audioSource;

    // The chase camera's boost effect; the camera effects set it when they are created.
    static inline std::function<void()> TriggerBoosted;

    void OnTriggerEnter(Collider& other) override;
    Sequence BoostSpeed(Ref<RigidBody> target);
};

}  // namespace vantor
