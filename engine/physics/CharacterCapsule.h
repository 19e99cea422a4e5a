#pragma once
// A kinematic capsule for a walking character. It moves only when told to (Move), slides
// along what it meets, climbs steps up to stepOffset, treats slopes steeper than slopeLimit
// as walls, and enters and leaves triggers like any collider. Moving its Transform directly
// teleports it. Other bodies are pushed away by it (it acts as a kinematic body) unless
// detectCollisions is off, in which case it passes through everything.
#include <cstdint>
#include <memory>

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace vantor {

struct CapsuleImpl;
class Collider;

// Flags returned by CharacterCapsule::Move, combined with |.
namespace CapsuleHit {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t Sides = 1u << 0;
inline constexpr uint32_t Above = 1u << 1;
inline constexpr uint32_t Below = 1u << 2;
}  // namespace CapsuleHit

class CharacterCapsule : public Component {
public:
    CharacterCapsule();
    ~CharacterCapsule() override;

    float radius = 0.3f;
    float height = 1.8f;  // total, caps included
    Vec3 center{0.0f, 0.9f, 0.0f};
    float skinWidth = 0.02f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees
    float minMoveDistance = 0.0f;
    // Off: Move ignores all colliders and the capsule takes no part in contacts.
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
    // The capsule's own collider (a CapsuleCollider the capsule adds and keeps in shape).
    Collider* OwnCollider() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Vec3 velocity{0.0f};
    Vec3 groundNormal{0.0f, 1.0f, 0.0f};
    uint32_t flags = 0;
    std::unique_ptr<CapsuleImpl> impl;
};

}  // namespace vantor
