#pragma once
// Collider components. A collider on an object with a RigidBody in its parents (the object
// itself included) becomes part of that body's compound shape; otherwise it is static and
// follows its Transform when game code moves it. Trigger colliders never push: they report
// OnTriggerEnter/Stay/Leave to the components of both sides.
//
// Shape fields (center, size, radius, ...) and isTrigger / material may be changed at any
// time; the world picks the change up at the next physics step (a collider's own Raycast,
// GetBounds and ClosestPoint see a new shape at once; fields set right after AddComponent
// count from the start).
#include <memory>

#include "engine/core/MeshData.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace vantor {

class PhysicsWorld;
class RigidBody;
struct ColliderImpl;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    PhysicsMaterialPtr material;  // null = the world's default material

    // The body this collider belongs to (found on the object or its parents), or null.
    RigidBody* AttachedRigidbody() const;
    // World-space axis-aligned bounds of the shape.
    Bounds GetBounds() const;
    // Ray cast against this collider alone (triggers included: the caller chose it).
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // Nearest point of the collider to a world point (the point itself when inside).
    Vec3 ClosestPoint(const Vec3& worldPoint) const;
    // The shared material, or the world's default one when none is set.
    PhysicsMaterialPtr SharedMaterial() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal (used by PhysicsWorld and RigidBody).
    ColliderImpl* Impl() const { return impl.get(); }

protected:
    friend class PhysicsWorld;
    friend class RigidBody;
    friend struct ColliderImpl;
    friend struct WorldImpl;
    // Fingerprint of the shape fields: a change rebuilds the Bullet shape.
    virtual uint64_t ShapeKey() const = 0;
    std::unique_ptr<ColliderImpl> impl;
};

class BoxCollider : public Collider {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};

protected:
    uint64_t ShapeKey() const override;
};

class SphereCollider : public Collider {
public:
    Vec3 center{0.0f};
    float radius = 0.5f;

protected:
    uint64_t ShapeKey() const override;
};

class CapsuleCollider : public Collider {
public:
    enum Direction { X = 0, Y = 1, Z = 2 };
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;  // total height including both caps
    int direction = Y;

protected:
    uint64_t ShapeKey() const override;
};

// Triangle mesh (all submeshes) or, with convex set, its convex hull. On a moving body a
// non-convex mesh is carried as its hull too (Bullet has no mesh-against-mesh contact).
// The collider keeps a shared copy of the mesh.
class MeshCollider : public Collider {
public:
    std::shared_ptr<const MeshData> mesh;
    bool convex = false;

    void SetMesh(std::shared_ptr<const MeshData> m) { mesh = std::move(m); }
    void SetMesh(const MeshData& m) { mesh = std::make_shared<MeshData>(m); }

protected:
    uint64_t ShapeKey() const override;
};

}  // namespace vantor
