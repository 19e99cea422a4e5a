// Ray casts, sphere casts and overlaps of the world.
#include <algorithm>

#include "engine/physics/BulletInternal.h"

namespace vantor {

namespace {

// Filters in two stages: ObjectOk turns away whole Bullet objects early, ColliderOk then judges
// the single collider that was hit. Both are needed, since a body can carry several colliders and
// its layerBits may match the mask through a different one.
struct QueryFilter {
    uint32_t mask = Layers::All;
    bool triggers = true;
    const btCollisionObject* exclude = nullptr;

    bool ObjectOk(const btCollisionObject* o) const {
        PhysObj* p = ObjInfo(o);
        if (!p || p->empty || o == exclude) return false;
        if (p->trigger && !triggers) return false;
        return (p->layerBits & mask) != 0;
    }
    bool ColliderOk(const Collider* c) const {
        if (!c) return false;
        // The & 31 keeps the shift inside the 32-bit mask. Layer 3 with mask 8 gives 8 >> 3 = 1
        // and passes.
        if (!((mask >> (c->Impl()->layer & 31)) & 1u)) return false;
        return triggers || c->Impl()->mode != ColliderImpl::Mode::Trigger;
    }
};

// For a body, m_triangleIndex is read as the index of the child in its compound. Other objects
// stand for one collider, so they use index 0 and the field keeps its meaning as a mesh triangle.
int ChildIndexOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    PhysObj* p = ObjInfo(o);
    if (!p || p->kind != PhysObj::BodyObject) return 0;
    return info ? info->m_triangleIndex : 0;
}

RaycastHit MakeHit(Collider* c, const btVector3& point, const btVector3& normal, float distance, int tri) {
    RaycastHit h;
    h.point = FromBt(point);
    h.normal = Math::Normalize(FromBt(normal));
    h.distance = distance;
    h.collider = c;
    ColliderImpl* ci = c->Impl();
    // A child shape belongs to the body it is built into; in the other modes the collider has its
    // own object and names its body through ownerBody, which may be null.
    RigidBodyImpl* bi = ci->mode == ColliderImpl::Mode::Child ? ci->body : ci->ownerBody;
    h.rigidBody = bi ? bi->owner : nullptr;
    h.triangleIndex = tri;
    return h;
}

// A ray or sweep callback that asks the filter about each object and each collider it meets.
template <class Callback>
struct FilteredCb : Callback {
    QueryFilter f;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Replaces Bullet's own group and mask test, so the query's filter alone decides what is
        // looked at.
        return f.ObjectOk(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // The collider hit, or null when the filter refuses it.
    Collider* Accepted(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* shape) const {
        Collider* c = WorldImpl::ColliderOf(o, ChildIndexOf(o, shape));
        return f.ColliderOk(c) ? c : nullptr;
    }
    static btVector3 WorldNormal(const btCollisionObject* o, const btVector3& n, bool normalInWorld) {
        return normalInWorld ? n : o->getWorldTransform().getBasis() * n;
    }
};

struct RayCb : FilteredCb<btCollisionWorld::RayResultCallback> {
    bool all = false;
    bool anyHit = false;  // the first accepted hit ends the cast (whether there is one is all that counts)
    std::vector<RaycastHit> hits;
    btVector3 from, to;
    float length = 0.0f;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = Accepted(r.m_collisionObject, r.m_localShapeInfo);
        // Returning the fraction unchanged tells Bullet that nothing was hit, so a refused
        // collider does not hide what lies behind it.
        if (!c) return m_closestHitFraction;
        btVector3 n = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        PhysObj* p = ObjInfo(r.m_collisionObject);
        // A triangle is reported only for a collider with its own object; on a body the same field
        // was already used as the child index, hence -1.
        int tri = (p->kind == PhysObj::ColliderObject && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : -1;
        RaycastHit h = MakeHit(c, from.lerp(to, r.m_hitFraction), n, r.m_hitFraction * length, tri);
        if (all) {
            hits.push_back(h);
            // The fraction is not shortened here, so Bullet goes on to report farther hits as
            // well, in no useful order; RaycastAll sorts them.
            return m_closestHitFraction;
        }
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = anyHit ? btScalar(0) : r.m_hitFraction;  // at 0 Bullet looks no further
        hits.assign(1, h);
        return m_closestHitFraction;
    }
};

struct SweepCb : FilteredCb<btCollisionWorld::ConvexResultCallback> {
    bool hasHit = false;
    RaycastHit hit;
    float length = 0.0f;

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c = Accepted(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!c) return m_closestHitFraction;
        btVector3 n = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorld);
        m_closestHitFraction = r.m_hitFraction;
        // Despite its name, m_hitPointLocal arrives in world space from a convex sweep, so unlike
        // the normal it needs no conversion.
        hit = MakeHit(c, r.m_hitPointLocal, n, r.m_hitFraction * length, -1);
        hasHit = true;
        return r.m_hitFraction;
    }
};

