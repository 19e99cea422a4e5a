/*
 * Keeps an orbit view on a look target: the root sits on the target and carries the finger-steered
 * pitch and yaw, while the lens hangs from it at a local offset. OnAfterFrame reads touches,
 * limits the pitch, places the root, advances a running blend and calls the collision helper last,
 * so that later steps build on this frame's pose. Local offsets for the lens go through the
 * collision helper when there is one, and straight to the transform otherwise. A simpler ragdoll
 * camera at the end has no steering or smoothing.
 */
#include "game/cameras/TPSCamera.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/time/Engine.h"

namespace vantor {

TPSCamera* TPSCamera::CreateRig(Engine& engine, const std::string& name) {
    SceneObject* root = engine.CreateObject(name);
    // OnCreate finds the collision helper through cameraTransform, so the root stays inactive
    // until that reference is set.
    root->SetActive(false);
    SceneObject* lens = engine.CreateObject("TPSCameraLens", &root->GetTransform());
    lens->AddComponent<CameraCollision>();
    auto* trigger = lens->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.3f;
    auto* body = lens->AddComponent<RigidBody>();
    body->SetKinematic(true);
    body->useGravity = false;
    Camera* cam = lens->AddComponent<Camera>();
    cam->fieldOfView = 55.0f;
    cam->nearClipPlane = 0.05f;
    cam->farClipPlane = 1500.0f;
    auto* c = root->AddComponent<TPSCamera>();
    c->cameraTransform = lens;
    root->SetActive(true);
    c->SetCameraPosition(c->side, c->height, c->distance);
    return c;
}

void TPSCamera::OnCreate() {
    cachedTransform = &GetTransform();
    if (SceneObject* l = cameraTransform.Get()) cameraCollision = l->GetComponent<CameraCollision>();
}

// The offset is in root space with distance running backwards: the defaults put the lens at (0.35,
// 0.45, -3.2), turned to face the root's origin. The three values are kept even without a lens,
// for a later blend.
void TPSCamera::SetCameraPosition(float s, float h, float d) {
    side = s;
    height = h;
    distance = d;
    Transform* lens = Lens();
    if (!lens) return;
    Vec3 offset(s, h, -d);
    Quat look = Math::LookRotation(-offset, Vector3::up);
    if (CameraCollision* cc = cameraCollision.Get()) cc->SetLocalPositionAndRotation(offset, look);
    else lens->SetLocalPositionAndRotation(offset, look);
}

// The look angles, the target and a running blend are left as they are.
void TPSCamera::ResetState() {
    if (CameraCollision* cc = cameraCollision.Get()) cc->ResetState();
    isOnAir = true;
}

// Distance comes first here, but last in SetCameraPosition.
void TPSCamera::ResetState(float d, float s, float h) {
    ResetState();
    SetCameraPosition(s, h, d);
}

void TPSCamera::OnDisable() { blend.active = false; }

// Without a target the root keeps its last pose, though touches still change the angles.
void TPSCamera::PlaceRoot() {
    if (SceneObject* t = target.Get())
        GetTransform().SetPositionAndRotation(t->GetTransform().Position(), Math::Euler(addedLookPitch, addedLookYaw, 0.0f));
}

void TPSCamera::Blend(const Vec3& lookForward, float duration) {
    Vec3 e = Math::EulerAngles(Math::LookRotation(lookForward, Vector3::up));
    addedLookPitch = e.x;
    addedLookYaw = e.y;
    Transform* lens = Lens();
    if (!lens) return;
    // The lens is a child of the root and would swing along with it. Its world pose is saved
    // before PlaceRoot and put back afterwards, so the local pose read below is the old view as
    // seen from the new heading.
    const Vec3 wp = lens->Position();
    const Quat wr = lens->Rotation();
    PlaceRoot();
    lens->SetPositionAndRotation(wp, wr);
    const Vec3 endPos(side, height, -distance);
    const Quat endRot = Math::LookRotation(-endPos, Vector3::up);
    CameraCollision* cc = cameraCollision.Get();
    // StepBlend divides by the duration, so zero or less goes straight to the end pose.
    if (duration <= 0.0f) {
        blend.active = false;
        if (cc) cc->SetLocalPositionAndRotation(endPos, endRot);
        else lens->SetLocalPositionAndRotation(endPos, endRot);
        return;
    }
    blend.active = true;
    blend.elapsed = 0.0f;
    blend.duration = duration;
    blend.startPosition = lens->LocalPosition();
    blend.startRotation = lens->LocalRotation();
    blend.endPosition = endPos;
    blend.endRotation = endRot;
}

void TPSCamera::StepBlend(float dt) {
    if (!blend.active) return;
    blend.elapsed += dt;
    // The clamp makes the last step land exactly on the end pose. Halfway through, t = 0.5 gives u
    // = 0.75.
    float t = Math::Clamp01(blend.elapsed / blend.duration);
    float u = 1.0f - (1.0f - t) * (1.0f - t);  // out-quad, the tween library's default
    Vec3 a(blend.startPosition.x, 0.0f, blend.startPosition.z), b(blend.endPosition.x, 0.0f, blend.endPosition.z);
    // Around the character rather than through it: the flat part turns, the height eases.
    float la = glm::length(a), lb = glm::length(b);
    Vec3 flat;
    if (la > 1e-4f && lb > 1e-4f) {
        // From (0, 0, -2) to (4, 0, 0) at u = 0.5 this turns 45 degrees at length 3; a straight
        // line would pass closer, at about 2.24. Vectors of almost no length have no direction to
        // turn, hence the plain lerp below.
        Quat turn = Math::Slerp(Quat(1, 0, 0, 0), Math::FromToRotation(a, b), u);
        flat = Math::Normalize(turn * a) * Math::LerpUnclamped(la, lb, u);
    } else {
        flat = Math::Lerp(a, b, u);
    }
    Vec3 p(flat.x, Math::Lerp(blend.startPosition.y, blend.endPosition.y, u), flat.z);
    Quat r = Math::Slerp(blend.startRotation, blend.endRotation, u);
    if (CameraCollision* cc = cameraCollision.Get()) cc->SetLocalPositionAndRotation(p, r);
    else if (Transform* lens = Lens()) lens->SetLocalPositionAndRotation(p, r);
    if (t >= 1.0f) blend.active = false;
}

void TPSCamera::OnAfterFrame() {
    const float dt = GetEngine().GetTime().deltaTime;
    if (Input::TouchCount() == 0) {
        lookFingerId = kNoFinger;
    } else {
        for (const Touch& touch : Input::Touches()) {
            if (touch.phase == TouchPhase::Began) {
                if (!Input::IsPointerOverUI(touch.fingerId)) {
                    // The newest touch that starts off the UI takes over the steering. Storing its
                    // position now keeps its first move from being measured from another finger's
                    // last point.
                    lookFingerId = touch.fingerId;
                    previousTouchPosition = touch.position;
                }
            } else if (touch.fingerId == lookFingerId) {
                Vec2 delta = (touch.position - previousTouchPosition) * 20.0f * dt;
                previousTouchPosition = touch.position;
                addedLookPitch -= delta.y;
                addedLookYaw += delta.x;
            }
        }
    }
    const FloatRange& range = isOnAir ? clampPitchOnAir : clampPitchUnderWater;
    if (addedLookPitch < -360.0f) addedLookPitch += 360.0f;
    if (addedLookPitch > 360.0f) addedLookPitch -= 360.0f;
    // Pitches read back from a rotation lie in 0..360: a slight upward look is near 360.
    if (addedLookPitch > 180.0f) addedLookPitch -= 360.0f;
    // A pitch of 350 has become -10 by now and fits the air range of -35 to 60; left as 350 it
    // would be cut to 60.
    addedLookPitch = Math::Clamp(addedLookPitch, range.min, range.max);
    PlaceRoot();
    StepBlend(dt);
    if (CameraCollision* cc = cameraCollision.Get(); cc && target && (cc->isOverlap > 0 || cc->triggerExit))
        cc->ExecuteOverlap(target->GetTransform().Position());
}

void TPSCameraRagdoll::OnAfterFrame() {
    SceneObject* t = target.Get();
    if (!t) return;
    Transform& tt = t->GetTransform();
    Transform& me = GetTransform();
    // The offset follows the target's own axes, so a tumbling body swings the camera with it. The
    // position is set first because LookAt aims from it.
    me.SetPosition(tt.Position() - tt.Forward() * back + tt.Right() * side);
    me.LookAt(tt.Position());
}

}  // namespace vantor
