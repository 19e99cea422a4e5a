/*
 * Turns trigger reports into limits on the car's velocity or changes to the chase camera. The
 * camera volumes save the camera's values in Enter and write them back in Leave, so the two calls
 * work as a pair. Pitch changes ease through PitchTween, while placement changes go straight to
 * SetCameraPosition. The spiral also recomputes its placement on every Stay while the car follows
 * a path.
 */
#include "game/trackdevices/CarVolumeCameraHints.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/trackdevices/CarVolumeUtil.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

namespace {
VelkCamera* Chase() { return CameraHandleManager::velkCamera.Get(); }
bool IsCar(Collider& other) { return other.Owner().CompareTag("Vehicle"); }

Tween PitchTween(VelkCamera& camera, float to) {
    // The tween runs on after this call returns, so its callbacks hold a Ref and test it each time
    // instead of keeping the raw reference.
    Ref<VelkCamera> ref(&camera);
    return Tweens::To([ref] { return ref ? ref->maxTargetSpeedLookPitch : 0.0f; },
                      [ref](float v) {
                          if (ref) ref->maxTargetSpeedLookPitch = v;
                      },
                      to, 2.0f);
}
}  // namespace

// ---- slow-down

void CarVolumeSlowdown::OnStart() {
    // Stay compares this with a z in the object's own space, so the object's scale is not
    // multiplied in here. Without a box the authored value stands.
    if (auto* box = Owner().GetComponent<BoxCollider>()) boxHalfSizeZ = box->size.z * 0.5f;
}

void CarVolumeSlowdown::OnTriggerEnter(Collider& other) {
    if (!IsCar(other)) return;
    if (RigidBody* b = other.AttachedRigidbody()) Enter(*b);
}

void CarVolumeSlowdown::OnTriggerStay(Collider& other) {
    if (!IsCar(other)) return;
    if (RigidBody* b = rigidbody.Get()) Stay(*b);
}

void CarVolumeSlowdown::Enter(RigidBody& body) {
    rigidbody = &body;
    enterSpeed = Math::Magnitude(body.Velocity());
}

void CarVolumeSlowdown::Stay(RigidBody& body) {
    const float z = GetTransform().InverseTransformPoint(body.Position()).z;
    // Progress through the box along local z: with a half size of 5, z = -5 gives 0, z = 0 gives
    // 0.5 and z = 5 gives 1. A box without depth goes straight to the curve's end.
    const float t = boxHalfSizeZ > 0.0f ? Math::Clamp01((z + boxHalfSizeZ) / (2.0f * boxHalfSizeZ)) : 1.0f;
    // With the linear curve, a car that entered at 30 with maxSpeed 10 is held to 20 halfway. One
    // that entered at 6 gets a limit rising from 6 to 10.
    const float limit = Math::Lerp(enterSpeed, maxSpeed, evaluateCurve.Evaluate(t));
    const Vec3 v = body.Velocity();
    const float speed = Math::Magnitude(v);
    // Scaling the whole vector keeps its direction, and a body under the limit is not sped up. At
    // speed 25 with limit 20 the factor is 0.8.
    if (speed > limit && speed > 0.0f) body.SetVelocity(v * (limit / speed));
}

// ---- camera pitch

void CarVolumeCameraPitch::OnTriggerEnter(Collider& other) {
    if (IsCar(other))
        if (VelkCamera* c = Chase()) Enter(*c);
}
void CarVolumeCameraPitch::OnTriggerLeave(Collider& other) {
    if (IsCar(other))
        if (VelkCamera* c = Chase()) Leave(*c);
}
void CarVolumeCameraPitch::Enter(VelkCamera& camera) {
    // The old ease must stop first, or this volume would have two tweens writing the same pitch.
    tween.Kill();
    pitchOnEntry = camera.maxTargetSpeedLookPitch;
    tween = PitchTween(camera, pitchOnEntry + addedValue);
}
void CarVolumeCameraPitch::Leave(VelkCamera& camera) {
    tween.Kill();
    tween = PitchTween(camera, pitchOnEntry);
}