// Collects the colliders touching the query object, which is itself not part of the world.
struct OverlapCb : btCollisionWorld::ContactResultCallback {
    QueryFilter f;
    const btCollisionObject* query = nullptr;
    std::vector<Collider*> out;
    bool firstOnly = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Stops between objects, not within one: a compound may still add several colliders, so
        // firstOnly suits callers that just test for empty.
        if (firstOnly && !out.empty()) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != query && f.ObjectOk(o);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet also reports points with a gap between the shapes; a positive distance is not yet
        // a touch.
        if (cp.getDistance() > 0.0f) return 0;
        bool q0 = w0->getCollisionObject() == query;
        const btCollisionObject* other = q0 ? w1->getCollisionObject() : w0->getCollisionObject();
        PhysObj* p = ObjInfo(other);
        // The query may be on either side of the pair, so the child index is taken from the
        // opposite side.
        int idx = (p && p->kind == PhysObj::BodyObject) ? (q0 ? i1 : i0) : 0;
        Collider* c = WorldImpl::ColliderOf(other, idx);
        // One collider can give several contact points, so it is added only once.
        if (f.ColliderOk(c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
};

QueryFilter MakeFilter(const PhysicsWorld& w, uint32_t mask, TriggerInteraction t) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = t == TriggerInteraction::Collide || (t == TriggerInteraction::UseGlobal && w.queriesHitTriggers);
    return f;
}

// Upper bound for cast lengths. An infinite maxDistance times a zero direction component would
// otherwise make the end point NaN.
constexpr float kFar = 1e5f;

// The colliders that touch a sphere (the first found only, with firstOnly).
std::vector<Collider*> Overlap(WorldImpl& impl, const QueryFilter& f, const Vec3& center, float radius, bool firstOnly) {
    // Brings Bullet up to date first, so objects moved since the last step are found where they
    // are now.
    impl.Sync();
    btSphereShape sphere(radius);
    btCollisionObject q;
    q.setCollisionShape(&sphere);
    q.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCb cb;
    cb.f = f;
    cb.query = &q;
    cb.firstOnly = firstOnly;
    impl.world->contactTest(&q, cb);
    // A member is not moved out by a plain return, so the move avoids copying the list.
    return std::move(cb.out);
}

// Casts the ray into cb (backfaces of meshes ignored); false without a cast for a ray of
// no direction or no length.
bool CastRay(WorldImpl& impl, const QueryFilter& f, const Ray& ray, float maxDistance, RayCb& cb) {
    Vec3 dir = Math::Normalize(ray.direction);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (dir == Vector3::zero || !(maxDistance > 0.0f)) return false;
    impl.Sync();
    float len = std::min(maxDistance, kFar);
    cb.f = f;
    cb.from = ToBt(ray.origin);
    cb.to = ToBt(ray.origin + dir * len);
    cb.length = len;
    cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    impl.world->rayTest(cb.from, cb.to, cb);
    return true;
}

}  // namespace

// Finds the nearest hit: each accepted one shortens the ray and replaces the one before. On false,
// hit is left as it was.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           TriggerInteraction triggers) {
    RayCb cb;
    if (!CastRay(*impl, MakeFilter(*this, layerMask, triggers), ray, maxDistance, cb) || cb.hits.empty()) return false;
    hit = cb.hits[0];
    return true;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, TriggerInteraction triggers) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           TriggerInteraction triggers) {
    RayCb cb;
    // Only whether something is hit matters here, so the cast may stop at any accepted collider,
    // not the nearest.
    cb.anyHit = true;
    return CastRay(*impl, MakeFilter(*this, layerMask, triggers), Ray(origin, direction), maxDistance, cb) &&
           !cb.hits.empty();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                 TriggerInteraction triggers) {
    RayCb cb;
    cb.all = true;
    if (!CastRay(*impl, MakeFilter(*this, layerMask, triggers), ray, maxDistance, cb)) return {};
    // Has to come before the duplicates are dropped, since the loop keeps the first hit it sees. A
    // wall at 2 and a mesh crossed at 7 and 3 give 2, 3, 7 and then 2 and 3.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // One hit per collider (a mesh can be crossed several times): keep the nearest.
    std::vector<RaycastHit> out;
    for (const RaycastHit& h : cb.hits)
        if (std::none_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider; }))
            out.push_back(h);
    return out;
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                              TriggerInteraction triggers) {
    Vec3 dir = Math::Normalize(ray.direction);
    if (dir == Vector3::zero || !(maxDistance > 0.0f) || !(radius > 0.0f)) return false;
    impl->Sync();
    float len = std::min(maxDistance, kFar);
    btSphereShape sphere(radius);
    SweepCb cb;
    cb.f = MakeFilter(*this, layerMask, triggers);
    // Distances count the travel of the sphere's centre, not the way to the hit point: radius 0.5
    // against a wall 10 ahead gives 9.5.
    cb.length = len;
    btTransform from(btQuaternion::getIdentity(), ToBt(ray.origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(ray.origin + dir * len));
    impl->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
    if (!cb.hasHit) return false;
    hit = cb.hit;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   TriggerInteraction triggers) {
    // A zero, negative or NaN radius touches nothing and never reaches Bullet.
    if (!(radius > 0.0f)) return {};
    return Overlap(*impl, MakeFilter(*this, layerMask, triggers), center, radius, false);
}

bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, uint32_t layerMask, TriggerInteraction triggers) {
    if (!(radius > 0.0f)) return false;
    return !Overlap(*impl, MakeFilter(*this, layerMask, triggers), center, radius, true).empty();
}

}  // namespace vantor
