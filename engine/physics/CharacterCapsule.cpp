#include "engine/physics/CharacterCapsule.h"

#include "engine/physics/BulletInternal.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {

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
        if (n.dot(dir) > 1e-3f) return m_closestHitFraction;  // moving away from it
        PhysObj* p = ObjInfo(r.m_hitCollisionObject);
        int idx = (p && p->kind == PhysObj::BodyObject && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = WorldImpl::ColliderOf(r.m_hitCollisionObject, idx);
        if (!world->PairInteracts(selfCollider, c)) return m_closestHitFraction;
        hitCollider = c;
        btScalar f = ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        m_hitNormalWorld = n.normalized();
        return f;
    }
};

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
        return (p->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        float dist = cp.getDistance();
        if (dist >= -1e-4f) return 0;
        bool q0 = w0->getCollisionObject() == query;
        const btCollisionObject* other = q0 ? w1->getCollisionObject() : w0->getCollisionObject();
        PhysObj* p = ObjInfo(other);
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
    center = Vec3(0.0f, 0.9f, 0.0f);
    direction = Y;
    impl->capsule = this;
}
CharacterCapsule::~CharacterCapsule() = default;

Collider* CharacterCapsule::Ground() const { return capsuleImpl->ground.Get(); }

uint32_t CharacterCapsule::Move(const Vec3& displacement) {
    Transform& t = GetTransform();
    const Vec3 start = t.Position();
    float dt = Time::DeltaTime();
    if (dt <= 0.0f) dt = Time::FixedDeltaTime() > 0.0f ? Time::FixedDeltaTime() : 0.02f;
    if (glm::length(displacement) < minMoveDistance) return flags;
    WorldImpl* w = impl->world;
    if (!w || !detectCollisions || !IsActiveAndEnabled()) {
        t.SetPosition(start + displacement);
        velocity = displacement / dt;
        flags = CapsuleHit::None;
        capsuleImpl->ground.Reset();
        return flags;
    }
    w->Sync();
    const Vec3 s = glm::abs(t.LossyScale());
    const float r = std::max(1e-3f, radius * std::max(s.x, s.z));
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
    Vec3 pos = start + offset;
    const btCollisionObject* selfObj = impl->object.get();

    struct Hit {
        float distance;
        Vec3 normal;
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
        hit.distance = cb.m_closestHitFraction * len;
        hit.normal = Math::Normalize(FromBt(cb.m_hitNormalWorld));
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
        pos += dir * std::max(0.0f, hit.distance - skin);
        return true;
    };

    // Out of anything we were pushed into since the last move.
    for (int i = 0; i < 4; ++i) {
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
    const float cosLimit = std::cos(Math::Clamp(slopeLimit, 0.0f, 90.0f) * Math::Deg2Rad) - 1e-3f;
    const float vert = Math::Dot(displacement, up);
    const Vec3 horiz = displacement - up * vert;
    uint32_t out = CapsuleHit::None;
    Collider* groundCollider = nullptr;
    Vec3 gNormal = up;

    // Up: the step offset (when walking) plus any upward part of the move.
    const float stepUp = glm::length(horiz) > 1e-6f ? std::max(0.0f, stepOffset) : 0.0f;
    const float upWanted = stepUp + std::max(vert, 0.0f);
    float upDone = 0.0f;
    if (upWanted > 0.0f) {
        Vec3 before = pos;
        Hit h;
        if (advance(up * upWanted, h) && vert > 0.0f && h.distance - skin < stepUp + vert) out |= CapsuleHit::Above;
        upDone = Math::Dot(pos - before, up);
    }
    const float stepRaise = std::min(upDone, stepUp);

    // Sideways with sliding.
    Vec3 remaining = horiz;
    for (int iter = 0; iter < 5 && glm::length(remaining) > 1e-6f; ++iter) {
        Hit h;
        Vec3 before = pos;
        if (!advance(remaining, h)) break;
        remaining -= pos - before;
        out |= CapsuleHit::Sides;
        Vec3 n = h.normal;
        bool walkable = Math::Dot(n, up) >= cosLimit;
        Vec3 plane = n;
        if (!walkable) {
            // Steep faces are walls: slide along them horizontally, never up them.
            plane = n - up * Math::Dot(n, up);
            if (glm::length(plane) < 1e-4f) break;
            plane = Math::Normalize(plane);
        }
        remaining -= plane * Math::Dot(remaining, plane);
        if (!walkable) remaining -= up * Math::Dot(remaining, up);
    }

    // Down: back by the step raise plus any downward part of the move.
    const float downWanted = stepRaise + std::max(-vert, 0.0f);
    if (downWanted > 0.0f) {
        Hit h;
        if (sweep(pos, pos - up * (downWanted + skin), h)) {
            float travel = std::max(0.0f, h.distance - skin);
            travel = std::min(travel, downWanted);
            pos -= up * travel;
            if (Math::Dot(h.normal, up) >= cosLimit) {
                out |= CapsuleHit::Below;
                groundCollider = h.collider;
                gNormal = h.normal;
            } else {
                out |= CapsuleHit::Sides;
            }
        } else {
            pos -= up * downWanted;
        }
    }

    t.SetPosition(pos - offset);
    velocity = (t.Position() - start) / dt;
    flags = out;
    groundNormal = gNormal;
    ci.ground.Reset(groundCollider);
    return flags;
}

}  // namespace vantor
