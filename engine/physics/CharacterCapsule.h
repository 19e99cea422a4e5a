#pragma once
// A kinematic capsule for a walking character. It moves only when told to (Move), slides
// along what it meets, climbs steps up to stepOffset, treats slopes steeper than slopeLimit
// as walls, and enters and leaves triggers like any collider. Moving its Transform directly
// teleports it. Other bodies are pushed away by it (it acts as a kinematic body) unless
// detectCollisions is off, in which case it passes through everything.
//
// It is itself a CapsuleCollider (radius, height, center; always upright along y), so
// triggers report it and GetComponent<Collider>() finds it. It never joins a RigidBody.
#include <cstdint>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

namespace vantor {

struct CapsuleImpl;

// Flags returned by CharacterCapsule::Move, combined with |.
namespace CapsuleHit {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t Sides = 1u << 0;
inline constexpr uint32_t Above = 1u << 1;
inline constexpr uint32_t Below = 1u << 2;
}  // namespace CapsuleHit

class CharacterCapsule : public CapsuleCollider {
public:
    CharacterCapsule();
    ~CharacterCapsule() override;

    // radius, height (total, caps included) and center come from CapsuleCollider; the
    // constructor sets 0.3, 1.8 and (0, 0.9, 0).
    float skinWidth = 0.02f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees
    float minMoveDistance = 0.0f;
    // Off: Move ignores all colliders and the capsule pushes nothing (triggers still see it).
    bool detectCollisions = true;

    // Moves by a world displacement with collide-and-slide; returns CapsuleHit flags.
    uint32_t Move(const Vec3& displacement);
    // Velocity of the last Move (displacement actually travelled / step time).
    Vec3 Velocity() const { return velocity; }
    bool IsGrounded() const { return (flags & CapsuleHit::Below) != 0; }
    uint32_t CollisionFlags() const { return flags; }
    // The collider the capsule stood on after the last Move, if any.
    Collider* Ground() const;
    Vec3 GroundNormal() const { return groundNormal; }
    // The capsule's own collider: the capsule itself.
    Collider* OwnCollider() { return this; }

private:
    Vec3 velocity{0.0f};
    Vec3 groundNormal{0.0f, 1.0f, 0.0f};
    uint32_t flags = 0;
    std::unique_ptr<CapsuleImpl> capsuleImpl;
};

}  // namespace vantor