void VelkCameraVolumeTargetLookPitch::OnTriggerEnter(Collider& other) {
    // The collider may sit on a child of the rig, while the camera component is looked for on the
    // topmost object.
    Transform* root = &other.GetTransform();
    while (root->Parent()) root = root->Parent();
    if (VelkCamera* camera = root->Owner().GetComponent<VelkCamera>()) Enter(*camera);
}
void VelkCameraVolumeTargetLookPitch::OnTriggerLeave(Collider& other) {
    Transform* root = &other.GetTransform();
    while (root->Parent()) root = root->Parent();
    if (root->Owner().GetComponent<VelkCamera>()) Leave();
}

void VelkCameraVolumeTargetLookPitch::OnPhysicsStep() {
    VelkCamera* camera = Chase();
    // With no active camera or no pivot this is null, so inside stays false and a tilt still held
    // is released through Leave.
    Transform* pivot = camera && camera->Owner().ActiveInHierarchy() && camera->cameraPivotTransform
                           ? &camera->cameraPivotTransform->GetTransform()
                           : nullptr;
    auto* box = GetComponent<BoxCollider>();
    bool inside = false;
    if (pivot && box) {
        const Vec3 lens = pivot->Position();
        const auto* sphere = camera->cameraPivotTransform->GetComponent<SphereCollider>();
        const float reach = sphere ? sphere->radius : 0.0f;
        // The lens counts as inside when the box's nearest point is within its radius: at radius
        // 0.3, a gap of 0.2 counts and 0.4 does not.
        inside = Math::Distance(box->ClosestPoint(lens), lens) <= reach;
    }
    // Only a change goes further. When inside is true the camera was found above, so dereferencing
    // it below is valid.
    if (inside == cameraInside) return;
    if (inside) Enter(*camera);
    else Leave();
}

void VelkCameraVolumeTargetLookPitch::Enter(VelkCamera& camera) {
    // Trigger reports and the physics step can both announce the same camera. A second pass would
    // record the already raised pitch as pitchOnEntry.
    if (cameraInside && velkCamera.Get() == &camera) return;
    cameraInside = true;
    velkCamera = &camera;
    tween.Kill();
    pitchOnEntry = camera.maxTargetSpeedLookPitch;
    tween = PitchTween(camera, pitchOnEntry + addedValue);
}
void VelkCameraVolumeTargetLookPitch::Leave() {
    // An exit with no camera seen on the way in is ignored.
    VelkCamera* camera = velkCamera.Get();
    if (!camera || !cameraInside) return;
    cameraInside = false;
    tween.Kill();
    tween = PitchTween(*camera, pitchOnEntry);
}

// ---- camera placement

void CarVolumeChangeVelkCamera::OnTriggerEnter(Collider& other) {
    if (IsCar(other))
        if (VelkCamera* c = Chase()) Enter(*c);
}
void CarVolumeChangeVelkCamera::OnTriggerLeave(Collider& other) {
    if (IsCar(other))
        if (VelkCamera* c = Chase()) Leave(*c);
}
void CarVolumeChangeVelkCamera::Enter(VelkCamera& camera) {
    // All four values must be read before SetCameraPosition and the collision flag overwrite them.
    previousDistance = camera.distance;
    previousSide = camera.side;
    previousHeight = camera.height;
    previousCollisionEnabled = camera.collisionEnabled;
    camera.SetCameraPosition(side, height, distance);
    camera.collisionEnabled = collisionEnabled;
}
void CarVolumeChangeVelkCamera::Leave(VelkCamera& camera) {
    camera.SetCameraPosition(previousSide, previousHeight, previousDistance);
    camera.collisionEnabled = previousCollisionEnabled;
}

// ---- spiral

