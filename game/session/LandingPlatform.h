#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace vantor {

class RigidBody;

// The finish platform: celebration effects and the camera spot of the win shot.
class LandingPlatform : public Component {
public:
    // Celebration effects, started by PlayVFX and stopped by StopVFX (gone ones skipped).
    std::vector<Ref<ParticleSystem>> particleFXs;

    // Filled by the finish volume when it fires.
    Ref<Component> carVolumeWin;
    Ref<RigidBody> contactRigidbody;
    // The finish volume's contact point at that moment.
    Vec3 contactPosition{0.0f};
    // The contact body's velocity at that moment (what the win shot frames).
    Vec3 contactVelocity{0.0f};

    Vec3 GetCameraViewPosition() const;
    void PlayVFX();
    void StopVFX();

    // The win-shot spot for a contact point K, this platform's centre L and the body's
    // velocity: beside and ahead of the contact, or towards the centre when that would
    // leave the platform's surroundings.
    static Vec3 CameraViewPosition(const Vec3& contact, const Vec3& platform, const Vec3& bodyVelocity);
};

}  // namespace vantor
