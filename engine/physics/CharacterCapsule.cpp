/*
 * Moves an upright capsule through a Bullet world by sweeping its shape instead of simulating
 * forces. Move pushes the capsule out of overlaps, then tries the displacement as a path up,
 * sideways and down, and writes the result to the Transform, velocity, flags and ground. The two
 * callbacks decide which contacts count, one for sweeps and one for the overlap test. Flags carry
 * state between calls: Below from the previous Move is what lets the next one follow the ground
 * downhill.
 */
#include "engine/physics/CharacterCapsule.h"

#include "engine/physics/BulletInternal.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {

// Keeps the nearest hit that opposes the motion. The caller must set world and dir before
// sweeping, since addSingleResult uses both. A rejected hit returns the current
// m_closestHitFraction, so the search range stays as it was and farther obstacles can still be
// found.
struct CapsuleSweepCb : btCollisionWorld::ClosestConvexResultCallback {
    CapsuleSweepCb(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    const btCollisionObject* self = nullptr;
    const Collider* selfCollider = nullptr;
    const WorldImpl* world = nullptr;
    uint32_t mask = 0;
    btVector3 dir;
    Collider* hitCollider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        PhysObj* p = ObjInfo(o);
        if (!p || p->empty || p->trigger) return false;
        return (p->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface that blocks has a normal pointing against dir, so the product is negative.
        // Leaving a wall with normal +x along +x gives 1 and is ignored, otherwise a touching
        // capsule could not walk away.
        if (n.dot(dir) > 1e-3f) return m_closestHitFraction;  // moving away from it
        PhysObj* p = ObjInfo(r.m_hitCollisionObject);
        // For a body made of several colliders the index selects the child that was hit; other
        // objects use 0.
        int idx = (p && p->kind == PhysObj::BodyObject && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = WorldImpl::ColliderOf(r.m_hitCollisionObject, idx);
        if (!world->PairInteracts(selfCollider, c)) return m_closestHitFraction;
        hitCollider = c;
        // The base call lowers m_closestHitFraction and stores the hit point; its normal is then
        // replaced by the normalized world normal computed above.
        btScalar f = ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        m_hitNormalWorld = n.normalized();
        return f;
    }
};

// Records only the deepest overlap, as a push along its normal with the length of the penetration.
// Move runs the test again after applying each push.
struct PenetrationCb : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    const btCollisionObject* query = nullptr;
    const Collider* selfCollider = nullptr;
    const WorldImpl* world = nullptr;
    uint32_t mask = 0;
    btVector3 push{0, 0, 0};
    float deepest = 0.0f;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || o == query) return false;
        PhysObj* p = ObjInfo(o);
        if (!p || p->empty || p->trigger) return false;
        // Dynamic bodies pressing in are pushed back by the stand-in, not the other way.
        if (p->kind == PhysObj::BodyObject && !p->kinematicBody) return false;
        return (p->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        float dist = cp.getDistance();
        // Distance is negative while overlapping. Contacts shallower than 0.0001 count as
        // touching, so they cause no push; a distance of -0.05 gives a push of 0.05.
        if (dist >= -1e-4f) return 0;
        bool q0 = w0->getCollisionObject() == query;
        const btCollisionObject* other = q0 ? w1->getCollisionObject() : w0->getCollisionObject();
        PhysObj* p = ObjInfo(other);
        // The query capsule may be on either side of the pair, so the child index must come from
        // the side of the other object.
        int idx = (p && p->kind == PhysObj::BodyObject) ? (q0 ? i1 : i0) : 0;
        if (!world->PairInteracts(selfCollider, WorldImpl::ColliderOf(other, idx))) return 0;
        // normalWorldOnB points from B to A: away from the other object when we are A.
        btVector3 n = q0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        if (-dist > deepest) {
            deepest = -dist;
            push = n * (-dist);
        }
        return 0;
    }
};

}  // namespace

CharacterCapsule::CharacterCapsule() : capsuleImpl(std::make_unique<CapsuleImpl>()) {
    radius = 0.3f;
    height = 1.8f;
    // Half the height of 1.8, which puts the foot of the capsule at the Transform's position.
    center = Vec3(0.0f, 0.9f, 0.0f);
    direction = Y;
    // Marks the collider as a character capsule; Collider::AttachedRigidbody relies on this to
    // skip the search through the parents.
    impl->capsule = this;
}
CharacterCapsule::~CharacterCapsule() = default;

Collider* CharacterCapsule::Ground() const { return capsuleImpl->ground.Get(); }

