#pragma once
// Value types shared by the physics components and queries. No Bullet types appear in the
// public headers of engine/physics: the rest of the game only sees these.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/math/Math.h"

namespace vantor {

class Collider;
class RigidBody;
class SceneObject;

// How AddForce-style calls treat their vector.
enum class ForceMode {
    Force,           // newtons, spread over the step: dv = F / m * dt
    Acceleration,    // m/s^2 regardless of mass: dv = a * dt
    Impulse,         // newton-seconds at once: dv = J / m
    VelocityChange,  // m/s at once regardless of mass: dv = v
};

// Whether a query sees trigger colliders. UseGlobal follows PhysicsWorld::queriesHitTriggers.
enum class TriggerInteraction { UseGlobal, Ignore, Collide };

enum class CollisionDetection {
    Discrete,
    // Swept-sphere motion clamping for fast bodies (thin ramps, the ragdoll at speed).
    Continuous,
};

// Freeze flags of a rigid body (world axes), combined with |.
namespace BodyFreeze {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t PositionX = 1u << 1;
inline constexpr uint32_t PositionY = 1u << 2;
inline constexpr uint32_t PositionZ = 1u << 3;
inline constexpr uint32_t RotationX = 1u << 4;
inline constexpr uint32_t RotationY = 1u << 5;
inline constexpr uint32_t RotationZ = 1u << 6;
inline constexpr uint32_t Position = PositionX | PositionY | PositionZ;
inline constexpr uint32_t Rotation = RotationX | RotationY | RotationZ;
inline constexpr uint32_t All = Position | Rotation;
}  // namespace BodyFreeze

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // normalised by the queries
    Ray() = default;
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(d) {}
    Vec3 GetPoint(float distance) const { return origin + Math::Normalize(direction) * distance; }
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    RigidBody* rigidBody = nullptr;  // the hit collider's attached body, or null
    int triangleIndex = -1;          // mesh colliders only
};

// How two materials' values combine at a contact.
enum class MaterialCombine { Average, Minimum, Multiply, Maximum };

// Surface properties of a collider. Identity matters: the car's ground table matches the
// material under a wheel by pointer, so share one instance per kind of surface.
class PhysicsMaterial {
public:
    explicit PhysicsMaterial(std::string name = "Default") : name(std::move(name)) {}
    static std::shared_ptr<PhysicsMaterial> Create(std::string name, float friction = 0.6f,
                                                   float bounciness = 0.0f);
    std::string name;
    // Contacts use one friction value; staticFriction is kept for content and tables.
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    MaterialCombine frictionCombine = MaterialCombine::Average;
    MaterialCombine bounceCombine = MaterialCombine::Average;
    // Stable id for tables that key materials by number.
    int InstanceId() const { return id; }

private:
    static int NextId();
    int id = NextId();
};
using PhysicsMaterialPtr = std::shared_ptr<PhysicsMaterial>;

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // points from the other collider towards this one
    float separation = 0.0f;        // negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A collision report as the receiving side sees it. Pointers are valid during the callback
// only; the other collider may be null in an end report when it was destroyed.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidBody = nullptr;    // the other collider's body, or null
    Collider* thisCollider = nullptr;  // the receiver's own collider of this contact
    RigidBody* thisRigidBody = nullptr;
    SceneObject* otherObject = nullptr;  // the other collider's object
    // Velocity of the other side relative to this one at the first contact point (m/s).
    Vec3 relativeVelocity{0.0f};
    // Total impulse of the step's contact points, along the normals towards this side (N s).
    Vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;
    int ContactCount() const { return static_cast<int>(contacts.size()); }
};

}  // namespace vantor
