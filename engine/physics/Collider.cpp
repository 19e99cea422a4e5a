/*
 * Connects collider components to the physics world and answers queries against a single collider.
 * Enabling registers the collider's impl with the world, while disabling or destroying removes it.
 * Bounds, ray and closest point queries first call Sync, telling it whether the shape fields still
 * match the key stored in impl, and then work on the Bullet shape. The ShapeKey overrides at the
 * end supply that comparison.
 */
#include "engine/physics/Collider.h"

#include <cstring>

#include "engine/physics/BulletInternal.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {
// The result depends on the order of the values, so swapping two fields such as radius and height
// normally changes the key.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
// Uses the raw bit pattern, so even the smallest change of a float is noticed; 0.0 and -0.0 also
// differ.
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
uint64_t MixVec(uint64_t h, const Vec3& v) { return Mix(Mix(Mix(h, Bits(v.x)), Bits(v.y)), Bits(v.z)); }
}  // namespace

Collider::Collider() : impl(std::make_unique<ColliderImpl>(this)) {}
Collider::~Collider() {
    // The world was given a raw pointer to impl, so it must let go before the unique_ptr frees it.
    if (impl && impl->world) impl->world->RemoveCollider(impl.get());
}

void Collider::OnEnable() {
    if (WorldImpl* w = WorldOf(GetEngine())) w->AddCollider(impl.get());
}
void Collider::OnDisable() {
    if (impl->world) impl->world->RemoveCollider(impl.get());
}
void Collider::OnDestroy() {
    if (impl->world) impl->world->RemoveCollider(impl.get());
}

RigidBody* Collider::AttachedRigidbody() const {
    if (impl->world && impl->mode != ColliderImpl::Mode::None) {
        // A pending structure change could alter which body owns this collider, so it is applied
        // before mode and body are read.
        if (impl->world->structureDirty) impl->world->Sync();
        if (impl->mode == ColliderImpl::Mode::Proxy) return nullptr;
        return impl->body ? impl->body->owner : (impl->ownerBody ? impl->ownerBody->owner : nullptr);
    }
    if (impl->capsule) return nullptr;
    // Outside a world no body link exists yet, so the scene hierarchy is searched instead.
    return Owner().GetComponentInParent<RigidBody>();
}

PhysicsMaterialPtr Collider::SharedMaterial() const {
    if (material) return material;
    if (impl->world) return impl->world->api->DefaultMaterial();
    if (auto* w = PhysicsWorld::Get()) return w->DefaultMaterial();
    return nullptr;
}

btTransform ColliderImpl::ColliderWorldTransform() const {
    const Transform& t = owner->GetTransform();
    return ToBt(t.Position(), t.Rotation());
}
btTransform ColliderImpl::ShapeWorldTransform() const {
    btTransform t = ColliderWorldTransform();
    // The offset is multiplied on the right, so it turns with the collider: (0, 1, 0) under a 90
    // degree turn about z lands at (-1, 0, 0) from the position.
    return t * btTransform(btQuaternion::getIdentity(), ToBt(shapeOffset));
}

Bounds Collider::GetBounds() const {
    Bounds b;
    if (!impl->world) {
        b.center = GetTransform().Position();
        return b;
    }
    impl->world->Sync(impl->shapeKey != ShapeKey());
    if (!impl->shape) {
        b.center = GetTransform().Position();
        return b;
    }
    btVector3 mn, mx;
    impl->shape->getAabb(impl->ShapeWorldTransform(), mn, mx);
    b.center = FromBt((mn + mx) * 0.5f);
    b.extents = FromBt((mx - mn) * 0.5f);
    return b;
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    if (!impl->world) return false;
    impl->world->Sync(impl->shapeKey != ShapeKey());
    if (!impl->shape) return false;
    Vec3 dir = Math::Normalize(ray.direction);
    if (dir == Vector3::zero) return false;
    // An infinite distance would give an end point that is not finite, so the ray is cut at
    // 100000.
    float len = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + dir * len);
    // A temporary object holds the shape for this test alone, so no layer or trigger filtering
    // takes place.
    btCollisionObject temp;
    temp.setCollisionShape(impl->shape.get());
    temp.setWorldTransform(impl->ShapeWorldTransform());
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btTransform rf(btQuaternion::getIdentity(), from), rt(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(rf, rt, &temp, impl->shape.get(), temp.getWorldTransform(), cb);
    if (!cb.hasHit()) return false;
    // hit is written only after a success; on a miss the caller's value stays untouched.
    hit = RaycastHit{};
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = Math::Normalize(FromBt(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * len;
    hit.collider = const_cast<Collider*>(this);
    hit.rigidBody = AttachedRigidbody();
    return true;
}

Vec3 Collider::ClosestPoint(const Vec3& p) const {
    if (!impl->world) return p;
    impl->world->Sync(impl->shapeKey != ShapeKey());
    // The GJK solver needs a convex shape. A missing shape also yields null here and takes the
    // bounds path.
    auto* convex = dynamic_cast<btConvexShape*>(impl->shape.get());
    if (!convex) {
        // Concave meshes: the nearest point of the bounds is the best cheap answer.
        Bounds b = GetBounds();
        return glm::clamp(p, b.center - b.extents, b.center + b.extents);
    }
    // A sphere of radius zero stands for the point, since the solver compares two convex shapes.
    btSphereShape point(0.0f);
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = impl->ShapeWorldTransform();
    in.m_transformB = btTransform(btQuaternion::getIdentity(), ToBt(p));
    btGjkPairDetector gjk(convex, &point, &simplex, nullptr);
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // Zero or negative distance means the point touches the shape or lies inside it.
    if (!out.m_hasResult || out.m_distance <= 0.0f) return p;
    // m_pointInWorld lies on B (the point); step back along the normal to A's surface.
    return FromBt(out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance);
}

// The leading number differs for each collider type, so equal fields on different types start from
// different seeds.
uint64_t BoxCollider::ShapeKey() const { return MixVec(MixVec(1, center), size); }
uint64_t SphereCollider::ShapeKey() const { return Mix(MixVec(2, center), Bits(radius)); }
uint64_t CapsuleCollider::ShapeKey() const {
    return Mix(Mix(Mix(MixVec(3, center), Bits(radius)), Bits(height)), static_cast<uint64_t>(direction));
}
uint64_t MeshCollider::ShapeKey() const {
    // The mesh counts by its address: assigning another mesh object changes the key, while its
    // vertices are not read.
    return Mix(Mix(4, reinterpret_cast<uintptr_t>(mesh.get())), convex ? 1 : 0);
}

}  // namespace vantor
