/*
 * Steers a chase view from the car's velocity and the player's fingers. OnFrame advances the two
 * tweens, the pivot's blend and the lens's shake, while OnAfterFrame turns touches, speed and
 * heading into angles and ends in UpdateTargetTransformation, which places the root. The smoothed
 * heading currentForward ties these together: both Blend overloads can overwrite it, and following
 * then carries on from the new value. Car state is read afresh through ReadTarget wherever it is
 * needed, and without a readable target OnAfterFrame leaves the rig where it is.
 */
#include "game/cameras/VelkCamera.h"

#include "engine/audio/AudioListener.h"
#include "game/cameras/CameraCullingDistances.h"
#include "game/cameras/CameraFXController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/scene/Layers.h"
#include "game/core/TouchHelper.h"

namespace vantor {
namespace {

// Spherical interpolation of two vectors: direction by angle, length linearly.
Vec3 SlerpVector(const Vec3& a, const Vec3& b, float t) {
    t = Math::Clamp01(t);
    float la = Math::Magnitude(a), lb = Math::Magnitude(b);
    // A vector of almost no length has no direction to turn, so the two are mixed in a straight
    // line.
    if (la < 1e-6f || lb < 1e-6f) return Math::LerpUnclamped(a, b, t);
    Vec3 da = a / la, db = b / lb;
    // Rounding can push the dot product of unit vectors just past 1, where acos yields NaN.
    float dot = Math::Clamp(Math::Dot(da, db), -1.0f, 1.0f);
    float angle = std::acos(dot);
    Vec3 dir;
    // For nearly equal directions sin(angle) goes to zero, and the general formula below divides
    // by it.
    if (angle < 1e-5f) {
        dir = da;
    } else if (Math::PI - angle < 1e-4f) {
        // Opposite directions: turn about any axis at right angles to a.
        Vec3 axis = Math::Normalize(Math::Cross(da, std::abs(da.y) < 0.99f ? Vector3::up : Vector3::right));
        // The axis comes from a cross product with up, or with right when da is almost vertical
        // and the product with up would vanish.
        dir = Math::AngleAxis(angle * t * Math::Rad2Deg, axis) * da;
    } else {
        float s = std::sin(angle);
        dir = da * (std::sin((1 - t) * angle) / s) + db * (std::sin(t * angle) / s);
    }
    // From (2, 0, 0) to (0, 0, 4) at t = 0.5 the direction is 45 degrees between them and the
    // length 3, giving about (2.12, 0, 2.12).
    return Math::Normalize(dir) * Math::LerpUnclamped(la, lb, t);
}

Vec3 Offset(float s, float h, float d) { return {s, h, -d}; }
Quat LookBack(const Vec3& offset) { return Math::LookRotation(-offset, Vector3::up); }

// The tween library's default ease.
float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

constexpr float kPropsCullDistance = 450.0f;

}  // namespace

VelkCamera* VelkCamera::CreateRig(Engine& engine, const std::string& name) {
    SceneObject* root = engine.CreateObject(name);
    // Kept inactive until the pivot reference is set, because OnCreate finds the collision helper
    // and the lens through it.
    root->SetActive(false);
    SceneObject* pivot = engine.CreateObject("CameraPivot", &root->GetTransform());
    pivot->AddComponent<CameraCollision>();
    // The trigger around the lens that notices walls and track coming between it and the car.
    // A kinematic body carries it, since triggers report only when a body takes part.
    auto* trigger = pivot->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.6f;
    auto* body = pivot->AddComponent<RigidBody>();
    body->SetKinematic(true);
    body->useGravity = false;
    // The lens has to stay the pivot's first child: OnCreate looks it up with GetChild(0).
    SceneObject* lens = engine.CreateObject("Camera", &pivot->GetTransform());
    // The lens looks a little above the car so the chase view keeps some sky.
    lens->GetTransform().SetLocalRotation(Math::Euler(-8.0f, 0.0f, 0.0f));
    Camera* cam = lens->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 1500.0f;
    // The boost flash, the wasted look and the view under the sea.
    CameraFXController::AddTo(*lens);
    // Scenery props (towers, signs, fans) are a few pixels at this range: not drawn past it.
    if (const int props = Layers::FromName("Props"); props >= 0)
        lens->AddComponent<CameraCullingDistances>()->datas = {{1u << props, kPropsCullDistance}};
    // The player hears the game from the lens: 3D sounds (the engine first) keep their
    // level as the car drives away from where the track began.
    lens->AddComponent<AudioListener>();

    // The effect is not a child of the rig, as OnAfterFrame places it in world space ahead of the
    // car.
    SceneObject* wind = engine.CreateObject("WindEffect");
    auto* fx = wind->AddComponent<ParticleSystem>();
    fx->emissionRate = 0.0f;  // the camera emits by distance travelled
    fx->startSpeed = -45.0f;  // streaks rush back past the lens
    // At speed 45 a streak covers 22.5 units in its half second, more than the 15 units by which
    // the emitter leads the car.
    fx->startLifetime = 0.5f;
    fx->startSize = 0.04f;
    fx->endSize = 0.04f;
    fx->velocityStretch = 0.03f;
    fx->emitterRadius = 6.0f;
    fx->coneAngle = 0.0f;
    fx->maxParticles = 128;
    fx->startColor = Color(1, 1, 1, 0.5f);
    fx->endColor = Color(1, 1, 1, 0.0f);

    auto* vc = root->AddComponent<VelkCamera>();
    vc->cameraPivotTransform = pivot;
    vc->windParticleSystem = fx;
    // This writes the pivot's transform directly, so it works before OnCreate has found the
    // collision helper.
    vc->SetCameraPosition(vc->side, vc->height, vc->distance);
    root->SetActive(true);
    return vc;
}

void VelkCamera::OnCreate() {
    cachedTransform = &GetTransform();
    if (Transform* p = Pivot()) {
        cameraCollision = p->Owner().GetComponent<CameraCollision>();
        if (Transform* lens = p->GetChild(0)) cameraTransform = &lens->Owner();
    }
}

// Only the pivot's blend is dropped; the shake tween keeps its state.
void VelkCamera::OnDisable() { blendTween.active = false; }

Transform* VelkCamera::Pivot() const { return cameraPivotTransform ? &cameraPivotTransform->GetTransform() : nullptr; }
Transform* VelkCamera::Lens() const { return cameraTransform ? &cameraTransform->GetTransform() : nullptr; }

// Returns false for an unset target, one already marked for destruction, or a component that
// ReadCameraTarget does not accept. Callers use the state only on true.
bool VelkCamera::ReadTarget(CameraTargetState& out) const {
    Component* c = target.Get();
    return c && !c->IsDestroyRequested() && ReadCameraTarget(*c, out);
}

// A running blend overwrites this pose on its next step, since its end pose was fixed when it
// began.
void VelkCamera::SetCameraPosition(float s, float h, float d) {
    side = s;
    height = h;
    distance = d;
    if (Transform* p = Pivot()) p->SetLocalPositionAndRotation(Offset(s, h, d), LookBack(Offset(s, h, d)));
}

// Moves the pivot without turning it, as do SetSide and SetHeight. SetCameraPosition is the one
// that also aims it back at the root.
void VelkCamera::SetDistance(float d) {
    distance = d;
    if (Transform* p = Pivot()) p->SetLocalPosition(Offset(side, height, distance));
}
void VelkCamera::SetSide(float d) {
    side = d;
    if (Transform* p = Pivot()) p->SetLocalPosition(Offset(side, height, distance));
}
void VelkCamera::SetHeight(float d) {
    height = d;
    if (Transform* p = Pivot()) p->SetLocalPosition(Offset(side, height, distance));
}

// Clears the look angles and returns to the air limits, but keeps the heading, so the view goes on
// facing the way the car was last followed.
void VelkCamera::ResetState() {
    addedLookYaw = 0.0f;
    speedLookPitch = 0.0f;
    addedLookPitch = 0.0f;
    if (cameraCollision) cameraCollision->ResetState();
    isOnAir = true;
}

// Distance comes first here, but last in SetCameraPosition.
void VelkCamera::ResetState(float d, float s, float h) {
    ResetState();
    SetCameraPosition(s, h, d);
}

void VelkCamera::ResetRotation() {
    addedLookPitch = 0.0f;
    addedLookYaw = 0.0f;
    speedLookPitch = 0.0f;
}

// While the mode is on, UpdateTargetTransformation rewrites the pivot with a height scaled by the
// ground normal, so switching it off has to restore the plain offset. The early return keeps
// repeated calls from moving the pivot.
void VelkCamera::ApplyGroundedNormal(bool flag) {
    if (applyGroundedNormal == flag) return;
    applyGroundedNormal = flag;
    if (!flag) SetCameraPosition(side, height, distance);
}

// Despite the shared name this overload cuts at once: it sets the heading, turns the root if the
// car can be read, and puts the pivot at its rest offset.
void VelkCamera::Blend(const Vec3& forward) {
    currentForward = forward;
    CameraTargetState car;
    if (ReadTarget(car)) GetTransform().SetLocalPositionAndRotation(car.localPosition, Math::LookRotation(currentForward, Vector3::up));
    Vec3 off = Offset(side, height, distance);
    if (cameraCollision)
        cameraCollision->SetLocalPositionAndRotation(off, LookBack(off));
    else if (Transform* p = Pivot())
        p->SetLocalPositionAndRotation(off, LookBack(off));
}

// Takes over from whatever pose the pivot has now and eases it to the rest offset behind the car.
void VelkCamera::Blend(float duration) {
    Transform* p = Pivot();
    if (!p) return;
    // The pivot moves with the root, so its world pose is saved before the root turns and put back
    // afterwards. The local pose stored in the tween is then the old view relative to the new
    // heading, and the picture does not jump.
    const Vec3 worldPos = p->Position();
    const Quat worldRot = p->Rotation();
    Vec3 f = p->Forward();
    f.y = 0.0f;
    // The chase heading starts level: a view along (0.6, -0.8, 0) gives (1, 0, 0). Looking
    // straight up or down leaves nothing after flattening, so the old heading stays.
    if (Math::SqrMagnitude(f) > 1e-8f) currentForward = Math::Normalize(f);
    addedLookPitch = addedLookYaw = 0.0f;
    CameraTargetState car;
    if (ReadTarget(car)) GetTransform().SetLocalPositionAndRotation(car.localPosition, Math::LookRotation(currentForward, Vector3::up));
    p->SetPositionAndRotation(worldPos, worldRot);

    const Vec3 endPos = Offset(side, height, distance);
    const Quat endRot = LookBack(endPos);
    // An earlier tween must end here too, or its next step would undo the immediate placement
    // below.
    blendTween.active = false;
    // OnFrame divides by the duration, so zero or less must not reach the tween.
    if (duration <= 0.0f) {
        if (cameraCollision)
            cameraCollision->SetLocalPositionAndRotation(endPos, endRot);
        else
            p->SetLocalPositionAndRotation(endPos, endRot);
        return;
    }
    blendTween = {true, 0.0f, duration, p->LocalPosition(), endPos, p->LocalRotation(), endRot};
}

// Keys must be in rising time order. Times outside them take the first or last value, and an empty
// curve gives 0. With the default keys t = 0.2 lies midway between 1 and -0.6, giving 0.2.
float VelkCamera::EvaluateShakeSpring(float t) const {
    const auto& k = shakeSpringCurve;
    if (k.empty()) return 0.0f;
    if (t <= k.front().x) return k.front().y;
    for (size_t i = 1; i < k.size(); ++i)
        if (t <= k[i].x) {
            float span = k[i].x - k[i - 1].x;
            float u = span > 0.0f ? (t - k[i - 1].x) / span : 1.0f;
            return Math::LerpUnclamped(k[i - 1].y, k[i].y, u);
        }
    return k.back().y;
}

// Sets the swing from the car's vertical speed as the lens sees it, against the direction of
// travel: a rising car pushes the lens down. Does nothing when disabled, or without a lens or
// readable car.
void VelkCamera::PlayShakeSpring() {
    if (!IsActiveAndEnabled()) return;
    Transform* lens = Lens();
    CameraTargetState car;
    if (!lens || !ReadTarget(car)) return;
    const float s = Time::FixedDeltaTime();
    Vec3 v = lens->InverseTransformDirection(car.velocity * s);
    // The curve is sampled one fixed step into the 1.5 second shake. With a step of 0.02 the
    // default curve gives about 0.133, so a v.y of 0.1 makes a ratio of 0.45 and a target height
    // of -0.45.
    float c = EvaluateShakeSpring(s / 1.5f);
    // A curve that starts at zero would divide by zero: treat that as the full swing.
    float ratio = std::abs(c) > 1e-6f ? v.y / c * 0.6f : (v.y >= 0.0f ? 1.0f : -1.0f);
    float y = -Math::Clamp(ratio, -1.0f, 1.0f);
    shakeTween = {true, 0.0f, lens->LocalPosition().y, y};
}

void VelkCamera::OnFrame() {
    const float dt = Time::DeltaTime();
    if (blendTween.active) {
        blendTween.elapsed += dt;
        float u = OutQuad(Math::Clamp01(blendTween.elapsed / blendTween.duration));
        // Start and end are offsets from the root, so turning between them carries the pivot
        // around the car instead of through it.
        Vec3 pos = SlerpVector(blendTween.startPosition, blendTween.endPosition, u);
        Quat rot = Math::Slerp(blendTween.startRotation, blendTween.endRotation, u);
        if (cameraCollision)
            cameraCollision->SetLocalPositionAndRotation(pos, rot);
        else if (Transform* p = Pivot())
            p->SetLocalPositionAndRotation(pos, rot);
        // The clamp above has already applied the exact end pose in this step.
        if (blendTween.elapsed >= blendTween.duration) blendTween.active = false;
    }
    if (shakeTween.active) {
        if (Transform* lens = Lens()) {
            shakeTween.elapsed += dt;
            float t = Math::Clamp01(shakeTween.elapsed / 1.5f);
            Vec3 p = lens->LocalPosition();
            // Curve value 0 is the starting height and 1 the target; negative values swing past
            // the start. From 0 to -0.45, a value of -0.6 gives 0.27. The default curve ends on 0,
            // which brings the lens back.
            p.y = Math::LerpUnclamped(shakeTween.from, shakeTween.to, EvaluateShakeSpring(t));
            lens->SetLocalPosition(p);
            if (t >= 1.0f) shakeTween.active = false;
        } else {
            shakeTween.active = false;
        }
    }
}

// The flag lets callers ask on every frame while Stop runs only once per start.
void VelkCamera::StopWind() {
    if (!isWindAvailable) return;
    isWindAvailable = false;
    if (windParticleSystem) windParticleSystem->Stop();
}

void VelkCamera::OnAfterFrame() {
    CameraTargetState car;
    if (!ReadTarget(car)) return;
    const float dt = Time::DeltaTime();

    // 1. Finger look.
    for (int i = 0; i < TouchHelper::TouchCount(); ++i) {
        Touch t = TouchHelper::GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                // Only touches that begin off the UI are recorded. Moves of other fingers are
                // ignored below, and an empty map is what later lets the view recentre.
                if (!TouchHelper::IsOverUI(t.fingerId)) previousTouchPoints[t.fingerId] = t.position;
                break;
            case TouchPhase::Moved: {
                auto it = previousTouchPoints.find(t.fingerId);
                if (it == previousTouchPoints.end()) break;
                Vec2 delta = (t.position - it->second) * dt * 10.0f;
                it->second = t.position;
                addedLookYaw += delta.x;
                const FloatRange& range = isOnAir ? onAirClampPitch : underWaterClampPitch;
                addedLookPitch = Math::Clamp(addedLookPitch - delta.y, range.min, range.max);
                break;
            }
            case TouchPhase::Ended: previousTouchPoints.erase(t.fingerId); break;
            default: break;
        }
    }

