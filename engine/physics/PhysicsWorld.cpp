/*
 * Runs the game's physics on top of Bullet. Registering a collider or body marks the structure
 * dirty; ResolveStructure later decides how a collider takes part and rebuilds the compound bodies
 * that changed. OnPhysicsStep sets the order: sync, joints, wheels, one Bullet step, write-back,
 * then reports. Inside the Bullet step the derived world applies drag, filters contacts by
 * collider and clamps fast motion, using the PhysObj found through an object's user pointer.
 * Between steps OnBeforeFrame shows blended poses, which OnBeforePhysicsStep takes back before
 * simulating on.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/BulletInternal.h"
#include "engine/physics/SphereSweep.h"

namespace vantor {

PhysObj* ObjInfo(const btCollisionObject* o) { return o ? static_cast<PhysObj*>(o->getUserPointer()) : nullptr; }

WorldImpl* WorldOf(Engine& engine) {
    auto* w = engine.GetSystem<PhysicsWorld>();
    return w ? w->Impl() : nullptr;
}

namespace {

// When the two modes differ, the one declared later in MaterialCombine wins, so the result doesn't
// depend on argument order. Friction 0.6 with Average against 0.2 with Multiply gives 0.6 * 0.2 =
// 0.12.
float Combine(float a, float b, MaterialCombine ma, MaterialCombine mb) {
    MaterialCombine m = static_cast<int>(ma) > static_cast<int>(mb) ? ma : mb;
    switch (m) {
        case MaterialCombine::Average: return 0.5f * (a + b);
        case MaterialCombine::Minimum: return std::min(a, b);
        case MaterialCombine::Multiply: return a * b;
        case MaterialCombine::Maximum: return std::max(a, b);
    }
    return 0.5f * (a + b);
}

const PhysicsMaterial& MaterialOf(const Collider* c, const PhysicsMaterial& fallback) {
    return c && c->material ? *c->material : fallback;
}

}  // namespace

// ----------------------------------------------------------------------------------------
// Dynamics world: damping rule and per-collider pair filtering.

void VantorDynamicsWorld::predictUnconstraintMotion(btScalar dt) {
    // AddBody sets Bullet's own damping to zero, so drag acts once, here. With dt = 0.02 and drag
    // 0.5 the factor is 0.99; the clamp stops a large drag from turning the factor negative and
    // reversing the motion.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        PhysObj* info = ObjInfo(body);
        if (!info || info->kind != PhysObj::BodyObject) continue;
        auto* rb = static_cast<RigidBodyImpl*>(info);
        RigidBody& api = *rb->owner;
        // Forces (gravity included) first, then the game's damping, so that a flight
        // prediction v = (v + a dt) * clamp01(1 - dt drag) matches the body step for step.
        btVector3 v = body->getLinearVelocity() + body->getTotalForce() * body->getInvMass() * dt;
        btVector3 w = body->getAngularVelocity() + body->getInvInertiaTensorWorld() * body->getTotalTorque() * dt;
        // The world inertia tensor can turn torque about one axis into spin about another, so
        // frozen axes are masked again after it.
        w *= body->getAngularFactor();
        // Bullet's solver also adds any force still accumulated on the body. Leaving it here would
        // count the same force twice.
        body->clearForces();
        v *= Math::Clamp01(1.0f - dt * api.drag);
        w *= Math::Clamp01(1.0f - dt * api.angularDrag);
        // Limits spin by scaling the whole vector, which keeps the rotation axis. A negative limit
        // counts as zero and stops rotation.
        float maxW = std::max(0.0f, api.maxAngularVelocity);
        if (w.length2() > maxW * maxW) w *= maxW / w.length();
        body->setLinearVelocity(v);
        body->setAngularVelocity(w);
        body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
    }
}

// Post-processes the contacts Bullet has just found, before the solver sees them. Bullet filters
// and stores friction per object, while one compound body may carry several colliders with
// different layers, ignored pairs and materials, so the decision is made again for the colliders
// that touch.
void VantorDynamicsWorld::performDiscreteCollisionDetection() {
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    if (!owner) return;
    WorldImpl& w = *owner;
    const PhysicsMaterial& def = *w.api->DefaultMaterial();
    btDispatcher* d = getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        PhysObj* a = ObjInfo(o0);
        PhysObj* b = ObjInfo(o1);
        if (!a || !b) continue;
        // With a single collider on both sides all points of the manifold share one verdict and
        // one pair of coefficients, so the child indices aren't needed.
        bool multiA = a->kind == PhysObj::BodyObject && static_cast<RigidBodyImpl*>(a)->children.size() > 1;
        bool multiB = b->kind == PhysObj::BodyObject && static_cast<RigidBodyImpl*>(b)->children.size() > 1;
        if (!multiA && !multiB) {
            Collider* ca = WorldImpl::ColliderOf(o0, 0);
            Collider* cb = WorldImpl::ColliderOf(o1, 0);
            if (!w.PairInteracts(ca, cb)) {
                // Only the contacts go; the broadphase pair stays. That is why IgnoreCollision can
                // be switched on and off without adding the objects again.
                m->clearManifold();
                continue;
            }
            const PhysicsMaterial& ma = MaterialOf(ca, def);
            const PhysicsMaterial& mb = MaterialOf(cb, def);
            float f = Combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine, mb.frictionCombine);
            float r = Combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                m->getContactPoint(j).m_combinedFriction = f;
                m->getContactPoint(j).m_combinedRestitution = r;
            }
            continue;
        }
        // Walks backwards because removeContactPoint moves the last point into the freed place.
        // Going forwards would skip the moved point.
        for (int j = m->getNumContacts() - 1; j >= 0; --j) {
            btManifoldPoint& pt = m->getContactPoint(j);
            Collider* ca = WorldImpl::ColliderOf(o0, pt.m_index0);
            Collider* cb = WorldImpl::ColliderOf(o1, pt.m_index1);
            if (!w.PairInteracts(ca, cb)) {
                m->removeContactPoint(j);
                continue;
            }
            const PhysicsMaterial& ma = MaterialOf(ca, def);
            const PhysicsMaterial& mb = MaterialOf(cb, def);
            pt.m_combinedFriction = Combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine, mb.frictionCombine);
            pt.m_combinedRestitution = Combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
        }
    }
}

namespace {
// Decides what may stop a fast body during its sweep. It asks the pair cache's filter, so the
// sweep obeys the same layer and kinematic rules as ordinary contacts, and it leaves out triggers
// through their missing contact response.
struct CcdSweepCb : btCollisionWorld::ClosestConvexResultCallback, SweepAcceptor {
    CcdSweepCb(btCollisionObject* me, const btVector3& from, const btVector3& to, btOverlappingPairCache* pairs)
        : ClosestConvexResultCallback(from, to), me(me), pairs(pairs) {}
    btCollisionObject* me;
    btOverlappingPairCache* pairs;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == me || !o->hasContactResponse()) return false;
        return pairs->needsBroadphaseCollision(proxy, me->getBroadphaseHandle());
    }
    bool Accepts(const btCollisionObject*, int, const btVector3& n) const override {
        return n.dot(m_convexToWorld - m_convexFromWorld) < 0.0f;  // not moving away
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // Some shapes report the normal in their own frame; the direction test needs it in world
        // space.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A refused hit doesn't reach the base class, so the closest fraction stays as it was and
        // another surface can still be found.
        if (!Accepts(r.m_hitCollisionObject, 0, n)) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};
}  // namespace

void VantorDynamicsWorld::updateAabbs() {
    // Sleeping objects are skipped unless updates are forced, which the constructor turns off.
    // Static objects that are awake, such as triggers, are refreshed only when something about
    // them changed.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        if (o->isStaticObject()) {
            PhysObj* p = ObjInfo(o);
            // The revision rises when the object's transform or shape is set. The proxy is
            // compared too, because re-adding an object gives it a new broadphase entry whose box
            // hasn't been recorded yet.
            if (p && p->boxProxy == o->getBroadphaseHandle() && p->boxRevision == o->getUpdateRevisionInternal())
                continue;
            updateSingleAabb(o);
            if (p) {
                p->boxProxy = o->getBroadphaseHandle();
                p->boxRevision = o->getUpdateRevisionInternal();
            }
            continue;
        }
        updateSingleAabb(o);
    }
}

// Moves the bodies to their end-of-step poses. A body that travels far enough in the step first
// sweeps a sphere along its path and halts at the first accepted hit, so it can't pass through
// thin geometry between two steps.
void VantorDynamicsWorld::integrateTransforms(btScalar dt) {
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1.0f);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        body->predictIntegratedTransform(dt, predicted);
        const btTransform& now = body->getWorldTransform();
        btScalar sq = (predicted.getOrigin() - now.getOrigin()).length2();
        if (getDispatchInfo().m_useContinuous && body->getCcdSquareMotionThreshold() > 0.0f &&
            body->getCcdSquareMotionThreshold() < sq) {
            btSphereShape probe(body->getCcdSweptSphereRadius());
            CcdSweepCb cb(body, now.getOrigin(), predicted.getOrigin(), getBroadphase()->getOverlappingPairCache());
            PhysObj* info = ObjInfo(body);
            // Sweep memory lives in the body's own record, so objects without one pass null.
            SweepMemory* memory =
                info && info->kind == PhysObj::BodyObject ? &static_cast<RigidBodyImpl*>(info)->ccdMemory : nullptr;
            SweepSphereExact(*this, probe, now.getOrigin(), predicted.getOrigin(), cb, cb, memory);
            if (cb.hasHit() && cb.m_closestHitFraction < 1.0f) {
                // Position and rotation advance for just the fraction of the step before the hit:
                // with f = 0.25 the body covers a quarter of its path. Velocity is left alone, so
                // the contact in a following step does the actual stopping.
                float f = cb.m_closestHitFraction;
                body->setHitFraction(f);
                body->predictIntegratedTransform(dt * f, predicted);
                body->setHitFraction(0.0f);
            }
        }
        body->proceedToTransform(predicted);
    }
}

// Called when two boxes start to overlap, and not again while the pair lives or after a refusal.
// Anything that changes the fields read here has to send the object through RefilterObject to take
// effect on existing overlaps.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    PhysObj* a = ObjInfo(o0);
    PhysObj* b = ObjInfo(o1);
    if (!a || !b) return false;  // query objects and the like
    // A body without colliders carries a placeholder sphere, which must not touch anything.
    if (a->empty || b->empty) return false;
    // Both directions must agree. For a compound body these are the combined bits of its
    // colliders, so a pair may pass here and still lose single contacts in
    // performDiscreteCollisionDetection.
    if (!(a->layerBits & b->collideMask) || !(b->layerBits & a->collideMask)) return false;
    if (a->trigger && b->trigger) return false;
    auto dynamicBody = [](const PhysObj* p) { return p->kind == PhysObj::BodyObject && !p->kinematicBody; };
    auto moving = [](const PhysObj* p) { return p->kind == PhysObj::BodyObject || p->proxy; };
    if (a->trigger || b->trigger) {
        const PhysObj* t = a->trigger ? a : b;
        const PhysObj* other = a->trigger ? b : a;
        // A trigger mounted on a body would otherwise overlap that body permanently.
        if (other->kind == PhysObj::BodyObject && t->ownerBody == static_cast<const RigidBodyImpl*>(other)) return false;
        // Fixed triggers only see moving things; triggers carried by a body see everything.
        return moving(other) || t->ownerBody != nullptr;
    }
    // A contact needs at least one side the solver can move. Static, kinematic and proxy objects
    // among themselves produce none.
    if (!dynamicBody(a) && !dynamicBody(b)) return false;
    // Joint-linked bodies with collisions off are handled by the dispatcher's own check.
    return o0->checkCollideWith(o1) && o1->checkCollideWith(o0);
}

// ----------------------------------------------------------------------------------------
// World.

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<WorldImpl>()) {
    for (auto& m : layerMasks) m = Layers::All;
    defaultMaterial = PhysicsMaterial::Create("Default", 0.6f, 0.0f);
    WorldImpl& w = *impl;
    w.api = this;
    // The dispatcher reads the configuration, and the world keeps plain pointers to all four
    // helpers, so they're created first and must outlive it.
    w.config = std::make_unique<btDefaultCollisionConfiguration>();
    w.dispatcher = std::make_unique<btCollisionDispatcher>(w.config.get());
    // The same kind of algorithm serves both orders; the flag tells this entry that its box comes
    // first.
    w.boxSphere.m_swapped = true;
    w.dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &w.sphereBox);
    w.dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &w.boxSphere);
    w.broadphase = std::make_unique<btDbvtBroadphase>();
    w.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    w.world = std::make_unique<VantorDynamicsWorld>(w.dispatcher.get(), w.broadphase.get(), w.solver.get(),
                                                    w.config.get());
    // Without the owner, contact filtering returns early. Both back pointers have to be in place
    // before the first step.
    w.world->owner = &w;
    w.filter.world = &w;
    w.world->getPairCache()->setOverlapFilterCallback(&w.filter);
    w.world->setGravity(ToBt(gravity));
    w.world->setForceUpdateAllAabbs(false);
    w.world->getSolverInfo().m_numIterations = solverIterations;
}

// The component records outlive the world, so they're unhooked rather than destroyed. Constraints
// go first since they refer to bodies, then the objects leave the Bullet world while it still
// exists. Null world pointers mark the records as unregistered.
PhysicsWorld::~PhysicsWorld() {
    WorldImpl& w = *impl;
    for (JointImpl* j : w.joints) {
        w.DestroyJoint(j);
        j->world = nullptr;
    }
    for (ColliderImpl* c : w.colliders) {
        if (c->object && c->inWorld) w.world->removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->world = nullptr;
        c->body = nullptr;
        c->mode = ColliderImpl::Mode::None;
    }
    for (RigidBodyImpl* b : w.bodies) {
        if (b->body && b->inWorld) w.world->removeRigidBody(b->body.get());
        b->inWorld = false;
        b->world = nullptr;
        b->children.clear();
    }
    for (WheelImpl* wh : w.wheels) wh->world = nullptr;
}

PhysicsWorld* PhysicsWorld::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    gravity = g;
    impl->world->setGravity(ToBt(g));
    // Bullet passes new world gravity only to active bodies. This loop reaches the sleeping ones
    // as well and wakes them, or they would keep resting under the old gravity.
    for (RigidBodyImpl* b : impl->bodies)
        if (b->body && b->owner->useGravity) {
            b->body->setGravity(ToBt(g));
            b->body->activate();
        }
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    // Ordering the pointers makes (a, b) and (b, a) the same key; PairInteracts builds its lookup
    // the same way.
    ColliderPairKey k{std::min(a, b), std::max(a, b)};
    if (ignore) impl->ignoredPairs.insert(k);
    else impl->ignoredPairs.erase(k);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider* a, const Collider* b) const {
    ColliderPairKey k{std::min(a, b), std::max(a, b)};
    return impl->ignoredPairs.count(k) != 0;
}

// Keeps the layer matrix symmetric: ignoring layers 3 and 5 clears bit 5 in mask 3 and bit 3 in
// mask 5. Layers out of range are dropped silently.
void PhysicsWorld::IgnoreLayerCollision(int la, int lb, bool ignore) {
    if (la < 0 || lb < 0 || la >= Layers::Count || lb >= Layers::Count) return;
    uint32_t before = layerMasks[la];
    if (ignore) {
        layerMasks[la] &= ~(1u << lb);
        layerMasks[lb] &= ~(1u << la);
    } else {
        layerMasks[la] |= 1u << lb;
        layerMasks[lb] |= 1u << la;
    }
    if (before == layerMasks[la] && !ignore) return;
    // Pairs the broadphase has rejected are only reconsidered for objects added afresh.
    WorldImpl& w = *impl;
    // The cached bits are refreshed before an object is added again, because the pair filter reads
    // them and not the layer masks.
    for (ColliderImpl* c : w.colliders) {
        w.RefreshPhysObj(c);
        if (c->object && c->inWorld) w.RefilterObject(c->object.get());
    }
    for (RigidBodyImpl* b : w.bodies) {
        w.RefreshBodyPhysObj(b);
        if (b->body && b->inWorld) w.RefilterObject(b->body.get());
    }
}

// An index out of range reads as ignored, since LayersCollide answers false for it.
bool PhysicsWorld::GetIgnoreLayerCollision(int la, int lb) const { return !impl->LayersCollide(la, lb); }

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
    if (layer < 0 || layer >= Layers::Count) return 0;
    return layerMasks[layer];
}

void PhysicsWorld::SyncTransforms() { impl->Sync(); }

// Advances the simulation by one fixed slice. The order matters: scene changes have to reach
// Bullet before joints and wheels are handled, forces must be in place before the Bullet step, and
// results are written back before the callbacks look at them. A zero or negative dt does nothing.
void PhysicsWorld::OnPhysicsStep(float dt) {
    WorldImpl& w = *impl;
    if (dt <= 0.0f) return;
    w.lastDt = dt;
    w.world->getSolverInfo().m_numIterations = std::max(1, solverIterations);
    w.Sync(true);  // fields may have changed without anything moving
    // Keeps the velocities from before the step, since wheels and solver change them below.
    for (RigidBodyImpl* b : w.bodies) {
        if (!b->body) continue;
        b->prevVelocity = FromBt(b->body->getLinearVelocity());
        b->prevAngular = FromBt(b->body->getAngularVelocity());
    }
    w.BuildJoints();
    w.StepWheels(dt);
    // Sleep requests come after the wheels so that forces added this step are wiped too. The
    // request is used up once; later contact can wake the body again.
    for (RigidBodyImpl* b : w.bodies)
        if (b->body && b->sleepRequested) {
            b->body->setLinearVelocity(btVector3(0, 0, 0));
            b->body->setAngularVelocity(btVector3(0, 0, 0));
            b->body->clearForces();
            b->body->setActivationState(ISLAND_SLEEPING);
            b->sleepRequested = false;
        }
    // Zero substeps makes Bullet take a single step of exactly dt, without its own time
    // accumulator or interpolation.
    w.world->stepSimulation(dt, 0, dt);
    w.WriteBack();
    w.RecordPoses();
    ++steps;
    ++w.stepIndex;
    // Taken after the write-back, so our own transform writes don't look like game moves. Reports
    // run afterwards, so anything a callback moves raises the stamp and is noticed by the next
    // sync.
    w.syncedStamp = Transform::GlobalChangeStamp();
    w.GatherAndReport();
}

void PhysicsWorld::OnBeforePhysicsStep() {
    // Put the simulated pose back where a shown one stands, unless the game has moved the
    // object since (then the move is a teleport, as always).
    WorldImpl& w = *impl;
    // Our own writes must not hide someone else's move from the next sync.
    const bool wasSynced = w.syncedStamp == Transform::GlobalChangeStamp();
    for (RigidBodyImpl* b : w.bodies) {
        if (!b->showing) continue;
        b->showing = false;
        if (b->owner->GetTransform().ChangeStamp() == b->stamp) w.ShowPose(b, b->toPos, b->toRot);
    }
    if (wasSynced) w.syncedStamp = Transform::GlobalChangeStamp();
}

// Shows interpolated bodies between their last two simulated poses. This changes only what the
// scene displays; the Bullet bodies keep their simulated state, and the showing flag lets
// OnBeforePhysicsStep restore the transform.
void PhysicsWorld::OnBeforeFrame(float stepFraction) {
    WorldImpl& w = *impl;
    const bool wasSynced = w.syncedStamp == Transform::GlobalChangeStamp();
    for (RigidBodyImpl* b : w.bodies) {
        if (!b->havePoses || !b->owner->interpolate || !b->inWorld) continue;
        // A transform moved by the game since the step is left as it was put.
        if (b->owner->GetTransform().ChangeStamp() != b->stamp) continue;
        // From x = 2 to x = 4 a fraction of 0.25 shows x = 2.5. Nothing is clamped, so a fraction
        // above 1 extrapolates past the latest pose.
        w.ShowPose(b, Math::LerpUnclamped(b->fromPos, b->toPos, stepFraction),
                   Math::SlerpUnclamped(b->fromRot, b->toRot, stepFraction));
        b->showing = true;
    }
    if (wasSynced) w.syncedStamp = Transform::GlobalChangeStamp();
}

// ----------------------------------------------------------------------------------------
// Registration.

void WorldImpl::AddCollider(ColliderImpl* c) {
    // Registration only; the Bullet object appears later. Adding twice is harmless because of this
    // check.
    if (c->world == this) return;
    c->world = this;
    c->slot = colliders.size();
    colliders.push_back(c);
    // No wanted mode equals None, so ResolveStructure is certain to attach this collider on its
    // next pass.
    c->mode = ColliderImpl::Mode::None;
    structureDirty = true;
}

void WorldImpl::RemoveCollider(ColliderImpl* c) {
    if (c->world != this) return;
    // Ongoing contacts are ended while the collider is still registered and its pointers are
    // usable.
    LeaveAllFor(c->owner);
    if (c->world != this) return;  // a callback removed it already
    DetachCollider(c);
    // Constant-time removal: the last entry moves into the gap and learns its new slot. Removing
    // slot 1 of 4 puts the former slot 3 there, so list order isn't stable. It also works when the
    // collider is itself the last one.
    colliders[c->slot] = colliders.back();
    colliders[c->slot]->slot = c->slot;
    colliders.pop_back();
    c->world = nullptr;
    c->mode = ColliderImpl::Mode::None;
    // The keys are raw pointers. A stale entry could apply to a new collider that happens to get
    // the same address.
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();)
        if (it->a == c->owner || it->b == c->owner) it = ignoredPairs.erase(it);
        else ++it;
}

// Creates the Bullet body on first registration and keeps it for later ones. It isn't in the
// Bullet world yet: the dirty flag makes RebuildBody give it shapes, mass properties and a place
// in the simulation.
void WorldImpl::AddBody(RigidBodyImpl* b) {
    if (b->world == this) return;
    b->world = this;
    b->slot = bodies.size();
    bodies.push_back(b);
    b->dirty = true;
    if (!b->body) {
        // Bullet needs a shape to construct a body, and the real children aren't known yet. The
        // tiny sphere also serves later whenever the body has no colliders.
        b->placeholder = std::make_unique<btSphereShape>(0.01f);
        b->compound = std::make_unique<btCompoundShape>();
        b->compound->addChildShape(btTransform::getIdentity(), b->placeholder.get());
        btRigidBody::btRigidBodyConstructionInfo ci(b->owner->mass, nullptr, b->compound.get(), btVector3(1, 1, 1));
        ci.m_linearDamping = 0;
        ci.m_angularDamping = 0;
        b->body = std::make_unique<btRigidBody>(ci);
        b->body->setUserPointer(static_cast<PhysObj*>(b));
        b->body->setUserIndex(PhysObj::BodyObject);
        const Transform& t = b->owner->GetTransform();
        b->body->setWorldTransform(ToBt(t.Position(), t.Rotation()));
        b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
        // Velocities set before the body existed take effect here.
        b->body->setLinearVelocity(ToBt(b->pendingVelocity));
        b->body->setAngularVelocity(ToBt(b->pendingAngular));
    }
    // Colliders below may now belong to this body.
    structureDirty = true;
}

void WorldImpl::RemoveBody(RigidBodyImpl* b) {
    if (b->world != this) return;
    // Constraints hold references to the body, so they go before it leaves. Marking the joints
    // dirty lets them be built again.
    for (JointImpl* j : joints)
        if (j->a == b || j->b == b) {
            DestroyJoint(j);
            j->dirty = true;
        }
    // DetachCollider erases from the children list, so the loop runs over a copy.
    std::vector<ColliderImpl*> kids = b->children;
    for (ColliderImpl* c : kids) DetachCollider(c);
    // Triggers carried by the body aren't in its children list and are found through their owner
    // pointer.
    for (ColliderImpl* c : colliders)
        if (c->ownerBody == b) {
            c->ownerBody = nullptr;
            DetachCollider(c);
        }
    if (b->body && b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
    bodies[b->slot] = bodies.back();
    bodies[b->slot]->slot = b->slot;
    bodies.pop_back();
    b->world = nullptr;
    // The detached colliders remain registered with mode None; the next structure pass turns them
    // into static colliders or gives them to another body.
    structureDirty = true;
    jointsDirty = true;
}

void WorldImpl::AddWheel(WheelImpl* w) {
    if (w->world == this) return;
    w->world = this;
    w->slot = wheels.size();
    wheels.push_back(w);
}
void WorldImpl::RemoveWheel(WheelImpl* w) {
    if (w->world != this) return;
    wheels[w->slot] = wheels.back();
    wheels[w->slot]->slot = w->slot;
    wheels.pop_back();
    w->world = nullptr;
}
// The constraint itself isn't created here. OnPhysicsStep calls BuildJoints after the sync, when
// the bodies have their final frames.
void WorldImpl::AddJoint(JointImpl* j) {
    if (j->world == this) return;
    j->world = this;
    j->slot = joints.size();
    joints.push_back(j);
    j->dirty = true;
    jointsDirty = true;
}
void WorldImpl::RemoveJoint(JointImpl* j) {
    if (j->world != this) return;
    DestroyJoint(j);
    joints[j->slot] = joints.back();
    joints[j->slot]->slot = j->slot;
    joints.pop_back();
    j->world = nullptr;
}

// ----------------------------------------------------------------------------------------
// Structure.

bool WorldImpl::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return false;
    return (api->LayerCollisionMask(a) >> b) & 1u;
}

// The exact test for two single colliders, used on contacts. It reads the layers cached by the
// refresh methods, so a layer change counts once those have run.
bool WorldImpl::PairInteracts(const Collider* a, const Collider* b) const {
    if (!a || !b) return false;
    if (!LayersCollide(a->Impl()->layer, b->Impl()->layer)) return false;
    if (!ignoredPairs.empty() && ignoredPairs.count({std::min(a, b), std::max(a, b)})) return false;
    return true;
}

// Maps a contact back to the collider it belongs to. The child index matters only for bodies with
// several colliders: a lone child is returned whatever the index says, and with three children an
// index of -1 or 3 gives null.
Collider* WorldImpl::ColliderOf(const btCollisionObject* o, int childIndex) {
    PhysObj* info = ObjInfo(o);
    if (!info) return nullptr;
    if (info->kind == PhysObj::ColliderObject) return static_cast<ColliderImpl*>(info)->owner;
    auto* b = static_cast<RigidBodyImpl*>(info);
    if (b->children.empty()) return nullptr;
    if (b->children.size() == 1) return b->children[0]->owner;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
    return b->children[childIndex]->owner;
}

// Copies into the record what PairFilter and the contact pass read, so they needn't go through the
// scene object. The mode must be set before this call, as the trigger, static and proxy flags come
// from it.
void WorldImpl::RefreshPhysObj(ColliderImpl* c) {
    c->layer = c->owner->Owner().Layer();
    c->layerBits = 1u << (c->layer & 31);
    c->collideMask = api->LayerCollisionMask(c->layer);
    c->trigger = c->mode == ColliderImpl::Mode::Trigger;
    c->staticCollider = c->mode == ColliderImpl::Mode::Static;
    c->proxy = c->mode == ColliderImpl::Mode::Proxy;
    // A proxy counts as kinematic, so it meets dynamic bodies but not static geometry.
    c->kinematicBody = c->proxy;
}

// A body has one broadphase entry for all its colliders, so it carries the union of their layers.
// Children on layers 2 and 5 give the bits 4 + 32 = 36.
void WorldImpl::RefreshBodyPhysObj(RigidBodyImpl* b) {
    b->layerBits = 0;
    b->collideMask = 0;
    for (ColliderImpl* c : b->children) {
        c->layer = c->owner->Owner().Layer();
        b->layerBits |= 1u << (c->layer & 31);
        b->collideMask |= api->LayerCollisionMask(c->layer);
    }
    b->empty = b->children.empty();
    b->kinematicBody = b->owner->IsKinematic();
}

// Removing and adding again creates a new broadphase entry, which makes Bullet ask PairFilter
// afresh about the neighbours. The group arguments are wide because the installed filter replaces
// Bullet's own group test.
void WorldImpl::RefilterObject(btCollisionObject* o) {
    if (btRigidBody* rb = btRigidBody::upcast(o)) {
        world->removeRigidBody(rb);
        world->addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    } else {
        world->removeCollisionObject(o);
        world->addCollisionObject(o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    }
}

bool WorldImpl::WantsHull(const ColliderImpl* c, bool onBody) {
    // Bullet has no triangle-mesh-against-triangle-mesh contact, so a moving body carries
    // its mesh as the convex hull.
    auto* mc = dynamic_cast<const MeshCollider*>(c->owner);
    // A mesh marked convex returns false, since BuildShape makes a hull of it in either case.
    return mc && onBody && !mc->convex;
}

// Builds the Bullet shape with the object's absolute scale baked into its dimensions, plus an
// offset and a volume. The key and hull choice are recorded so that AttachCollider and RebuildBody
// can tell whether the shape still fits. Lower limits keep flat or zero-sized colliders from
// becoming degenerate.
void WorldImpl::BuildShape(ColliderImpl* c, bool hull) {
    Collider* col = c->owner;
    c->builtHull = hull;
    Vec3 s = glm::abs(col->GetTransform().LossyScale());
    c->shape.reset();
    c->meshArray.reset();
    c->builtScale = s;
    c->shapeKey = col->ShapeKey();
    c->shapeOffset = Vec3(0.0f);
    c->volume = 0.0f;
    if (auto* box = dynamic_cast<BoxCollider*>(col)) {
        Vec3 he = glm::max(glm::abs(box->size) * s * 0.5f, Vec3(1e-3f));
        c->shape = std::make_unique<btBoxShape>(ToBt(he));
        // The margin shrinks with thin boxes: half extents of 0.5, 0.1 and 0.5 give 0.025, and
        // from a smallest half extent of 0.16 upwards it stays at 0.04.
        c->shape->setMargin(std::min(0.04f, 0.25f * std::min(he.x, std::min(he.y, he.z))));
        c->shapeOffset = box->center * s;
        c->volume = 8.0f * he.x * he.y * he.z;
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(col)) {
        // Index 0, 1 or 2 picks x, y or z as the long axis; a character capsule stands along y
        // whatever its direction field says.
        int axis = dynamic_cast<CharacterCapsule*>(col) ? 1 : Math::Clamp(cap->direction, 0, 2);
        float axisScale = s[axis];
        float radScale = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        float r = std::max(1e-3f, cap->radius * radScale);
        // Height includes both round caps, while Bullet wants just the straight part. Height 2
        // with radius 0.5 leaves 1; a height below the diameter leaves 0, which is a sphere.
        float cyl = std::max(0.0f, cap->height * axisScale - 2.0f * r);
        if (axis == 0) c->shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 2) c->shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        else c->shape = std::make_unique<btCapsuleShape>(r, cyl);
        c->shapeOffset = cap->center * s;
        c->volume = Math::PI * r * r * cyl + 4.0f / 3.0f * Math::PI * r * r * r;
    } else if (auto* sph = dynamic_cast<SphereCollider*>(col)) {
        // A sphere can't be stretched, so the largest axis scale sets its radius.
        float r = std::max(1e-3f, sph->radius * std::max(s.x, std::max(s.y, s.z)));
        c->shape = std::make_unique<btSphereShape>(r);
        c->shapeOffset = sph->center * s;
        c->volume = 4.0f / 3.0f * Math::PI * r * r * r;
    } else if (auto* mc = dynamic_cast<MeshCollider*>(col)) {
        const MeshData* m = mc->mesh.get();
        // Missing or empty meshes get a one-millimetre sphere, so the code that follows can rely
        // on a shape being there.
        if (!m || m->positions.empty()) {
            c->shape = std::make_unique<btSphereShape>(1e-3f);
        } else if (mc->convex || hull) {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounding box update, which then happens once after the
            // last point instead of once per point.
            for (const Vec3& p : m->positions) hull->addPoint(ToBt(p * s), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.01f);
            c->shape = std::move(hull);
        } else {
            // Bullet's triangle array points into these two vectors instead of copying them. They
            // belong to the collider and must not change while the shape is in use.
            c->meshVerts.clear();
            c->meshIndices.clear();
            for (const Vec3& p : m->positions) {
                c->meshVerts.push_back(p.x * s.x);
                c->meshVerts.push_back(p.y * s.y);
                c->meshVerts.push_back(p.z * s.z);
            }
            const int nv = static_cast<int>(m->positions.size());
            for (const auto& sub : m->submeshes)
                for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                    if (static_cast<int>(sub[i]) >= nv || static_cast<int>(sub[i + 1]) >= nv ||
                        static_cast<int>(sub[i + 2]) >= nv)
                        continue;  // a broken index would read past the vertices
                    c->meshIndices.push_back(static_cast<int>(sub[i]));
                    c->meshIndices.push_back(static_cast<int>(sub[i + 1]));
                    c->meshIndices.push_back(static_cast<int>(sub[i + 2]));
                }
            if (c->meshIndices.empty()) {
                c->shape = std::make_unique<btSphereShape>(1e-3f);
            } else {
                c->meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(c->meshIndices.size() / 3), c->meshIndices.data(), 3 * sizeof(int), nv,
                    c->meshVerts.data(), 3 * sizeof(btScalar));
                auto tri = std::make_unique<btBvhTriangleMeshShape>(c->meshArray.get(), true, true);
                SweepMemory::MeshesChanged();
                tri->setMargin(0.01f);
                c->shape = std::move(tri);
            }
        }
        if (c->shape) {
            btVector3 mn, mx;
            c->shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 e = mx - mn;
            // Half the bounding box stands in for the real volume of a mesh: extents of 2, 1 and 1
            // give 1. It only serves as a weight for mass and centre of mass.
            c->volume = std::max(1e-6f, e.x() * e.y() * e.z() * 0.5f);
        }
    }
    if (!c->shape) c->shape = std::make_unique<btSphereShape>(1e-3f);
    c->shape->setUserPointer(c);
}

// Takes the collider out of the simulation but keeps it registered. Its shape survives, so
// AttachCollider can use it again if nothing about it changed. Calling this on a detached collider
// has no effect.
void WorldImpl::DetachCollider(ColliderImpl* c) {
    if (c->object) {
        if (c->inWorld) {
            if (btRigidBody* rb = btRigidBody::upcast(c->object.get())) world->removeRigidBody(rb);
            else world->removeCollisionObject(c->object.get());
        }
        c->object.reset();
    }
    c->inWorld = false;
    // A child has no Bullet object of its own; its body's compound has to be rebuilt without it.
    if (c->body) {
        auto& v = c->body->children;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        c->body->dirty = true;
        c->body = nullptr;
    }
    c->childIndex = -1;
    c->ownerBody = nullptr;
    c->mode = ColliderImpl::Mode::None;
}

// Gives a detached collider its role: a capsule proxy first, then a trigger, then a child of the
// nearest registered body above it, and otherwise a static collider. Children merely join their
// body's list, and RebuildBody finishes the work; the other roles get a Bullet object of their
// own.
void WorldImpl::AttachCollider(ColliderImpl* c) {
    Collider* col = c->owner;
    c->builtTrigger = col->isTrigger;
    c->parent = col->GetTransform().Parent();
    RigidBody* rb = c->capsule ? nullptr : col->Owner().GetComponentInParent<RigidBody>();
    RigidBodyImpl* bi = rb && rb->Impl()->world == this ? rb->Impl() : nullptr;
    bool hull = WantsHull(c, bi != nullptr && !col->isTrigger);
    if (!c->shape || c->shapeKey != col->ShapeKey() || c->builtHull != hull) BuildShape(c, hull);
    if (c->capsule) c->mode = ColliderImpl::Mode::Proxy;
    else if (col->isTrigger) c->mode = ColliderImpl::Mode::Trigger;
    else if (bi) c->mode = ColliderImpl::Mode::Child;
    else c->mode = ColliderImpl::Mode::Static;
    RefreshPhysObj(c);
    const Transform& t = col->GetTransform();
    (void)t.Position();
    c->stamp = t.ChangeStamp();
    if (c->mode == ColliderImpl::Mode::Child) {
        c->body = bi;
        bi->children.push_back(c);
        bi->dirty = true;
        return;
    }
    if (c->mode == ColliderImpl::Mode::Trigger) c->ownerBody = bi;
    if (c->mode == ColliderImpl::Mode::Proxy) {
        btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, c->shape.get(), btVector3(0, 0, 0));
        auto body = std::make_unique<btRigidBody>(ci);
        // Massless bodies start out flagged static; the stand-in must be kinematic to push.
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        // Without response the proxy still registers touches, but pushes nothing.
        if (!c->proxyResponse)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        body->setActivationState(DISABLE_DEACTIVATION);
        c->object = std::move(body);
    } else {
        c->object = std::make_unique<btCollisionObject>();
        c->object->setCollisionShape(c->shape.get());
        if (c->mode == ColliderImpl::Mode::Trigger) {
            c->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Kept awake, because updateAabbs passes over sleeping objects and a moving trigger's
            // box would fall behind.
            c->object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            c->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
    }
    // Bullet stores a void pointer, so the cast to PhysObj has to match the one ObjInfo makes on
    // the way back.
    c->object->setUserPointer(static_cast<PhysObj*>(c));
    c->object->setUserIndex(PhysObj::ColliderObject);
    c->object->setWorldTransform(c->ShapeWorldTransform());
    c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
    if (btRigidBody* body = btRigidBody::upcast(c->object.get())) {
        world->addRigidBody(body, btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
        body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
        world->addCollisionObject(c->object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    if (c->mode == ColliderImpl::Mode::Static) {
        // A static collider sleeps and is therefore skipped by updateAabbs, so its box is brought
        // up to date right here.
        c->object->setActivationState(ISLAND_SLEEPING);
        world->updateSingleAabb(c->object.get());
    }
    c->inWorld = true;
}

// Compares the role each collider should have with the one it has, and attaches again only those
// that differ. The flag is lowered first, so a change raised during the pass isn't lost.
void WorldImpl::ResolveStructure() {
    structureDirty = false;
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderImpl* c = colliders[i];
        Collider* col = c->owner;
        ColliderImpl::Mode want;
        RigidBodyImpl* wantBody = nullptr;
        RigidBody* rb = c->capsule ? nullptr : col->Owner().GetComponentInParent<RigidBody>();
        RigidBodyImpl* bi = rb && rb->Impl()->world == this ? rb->Impl() : nullptr;
        if (c->capsule) want = ColliderImpl::Mode::Proxy;
        else if (col->isTrigger) want = ColliderImpl::Mode::Trigger, wantBody = bi;
        else if (bi) want = ColliderImpl::Mode::Child, wantBody = bi;
        else want = ColliderImpl::Mode::Static;
        // Children keep their body in one field and triggers in another; this picks the one to
        // compare.
        RigidBodyImpl* have = c->mode == ColliderImpl::Mode::Child ? c->body : c->ownerBody;
        if (want != c->mode || wantBody != have || c->shapeKey != col->ShapeKey()) {
            DetachCollider(c);
            AttachCollider(c);
        }
    }
    // Bodies wait until all colliders have settled, so a body that gained or lost several children
    // is rebuilt once, with its final list.
    for (RigidBodyImpl* b : bodies)
        if (b->dirty) RebuildBody(b);
}

// Assembles the compound shape, centre of mass and inertia from the current children. The body
// leaves the Bullet world for this, because Bullet sorts it by its flags and shape when it is
// added.
void WorldImpl::RebuildBody(RigidBodyImpl* b) {
    b->dirty = false;
    RigidBody& api = *b->owner;
    btRigidBody* rb = b->body.get();
    if (b->inWorld) world->removeRigidBody(rb);
    b->inWorld = false;
    const Transform& ot = api.GetTransform();
    Vec3 objPos = ot.Position();
    Quat objRot = ot.Rotation();
    btTransform objT = ToBt(objPos, objRot);
    btTransform objInv = objT.inverse();

    // Child frames relative to the object, volumes and the automatic centre of mass.
    float totalVolume = 0.0f;
    btVector3 centroid(0, 0, 0);
    for (size_t i = 0; i < b->children.size(); ++i) {
        ColliderImpl* c = b->children[i];
        // A child's hull choice may have changed with its role, so the shape is checked again
        // here.
        if (!c->shape || c->shapeKey != c->owner->ShapeKey() || !c->builtHull != !WantsHull(c, true))
            BuildShape(c, WantsHull(c, true));
        c->childIndex = static_cast<int>(i);
        c->localInBody = objInv * c->ColliderWorldTransform();
        const Transform& ct = c->owner->GetTransform();
        (void)ct.Position();
        c->stamp = ct.ChangeStamp();
        btVector3 shapeCentre = c->localInBody * ToBt(c->shapeOffset);
        // Each child pulls the centre in proportion to its volume: volume 1 at x = 0 and volume 3
        // at x = 2 put it at x = 1.5.
        centroid += shapeCentre * c->volume;
        totalVolume += c->volume;
    }
    Vec3 comOffset(0.0f);
    if (b->customCom) {
        // TransformPoint includes scale, and undoing only position and rotation leaves the scaled
        // offset that the unscaled Bullet frame needs.
        comOffset = glm::inverse(objRot) * (ot.TransformPoint(b->comLocal) - objPos);
    } else if (totalVolume > 0.0f) {
        comOffset = FromBt(centroid / totalVolume);
        Vec3 s = ot.LossyScale();
        // Stored back in the object's local units, hence the division by scale; a zero scale is
        // replaced by 1 to avoid dividing by it.
        b->comLocal = Vec3(comOffset.x / (s.x != 0 ? s.x : 1), comOffset.y / (s.y != 0 ? s.y : 1),
                           comOffset.z / (s.z != 0 ? s.z : 1));
    } else {
        b->comLocal = Vec3(0.0f);
    }
    b->comOffset = comOffset;

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->children.size()));
    btTransform comT(btQuaternion::getIdentity(), ToBt(comOffset));
    btTransform comInv = comT.inverse();
    float mass = std::max(1e-4f, api.mass);
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (ColliderImpl* c : b->children) {
        // Bullet takes a body's origin as its centre of mass, so the children are shifted by the
        // opposite of that offset.
        btTransform childT = comInv * c->localInBody * btTransform(btQuaternion::getIdentity(), ToBt(c->shapeOffset));
        compound->addChildShape(childT, c->shape.get());
        // Mass is shared out by volume: with a total mass of 10, a child holding a quarter of the
        // volume gets 2.5.
        float m = totalVolume > 0.0f ? mass * c->volume / totalVolume : 0.0f;
        btVector3 li(0, 0, 0);
        if (m > 0.0f && c->shape->isConvex()) c->shape->calculateLocalInertia(m, li);
        else if (m > 0.0f) {
            // Concave shapes can't supply an inertia of their own, so the formula for a solid box
            // of the same extents is used.
            btVector3 mn, mx;
            c->shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 e = mx - mn;
            li = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
                 (m / 12.0f);
        }
        btMatrix3x3 R = childT.getBasis();
        btMatrix3x3 Ilocal(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        btMatrix3x3 Irot = R * Ilocal * R.transpose();
        btVector3 d = childT.getOrigin();
        // Parallel axis term for a child away from the centre. Mass 2 at (3, 0, 0) adds 2 * 9 = 18
        // about y and z, and nothing about x.
        btMatrix3x3 parallel(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                             d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                             d.dot(d) - d.z() * d.z());
        for (int r = 0; r < 3; ++r) {
            inertia[r] += Irot[r];
            inertia[r] += parallel[r] * m;
        }
    }
    // Bullet takes three inertia values along the body's axes, so the off-diagonal terms aren't
    // passed on.
    btVector3 diag(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (b->children.empty()) {
        compound->addChildShape(btTransform::getIdentity(), b->placeholder.get());
        // Without colliders the body turns like a solid sphere of radius 0.5: mass 10 gives 0.4 *
        // 10 * 0.25 = 1 on each axis.
        float r = 0.5f;
        diag = btVector3(1, 1, 1) * (0.4f * mass * r * r);
    }
    // Bullet treats zero inertia as unable to rotate, so a tiny value proportional to mass is the
    // floor.
    for (int i = 0; i < 3; ++i) diag[i] = std::max(diag[i], 1e-5f * mass);
    b->inertia = FromBt(diag);
    // The body switches to the new compound before the assignment below frees the old one.
    rb->setCollisionShape(compound.get());
    b->compound = std::move(compound);
    btTransform bodyT = objT * comT;
    rb->setWorldTransform(bodyT);
    rb->setInterpolationWorldTransform(bodyT);
    // These values force ApplyBodySettings to set mass and flags again. A negative applied mass
    // also tells it that the inertia was computed for the present mass and must not be rescaled.
    b->appliedMass = -1.0f;
    b->appliedKinematic = !api.IsKinematic();
    RefreshBodyPhysObj(b);
    ApplyBodySettings(b);
    world->addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b->inWorld = true;
    (void)ot.Position();
    b->stamp = ot.ChangeStamp();
    // Both signal to users of the body that its frame may have shifted, as joints are placed
    // relative to the centre of mass.
    ++b->generation;
    jointsDirty = true;
}

// Carries the component's public fields over to Bullet. Each group is compared with the value
// applied last, so an unchanged body isn't woken or reset.
void WorldImpl::ApplyBodySettings(RigidBodyImpl* b) {
    RigidBody& api = *b->owner;
    btRigidBody* rb = b->body.get();
    bool kin = api.IsKinematic();
    bool refilter = false;
    if (kin != b->appliedKinematic || api.mass != b->appliedMass) {
        if (kin) {
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setMassProps(0.0f, btVector3(0, 0, 0));
            // Leftover velocity would otherwise come back into play once the body turns dynamic
            // again.
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            rb->setActivationState(DISABLE_DEACTIVATION);
        } else {
            rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            float mass = std::max(1e-4f, api.mass);
            btVector3 inertia = ToBt(b->inertia);
            // Inertia grows in step with mass, so going from mass 10 to 20 doubles it without
            // another look at the shapes.
            if (b->appliedMass > 0.0f) inertia *= mass / b->appliedMass;
            b->inertia = FromBt(inertia);
            rb->setMassProps(mass, inertia);
            // Bullet ignores an ordinary state change on an object that may not deactivate; the
            // forced call lets a formerly kinematic body sleep again.
            if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
            rb->activate(true);
        }
        rb->updateInertiaTensor();
        refilter = kin != b->appliedKinematic && b->inWorld;
        b->appliedKinematic = kin;
        b->appliedMass = api.mass;
        b->kinematicBody = kin;
    }
    if (api.constraints != b->appliedConstraints) {
        uint32_t f = api.constraints;
        btVector3 lin((f & BodyFreeze::PositionX) ? 0 : 1, (f & BodyFreeze::PositionY) ? 0 : 1,
                      (f & BodyFreeze::PositionZ) ? 0 : 1);
        btVector3 ang((f & BodyFreeze::RotationX) ? 0 : 1, (f & BodyFreeze::RotationY) ? 0 : 1,
                      (f & BodyFreeze::RotationZ) ? 0 : 1);
        rb->setLinearFactor(lin);
        rb->setAngularFactor(ang);
        // The factors limit later changes, so the present velocity is masked as well and a newly
        // frozen axis stops at once.
        rb->setLinearVelocity(rb->getLinearVelocity() * lin);
        rb->setAngularVelocity(rb->getAngularVelocity() * ang);
        b->appliedConstraints = f;
    }
    int ccd = static_cast<int>(api.collisionDetection);
    if (ccd != b->appliedCcd) {
        if (api.collisionDetection == CollisionDetection::Continuous && b->compound) {
            btVector3 mn, mx;
            b->compound->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 e = mx - mn;
            // The threshold and the probe scale with the thinnest side. A smallest extent of 1 m
            // gives 0.5 m and a 0.4 m radius, so at dt = 0.02 sweeping starts above 25 m/s.
            float minExtent = std::max(0.01f, std::min(e.x(), std::min(e.y(), e.z())));
            rb->setCcdMotionThreshold(minExtent * 0.5f);
            rb->setCcdSweptSphereRadius(minExtent * 0.4f);
        } else {
            rb->setCcdMotionThreshold(0.0f);
            rb->setCcdSweptSphereRadius(0.0f);
        }
        b->appliedCcd = ccd;
    }
    // Bullet keeps gravity as a force derived from mass, and a kinematic switch passes through
    // zero mass, so it is set again after one. The flag stops the world from giving gravity back
    // to a body that opted out.
    if (api.useGravity != b->appliedGravity || refilter) {
        if (api.useGravity) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(world->getGravity());
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        b->appliedGravity = api.useGravity;
    }
    if (api.sleepThreshold != b->appliedSleep) {
        // The threshold is kinetic energy per unit of mass, v * v / 2, so 0.005 becomes 0.1 m/s
        // and twice that number in rad/s for rotation.
        float v = std::sqrt(2.0f * std::max(0.0f, api.sleepThreshold));
        rb->setSleepingThresholds(v, v * 2.0f);
        b->appliedSleep = api.sleepThreshold;
    }
    // Done last, with all other settings in place. The record is refreshed first because the
    // filter reads its kinematic flag as soon as the body is added again.
    if (refilter) {
        RefreshBodyPhysObj(b);
        RefilterObject(rb);
    }
}

}  // namespace vantor