void CarVolumeVelkCameraSpiral::OnStart() {
    if (auto* sphere = Owner().GetComponent<SphereCollider>()) {
        const Vec3 s = GetTransform().LossyScale();
        // The largest axis scale sets the radius, and 0.95 starts the blend slightly inside the
        // trigger. Radius 10 at scale (1, 2, 1) gives 19, and a full blend at 9.5.
        triggerRadius = 0.95f * sphere->radius * std::max(s.x, std::max(s.y, s.z));
    }
    fullBlendRadius = triggerRadius * 0.5f;
    position = GetTransform().Position();
}

void CarVolumeVelkCameraSpiral::OnTriggerEnter(Collider& other) {
    if (!IsCar(other)) return;
    // Only the first of the car's colliders saves the placement; later ones just raise the count.
    if (inside++ == 0)
        if (VelkCamera* camera = Chase()) Enter(*camera);
}

void CarVolumeVelkCameraSpiral::OnTriggerStay(Collider& other) {
    if (!IsCar(other)) return;
    Velk_CarController* car = CarOfCollider(other);
    VelkCamera* camera = Chase();
    if (car && camera) Stay(*car, *camera);
}

void CarVolumeVelkCameraSpiral::OnTriggerLeave(Collider& other) {
    // A leave without a counted entry is ignored, which keeps the count from going negative.
    if (!IsCar(other) || inside == 0) return;
    if (--inside == 0)
        if (VelkCamera* camera = Chase()) Leave(*camera);
}

void CarVolumeVelkCameraSpiral::Enter(VelkCamera& camera) {
    previousDistance = camera.distance;
    previousSide = camera.side;
    previousHeight = camera.height;
    holding = true;
}

void CarVolumeVelkCameraSpiral::Leave(VelkCamera& camera) {
    // Without a saved placement, as when no camera was registered during the visit, there is
    // nothing to restore.
    if (!holding) return;
    holding = false;
    camera.SetCameraPosition(previousSide, previousHeight, previousDistance);
}

float CarVolumeVelkCameraSpiral::Weight(float d) const {
    // The span is negative, and so is d - triggerRadius inside the sphere, so the ratio comes out
    // positive. With radii 19 and 9.5, d = 14.25 gives 0.5, which a blendingPower of 2 turns into
    // 0.25.
    const float span = fullBlendRadius - triggerRadius;
    return std::pow(Math::Clamp01(span != 0.0f ? (d - triggerRadius) / span : 1.0f), blendingPower);
}

void CarVolumeVelkCameraSpiral::Stay(Velk_CarController& car, VelkCamera& camera) {
    if (!car.isFollowingPath) return;
    // Covers a camera that appeared after the car entered: its placement is saved before the first
    // change below.
    if (!holding) Enter(camera);
    const float w = Weight(Math::Distance(position, car.GetTransform().Position()));
    // Spherical interpolation from world up towards the path's up.
    const Quat toPath = Math::FromToRotation(Vector3::up, car.currentPathRotation * Vector3::up);
    const Vec3 up = Math::Slerp(Quat(1, 0, 0, 0), toPath, w) * Vector3::up;
    // That up in the rig's own frame (it turns with the heading): the lens goes over to the
    // side the road faces, low and close behind the car. Higher up (the usual three units)
    // the next turn of the corkscrew comes between lens and car; on the far side it is the
    // deck itself.
    const Transform& rig = camera.GetTransform();
    Vec3 right = rig.Right();
    // Flattened so that the rig's own tilt does not leak into the sideways offset; a nearly
    // vertical right vector falls back to the world's.
    right.y = 0.0f;
    right = Math::Magnitude(right) > 1e-4f ? Math::Normalize(right) : Vector3::right;
    // At weight 0 up is (0, 1, 0), giving side 0 and height 1. An up lying fully along right gives
    // side 1 and height 0.
    const Vec3 o = Vec3(Math::Dot(up, right), up.y, 0.0f) * spiralLift;
    camera.SetCameraPosition(o.x, o.y, spiralDistance);
}

}  // namespace vantor