    // 2-3. Target heading and wind.
    const Vec3 v = car.velocity;
    // The thresholds below apply to this scaled value: 2 means a car.speed of 7.2, and 12 means
    // 43.2.
    const float a = car.speed / 3.6f;
    bool steered = false;
    bool windKept = false;
    if (isOnAir) {
        // At a crawl the velocity gives no steady direction, so the target heading is left alone
        // and the smoothing below is skipped.
        if (a > 2.0f) {
            targetForward = Math::Normalize(v);
            steered = true;
            Transform* lens = Lens();
            if (isWindAvailable) {
                if (ParticleSystem* fx = windParticleSystem.Get()) {
                    fx->GetTransform().SetPositionAndRotation(car.position + targetForward * 15.0f,
                                                              Math::LookRotation(targetForward, Vector3::up));
                    float moved = lens ? Math::Distance(lens->Position(), cameraPreviousPosition) : 0.0f;
                    fx->Emit(std::min(int(2.0f * moved), 1));
                }
            } else {
                isWindAvailable = true;
                if (windParticleSystem) windParticleSystem->Play();
            }
            // Recorded even on the frame that starts the wind, so the next distance covers a
            // single frame of travel.
            if (lens) cameraPreviousPosition = lens->Position();
            // Wind that was just started is stopped again below unless this holds, so streaks
            // first appear on the frame after the speed is reached.
            windKept = a > 12.0f;
        }
    } else if (a > 0.1f) {
        targetForward = Math::Normalize(Vec3(car.right.x - v.x, 0.5f, car.right.z - v.z));
        steered = true;
    }
    if (!windKept) StopWind();

