/*
 * Picks the win shot's camera spot from the stored contact and switches the platform's effects on
 * and off.
 */
#include "game/session/LandingPlatform.h"

#include "engine/scene/Transform.h"

namespace vantor {

Vec3 LandingPlatform::CameraViewPosition(const Vec3& k, const Vec3& l, const Vec3& bodyVelocity) {
    const Vec3 v = Math::Normalize(Vec3(bodyVelocity.x, 0.0f, bodyVelocity.z));
    Vec3 s = Math::Cross(v, Vector3::up);
    // Flips the side vector away from the platform centre. With contact (0,0,0), centre (10,0,0)
    // and velocity along +z, the camera lands at (-6,4,6), about 17 from the centre before the
    // lift.
    if (Math::Dot(s, l - k) > 0.0f) s = -s;
    const Vec3 candidate = k + v * 6.0f + s * 6.0f;
    if (Math::Distance(candidate, l) <= 28.0f) return Vec3(candidate.x, l.y + 4.0f, candidate.z);
    const Vec3 d = k + Math::Normalize(l - k) * 6.0f;
    return Vec3(d.x, l.y + 4.0f, d.z);
}

Vec3 LandingPlatform::GetCameraViewPosition() const {
    return CameraViewPosition(contactPosition, GetTransform().Position(), contactVelocity);
}

void LandingPlatform::PlayVFX() {
    for (auto& e : particleFXs)
        if (ParticleSystem* p = e.Get()) p->Play();
}

void LandingPlatform::StopVFX() {
    for (auto& e : particleFXs)
        if (ParticleSystem* p = e.Get()) p->Stop();
}

}  // namespace vantor
