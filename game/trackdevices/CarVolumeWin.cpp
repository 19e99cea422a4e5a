/*
 * Decides whether a body entering the finish volume wins the attempt, and announces a win through
 * NotifyEventWin. OnTriggerEnter filters the collider, records the contact here and on the
 * LandingPlatform two levels up, and, when a landing surface is set, lets PredictDropPosition
 * decide whether the flight reaches it within two seconds. A failed prediction returns without a
 * win, so a later entry can be judged afresh.
 */
#include "game/trackdevices/CarVolumeWin.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/session/LandingPlatform.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

void CarVolumeWin::OnTriggerEnter(Collider& other) {
    if (TrackLevelGlobalEvent::win) return;
    RigidBody* body = other.AttachedRigidbody();
    if (!body) return;
    if (other.Owner().CompareTag("Vehicle")) {
        auto* car = body->Owner().GetComponent<Velk_CarController>();
        if (!car || !car->canControl) return;
    } else if (!(other.Owner().CompareTag("Muscle") && isHipsCollider && isHipsCollider(other))) {
        return;
    }
    contactRigidbody = body;
    // The finish platform is the volume's grandparent.
    const Transform* parent = GetTransform().Parent();
    const Transform* grand = parent ? parent->Parent() : nullptr;
    LandingPlatform* platform = grand ? grand->Owner().GetComponent<LandingPlatform>() : nullptr;
    if (platform) {
        platform->carVolumeWin = this;
        platform->contactRigidbody = body;
    }
    if (!predictCollider) {
        contactPosition = body->Position();
        contactTime = 0.0f;
    } else if (!PredictDropPosition(*body, contactPosition, contactTime, 2.0f)) {
        // At this point contactPosition is zero and contactTime is -1. The platform already refers
        // to this volume and the body, but gets no position or velocity.
        return;
    }
    if (platform) {
        platform->contactPosition = contactPosition;
        platform->contactVelocity = body->Velocity();
    }
    TrackLevelGlobalEvent::NotifyEventWin();
}

bool CarVolumeWin::PredictDropPosition(RigidBody& body, Vec3& outPosition, float& outTime, float maxTime) const {
    const Collider* surface = predictCollider.Get();
    // The surface is tested only after the path has dropped below this height, starting with the
    // following step. With the volume at y = 10 the plane lies at 14, so a car still climbing
    // above 14 is not tested yet.
    const float planeY = GetTransform().Position().y + 4.0f;
    const float dt = Time::FixedDeltaTime() > 0.0f ? Time::FixedDeltaTime() : 0.02f;
    // Share of the velocity left after one step: drag 0.5 at a step of 0.02 s gives 0.99. The
    // clamp keeps a very large drag from reversing the flight.
    const float damping = Math::Clamp01(1.0f - dt * body.drag);
    const PhysicsWorld* world = Owner().GetEngine().GetSystem<PhysicsWorld>();
    const Vec3 g = world ? world->Gravity() : Vec3(0, -9.81f, 0);
    Vec3 p = body.Position(), v = body.Velocity();
    outTime = 0.0f;
    bool below = false;
    while (outTime <= maxTime) {
        outTime += dt;
        const Vec3 step = v * dt;
        const Vec3 next = p + step;
        v = v * damping + g * dt;
        if (below) {
            RaycastHit hit;
            const float len = Math::Magnitude(step);
            // Each segment is cast from a hand's breadth behind its start: the physics' ray
            // against a box misses a surface the ray starts within the shape's margin of.
            const Vec3 dir = len > 0.0f ? step / len : Vec3(0.0f);
            // The extra 0.1 of length makes up for the start being set back by 0.1, so the cast
            // still ends at next.
            if (surface && len > 0.0f && surface->Raycast(Ray(p - dir * 0.1f, step), len + 0.1f, hit)) {
                outPosition = hit.point;
                return true;
            }
        } else {
            below = next.y < planeY;
        }
        p = next;
    }
    outPosition = Vec3(0.0f);
    outTime = -1.0f;
    return false;
}

}  // namespace vantor