    // Without steering the heading holds, but the root still moves with the car in step 8. The
    // exponential keeps the following rate alike at different frame rates: with dt = 0.02, damping
    // 3 and a = 49 the speed factor is 2 and t = 1 - exp(-0.12), about 0.11.
    if (steered) {
        // 5. Faster following at higher speed.
        const float t = 1.0f - std::exp(-dt * rotationDamping * (1.0f + 2.0f * Math::InverseLerp(3.0f, 95.0f, a)));
        // 6. Recentre and speed pitch, only while no finger is recorded.
        if (previousTouchPoints.empty()) {
            // DeltaAngle picks the short way round: a yaw of 350 moves up towards 360 instead of
            // unwinding through 180.
            addedLookYaw = Math::Lerp(addedLookYaw, addedLookYaw + Math::DeltaAngle(addedLookYaw, 0.0f), t);
            addedLookPitch = Math::Lerp(addedLookPitch, addedLookPitch + Math::DeltaAngle(addedLookPitch, 0.0f), t);
            if (applyGroundedNormal) {
                targetSpeedLookPitch = 0.0f;
            } else {
                // Climbing counts three times as much as falling, and both raise the pitch: y =
                // 0.2 gives 0.6, y = -0.2 gives 0.2. At a = 22.5 the speed part adds 0.25, so the
                // climb asks for 15 * 0.85 = 12.75 degrees.
                float k = targetForward.y > 0.0f ? targetForward.y * 3.0f : -targetForward.y;
                targetSpeedLookPitch = maxTargetSpeedLookPitch * (Math::InverseLerp(5.0f, 40.0f, a) * 0.5f + k);
            }
            speedLookPitch = Math::Lerp(speedLookPitch, targetSpeedLookPitch, dt * 5.0f);
        }
        // 7. Heading.
        if (applyGroundedNormal) {
            // Here the heading follows the slope itself, so it turns as a whole vector. The normal
            // is smoothed at its own rate, which does not depend on speed.
            currentForward = SlerpVector(currentForward, targetForward, t);
            groundedNormal = SlerpVector(groundedNormal, car.groundedNormal, 1.0f - std::exp(-2.0f * dt * rotationDamping));
        } else {
            // Turning and tilt are smoothed apart, so a change of slope does not disturb the flat
            // heading.
            Vec3 h = SlerpVector(Vec3(currentForward.x, 0.0f, currentForward.z), Vec3(targetForward.x, 0.0f, targetForward.z), t);
            currentForward.x = h.x;
            currentForward.z = h.z;
            // This has to come after the speed pitch, which needs the real climb. From here the
            // target never points up and stays well away from straight down.
            targetForward.y = Math::Clamp(targetForward.y, -0.75f, -0.0001f);
            currentForward.y = Math::Lerp(currentForward.y, targetForward.y, t);
            // Mixing the parts separately breaks the unit length.
            currentForward = Math::Normalize(currentForward);
        }
    }

