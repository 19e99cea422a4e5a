/*
 * Play aims the camera once and restarts the clock; OnAfterFrame then re-aims it at the body until
 * elapsed reaches duration, after which the rotation is left alone.
 */
#include "game/session/WinCameraShot.h"

#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"
#include "game/session/LandingPlatform.h"

namespace vantor {
namespace {
void LookAtBody(Transform& t, const RigidBody& body) {
    const Vec3 to = body.Position() - t.Position();
    // A body within 0.001 units gives no usable direction, so the rotation stays as it was.
    if (Math::Magnitude(to) > 1e-3f) t.SetRotation(Math::LookRotation(to));
}
}  // namespace

void WinCameraShot::OnAfterFrame() {
    if (!Following()) return;
    elapsed += Time::DeltaTime();
    if (RigidBody* b = target.Get()) LookAtBody(GetTransform(), *b);
}

WinCameraShot* WinCameraShot::Play(SceneObject& camera, LandingPlatform& platform, float duration) {
    RigidBody* body = platform.contactRigidbody.Get();
    if (!body) return nullptr;
    WinCameraShot* shot = camera.GetComponent<WinCameraShot>();
    // Reusing the component means a second Play restarts the shot instead of stacking another one.
    if (!shot) shot = camera.AddComponent<WinCameraShot>();
    shot->target = body;
    shot->duration = duration;
    shot->elapsed = 0.0f;
    camera.GetTransform().SetPosition(platform.GetCameraViewPosition());
    LookAtBody(camera.GetTransform(), *body);
    return shot;
}

}  // namespace vantor
