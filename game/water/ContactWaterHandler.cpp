/*
 * Slows and lifts bodies in water whose surface is the flat height waterHeight. Each physics step
 * applies drag before lift, and the lift acts at float points read once in OnCreate. The car and
 * character handlers also use the depth for the underwater view, and the car's for killing the
 * engine. Their OnEnter puts the drawn objects into the depth capture and remembers them in
 * registered, so that OnExit can take out the same ones.
 */
#include "game/water/ContactWaterHandler.h"

#include "engine/math/Noise.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/TPSCamera.h"
#include "game/cameras/VelkCamera.h"
#include "game/character/TPSConfig.h"
#include "game/core/CameraHandleManager.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

void ContactWaterHandler::OnCreate() {
    if (SceneObject* fp = floatPoints.Get())
        for (Transform* child : fp->GetTransform().Children()) floatLocalPositions.push_back(child->LocalPosition());
}

// Positive below the surface and negative above it. A missing body gives 0, which the handlers
// below treat as not under water.
float ContactWaterHandler::GetDepth() const {
    RigidBody* b = floatRigidbody.Get();
    return b ? waterHeight - b->Position().y : 0.0f;
}

void ContactWaterHandler::ApplyDragForce(RigidBody& body, float dt) const {
    // Drag fades in from half a unit above the surface to full at 1.5 below, so it is 0.25 with
    // the body right at the surface. With a drag of 2 and a step of 0.02 s that leaves 99 percent
    // of the velocity.
    const float k = Math::InverseLerp(-0.5f, 1.5f, waterHeight - body.Position().y);
    body.SetVelocity(body.Velocity() * (1.0f - k * drag * dt));
    body.SetAngularVelocity(body.AngularVelocity() * (1.0f - k * angularDrag * dt));
}

void ContactWaterHandler::ApplyFloatingForce(RigidBody& body) const {
    // One noise value for all points at a time: the body bobs as a whole.
    const float n = Math::PerlinNoise(float(GetEngine().GetTime().time) * 0.1f, 0.0f);
    // A noise value of 0.5 leaves the plain floatingPower; higher and lower values raise and
    // reduce the lift.
    const float lift = floatingNoiseScale * (2.0f * n - 1.0f) + floatingPower;
    const Mat4 pose = Math::TRS(body.Position(), body.Rotation(), Vec3(1.0f));
    for (const Vec3& local : floatLocalPositions) {
        const Vec3 p = Vec3(pose * Vec4(local, 1.0f));
        const float d = waterHeight - p.y;
        // A point pushes harder the deeper it lies, up to maxDepthFloat, and not at all above
        // water. The lower side of a tilted body thus gets more lift and turns it back towards
        // level.
        if (d > 0.0f) body.AddForceAtPosition(Vector3::up * lift * std::min(maxDepthFloat, d), p, ForceMode::Force);
    }
}

void ContactWaterHandler::OnPhysicsStep() {
    if (RigidBody* b = floatRigidbody.Get()) {
        ApplyDragForce(*b, GetEngine().GetTime().fixedDeltaTime);
        ApplyFloatingForce(*b);
    }
}

void CarContactWaterHandler::OnPhysicsStep() {
    const float depth = GetDepth();
    Velk_CarController* car = carController.Get();
    // Killed once: a dead engine is not running any more.
    if (car && car->engineRunning && depth > killEngineDepth) car->EngineDead();
    // The car's camera switches only when the body is more than 1 below the surface, while the
    // character's switches at 0.
    if (VelkCamera* cam = CameraHandleManager::velkCamera.Get()) cam->TriggerUnderWater(depth > 1.0f);
    if (RigidBody* b = floatRigidbody.Get()) {
        ApplyDragForce(*b, GetEngine().GetTime().fixedDeltaTime);
        ApplyFloatingForce(*b);
    }
}

void CarContactWaterHandler::OnEnter() {
    Velk_CarController* car = carController.Get();
    if (!car) return;
    CameraDepthCapture* capture = CameraDepthCapture::Current();
    if (!capture) return;
    // Every drawn part of the car (body, cabin, wheels), so the sea's foam and the view
    // under it draw around it.
    for (MeshRenderer* r : car->Owner().GetComponentsInChildren<MeshRenderer>()) {
        capture->Add(&r->Owner());
        registered.emplace_back(&r->Owner());
    }
}

// Objects destroyed in the meantime are skipped. The list is emptied even without a capture, so
// the next entry starts fresh.
void CarContactWaterHandler::OnExit() {
    if (CameraDepthCapture* capture = CameraDepthCapture::Current())
        for (auto& o : registered)
            if (SceneObject* obj = o.Get()) capture->Remove(obj);
    registered.clear();
}

void CharacterContactWaterHandler::OnPhysicsStep() {
    const float depth = GetDepth();
    if (TPSCamera* cam = CameraHandleManager::tpsCamera.Get()) cam->TriggerUnderWater(depth > 0.0f);
    const float dt = GetEngine().GetTime().fixedDeltaTime;
    // The limbs are only slowed; the lift goes to the hips, so the body floats face up or
    // down around them instead of each limb bobbing on its own.
    for (auto& m : allMuscleRigidbodies)
        if (RigidBody* b = m.Get()) ApplyDragForce(*b, dt);
    if (RigidBody* b = floatRigidbody.Get()) ApplyFloatingForce(*b);
}

void CharacterContactWaterHandler::OnEnter() {
    TPSConfig* config = tpsConfig.Get();
    CameraDepthCapture* capture = CameraDepthCapture::Current();
    // Nothing is registered when either is missing, and OnExit then has nothing to remove.
    if (!config || !capture) return;
    for (auto& r : config->skinnedMeshRenderers)
        if (SkinnedMeshRenderer* smr = r.Get()) {
            capture->Add(&smr->Owner());
            registered.emplace_back(&smr->Owner());
        }
}

void CharacterContactWaterHandler::OnExit() {
    if (CameraDepthCapture* capture = CameraDepthCapture::Current())
        for (auto& o : registered)
            if (SceneObject* obj = o.Get()) capture->Remove(obj);
    registered.clear();
    // The physics step sets this from the depth; clearing it here keeps the view from staying
    // under water after the character has left.
    if (TPSCamera* cam = CameraHandleManager::tpsCamera.Get()) cam->TriggerUnderWater(false);
}

}  // namespace vantor