    // 8. Place the rig.
    UpdateTargetTransformation(car);
}

void VelkCamera::UpdateTargetTransformation(const CameraTargetState& car) {
    // Pitch turns about the heading's side axis and is applied first; yaw then turns the result
    // about world up, so looking around does not roll the horizon.
    Quat pitch = Math::AngleAxis(speedLookPitch - addedLookPitch, Math::Cross(currentForward, Vector3::up));
    Quat yaw = Math::AngleAxis(addedLookYaw, Vector3::up);
    Vec3 forward = yaw * (pitch * currentForward);
    GetTransform().SetLocalPositionAndRotation(car.localPosition, Math::LookRotation(forward, Vector3::up));
    if (collisionEnabled && cameraCollision && (cameraCollision->isOverlap > 0 || cameraCollision->triggerExit))
        cameraCollision->ExecuteOverlap(car.position);
    if (applyGroundedNormal)
        if (Transform* p = Pivot()) {
            // The height shrinks as the ground tilts: a normal with y = 0.5 turns the default 3
            // into 1.5. The look rotation is worked out again to keep the pivot aimed at the root.
            Vec3 off(side, groundedNormal.y * height, -distance);
            p->SetLocalPositionAndRotation(off, LookBack(off));
        }
}

}  // namespace vantor