uint32_t CharacterCapsule::Move(const Vec3& displacement) {
    Transform& t = GetTransform();
    const Vec3 start = t.Position();
    float dt = Time::DeltaTime();
    // Velocity is divided by dt, so a zero frame time falls back to the fixed step, then to 0.02.
    if (dt <= 0.0f) dt = Time::FixedDeltaTime() > 0.0f ? Time::FixedDeltaTime() : 0.02f;
    // Flags, velocity and ground keep their previous values here. With the default minimum of 0
    // even a zero displacement runs the full move, which refreshes the ground.
    if (glm::length(displacement) < minMoveDistance) return flags;
    WorldImpl* w = impl->world;
    if (!w || !detectCollisions || !IsActiveAndEnabled()) {
        t.SetPosition(start + displacement);
        velocity = displacement / dt;
        // Clearing the flags also means the next Move does not snap down to the ground.
        flags = CapsuleHit::None;
        capsuleImpl->ground.Reset();
        return flags;
    }
    w->Sync();
    const Vec3 s = glm::abs(t.LossyScale());
    const float r = std::max(1e-3f, radius * std::max(s.x, s.z));
    // Bullet takes the cylinder length without the caps: radius 0.3 and height 1.8 at scale 1 give
    // 1.2. A height below two radii becomes 0, a sphere.
    const float cyl = std::max(0.0f, height * s.y - 2.0f * r);
    CapsuleImpl& ci = *capsuleImpl;
    if (!ci.sweepShape || ci.builtRadius != r || ci.builtHeight != cyl) {
        ci.sweepShape = std::make_unique<btCapsuleShape>(r, cyl);
        ci.builtRadius = r;
        ci.builtHeight = cyl;
    }
    const float skin = std::max(1e-4f, skinWidth);
    const uint32_t mask = w->api->LayerCollisionMask(Owner().Layer());
    const Vec3 offset = center * s;
    // pos is the capsule's centre throughout; the offset is scaled but not rotated, and is
    // subtracted again at the end.
    Vec3 pos = start + offset;
    const btCollisionObject* selfObj = impl->object.get();

    struct Hit {
        float distance;
        Vec3 normal;
        Vec3 point;
        Collider* collider;
    };
    auto sweep = [&](const Vec3& from, const Vec3& to, Hit& hit) -> bool {
        Vec3 delta = to - from;
        float len = glm::length(delta);
        if (len < 1e-6f) return false;
        CapsuleSweepCb cb(ToBt(from), ToBt(to));
        cb.self = selfObj;
        cb.selfCollider = this;
        cb.world = w;
        cb.mask = mask;
        cb.dir = ToBt(delta / len);
        w->world->convexSweepTest(ci.sweepShape.get(), btTransform(btQuaternion::getIdentity(), ToBt(from)),
                                  btTransform(btQuaternion::getIdentity(), ToBt(to)), cb, 0.0f);
        if (!cb.hasHit()) return false;
        // The hit fraction becomes a world distance: 0.25 of a sweep 2 long is 0.5.
        hit.distance = cb.m_closestHitFraction * len;
        hit.normal = Math::Normalize(FromBt(cb.m_hitNormalWorld));
        hit.point = FromBt(cb.m_hitPointWorld);
        hit.collider = cb.hitCollider;
        return true;
    };
    // Moves along delta up to the first obstacle, keeping skin away; returns the hit if any.
    auto advance = [&](const Vec3& delta, Hit& hit) -> bool {
        float len = glm::length(delta);
        if (len < 1e-6f) return false;
        Vec3 dir = delta / len;
        if (!sweep(pos, pos + delta, hit)) {
            pos += delta;
            return false;
        }
        // A hit at 0.5 with skin 0.02 moves 0.48. A hit closer than the skin moves 0, never
        // backwards.
        pos += dir * std::max(0.0f, hit.distance - skin);
        return true;
    };

    // Out of anything we were pushed into since the last move.
    for (int i = 0; i < 4; ++i) {
        // At most four passes, because leaving one object can press the capsule into another.
        btCollisionObject q;
        q.setCollisionShape(ci.sweepShape.get());
        q.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        PenetrationCb cb;
        cb.self = selfObj;
        cb.query = &q;
        cb.selfCollider = this;
        cb.world = w;
        cb.mask = mask;
        w->world->contactTest(&q, cb);
        if (cb.deepest <= 0.0f) break;
        pos += FromBt(cb.push);
    }

    const Vec3 up = Vector3::up;
    // A surface is walkable when its normal's upward part reaches this cosine. For 45 degrees it
    // is about 0.706, slightly under the true 0.707, so a slope exactly at the limit still counts.
    const float cosLimit = std::cos(Math::Clamp(slopeLimit, 0.0f, 90.0f) * Math::Deg2Rad) - 1e-3f;
    const float vert = Math::Dot(displacement, up);
    const Vec3 horiz = displacement - up * vert;

    struct Result {
        uint32_t flags = CapsuleHit::None;
        Collider* ground = nullptr;
        Vec3 normal{0.0f, 1.0f, 0.0f};
        bool landed = false;  // ended on walkable ground
    };
    // Lowest point before any stepping; both attempts measure step heights from it.
    const Vec3 startFoot = pos - up * (cyl * 0.5f + r);
    const bool wasGrounded = (flags & CapsuleHit::Below) != 0;
    // A rounded contact on a step's corner looks like a slope; probe the surface just inside
    // the corner to tell a step (flat top) from a steep face.
    auto StandableEdge = [&](const Vec3& point) {
        // The ray starts 0.02 outward from the contact and 0.05 above it, and ends 0.05 below it.
        Vec3 outward = point - pos;
        outward -= up * Math::Dot(outward, up);
        outward = Math::Normalize(outward) * 0.02f;
        RaycastHit probe;
        if (!w->api->Raycast(point + outward + up * 0.05f, -up, probe, 0.1f, mask, TriggerInteraction::Ignore))
            return false;
        return Math::Dot(probe.normal, up) >= cosLimit;
    };
    // Up (step offset plus any rise), sideways with sliding, then down again.
    auto attempt = [&](float stepUp) {
        // Works directly on pos, so the caller must restore pos before a second attempt.
        Result res;
        const float upWanted = stepUp + std::max(vert, 0.0f);
        float upDone = 0.0f;
        if (upWanted > 0.0f) {
            Vec3 before = pos;
            Hit h;
            // A ceiling met only while lifting for a step is not reported as Above.
            if (advance(up * upWanted, h) && vert > 0.0f) res.flags |= CapsuleHit::Above;
            upDone = Math::Dot(pos - before, up);
        }
        // The part of the lift that must be undone later. A low ceiling may allow only 0.1 of a
        // 0.3 step, and then only 0.1 is taken back.
        const float stepRaise = std::min(upDone, stepUp);

        Vec3 remaining = horiz;
        for (int iter = 0; iter < 5 && glm::length(remaining) > 1e-6f; ++iter) {
            Hit h;
            Vec3 before = pos;
            if (!advance(remaining, h)) break;
            remaining -= pos - before;
            res.flags |= CapsuleHit::Sides;
            Vec3 n = h.normal;
            bool walkable = Math::Dot(n, up) >= cosLimit;
            Vec3 plane = n;
            if (!walkable) {
                // Steep faces are walls: slide along them horizontally, never up them.
                plane = n - up * Math::Dot(n, up);
                if (glm::length(plane) < 1e-4f) break;
                plane = Math::Normalize(plane);
            }
            // Removes the motion into the surface and keeps the rest: (1, 0, 0) against normal
            // (-0.71, 0, 0.71) leaves (0.5, 0, 0.5). On walkable slopes the rest may point upward,
            // which carries the capsule uphill.
            remaining -= plane * Math::Dot(remaining, plane);
            if (!walkable) remaining -= up * Math::Dot(remaining, up);
        }

        // A capsule that stood on the ground follows it down by up to the step offset, so a
        // walk with no vertical motion stays on slopes and steps going down.
        const float snap = wasGrounded && vert <= 0.0f ? std::max(0.0f, stepOffset) : 0.0f;
        // Undoes the step lift and adds the fall: a lift of 0.3 with a vertical motion of -0.1
        // goes down 0.4.
        Vec3 down = -up * (stepRaise + std::max(-vert, 0.0f));
        for (int iter = 0; iter < 3 && (glm::length(down) > 1e-6f || (iter == 0 && snap > 0.0f)); ++iter) {
            Hit h;
            float len = glm::length(down);
            float reach = len + (iter == 0 ? snap : 0.0f);
            Vec3 dir = -up;
            if (len > 1e-6f) dir = down / len;
            // Snap only extends the search. If nothing is found, the capsule moves by down alone
            // and does not drop by the snap distance.
            if (!sweep(pos, pos + dir * (reach + skin), h)) {
                pos += down;
                break;
            }
            float travel = std::min(std::max(0.0f, h.distance - skin), reach);
            // Walkable ground, or the edge of a step no higher than the step offset.
            bool edge = stepUp > 0.0f && Math::Dot(h.normal, up) > 0.0f &&
                        Math::Dot(h.point - startFoot, up) <= stepOffset + skin && StandableEdge(h.point);
            if (Math::Dot(h.normal, up) >= cosLimit || edge) {
                pos += dir * travel;
                res.flags |= CapsuleHit::Below;
                res.ground = h.collider;
                res.normal = h.normal;
                res.landed = true;
                break;
            }
            // Too steep to stand on: no snapping onto it; the rest of the fall slides down its face.
            travel = std::min(travel, len);
            pos += dir * travel;
            res.flags |= CapsuleHit::Sides;
            down = dir * (len - travel);
            // Keeps the part of the fall along the face: 0.4 straight down on normal (0.87, 0.5,
            // 0) becomes about (0.17, -0.3, 0) for the next pass.
            down -= h.normal * Math::Dot(down, h.normal);
        }
        return res;
    };

    const Vec3 startPos = pos;
    const float stepUpWanted = glm::length(horiz) > 1e-6f ? std::max(0.0f, stepOffset) : 0.0f;
    Result res = attempt(stepUpWanted);
    if (stepUpWanted > 0.0f && !res.landed) {
        // The raised path did not end on walkable ground: walk it without stepping.
        pos = startPos;
        // The second result replaces the first entirely, flags included.
        res = attempt(0.0f);
    }
    const uint32_t out = res.flags;
    Collider* groundCollider = res.ground;
    const Vec3 gNormal = res.normal;

    t.SetPosition(pos - offset);
    // Uses the distance really covered, including any push out of overlaps, so a fully blocked
    // capsule reports zero.
    velocity = (t.Position() - start) / dt;
    flags = out;
    groundNormal = gNormal;
    ci.ground.Reset(groundCollider);
    return flags;
}

}  // namespace vantor
