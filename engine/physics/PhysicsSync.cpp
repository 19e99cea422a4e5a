// Keeping Bullet in step with the scene: transforms in, poses out, and the step's reports.
#include <algorithm>

#include "engine/physics/BulletInternal.h"

namespace vantor {

namespace {

// Equal within a millionth of a unit in position. The absolute value of the dot product is used
// because q and -q are the same rotation.
bool SameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-9f;
}

// The body follows its object when the game has moved the object since the last sync.
void FollowObject(RigidBodyImpl* b, btRigidBody* rb, const Transform& t, btCollisionWorld& world) {
    if (t.ChangeStamp() == b->stamp) return;
    btTransform target = b->ComWorldFromObject();
    // Stored even when the pose turns out equal below, so an unchanged object is not compared
    // again. Returning there also keeps the smoothing and does not wake a sleeping body.
    b->stamp = t.ChangeStamp();
    if (SameTransform(target, rb->getWorldTransform())) return;
    b->havePoses = false;  // moved by the game: no motion to smooth across
    b->showing = false;
    rb->setWorldTransform(target);
    // A kinematic body keeps its old interpolation transform, because Bullet works out its
    // velocity from the way between that and the new pose.
    if (!b->owner->IsKinematic()) {
        // Teleport: the velocity stays, nothing is swept.
        rb->setInterpolationWorldTransform(target);
        rb->activate(true);
    }
    // Queries can run before the next step, so the broadphase box has to move along now.
    if (b->inWorld) world.updateSingleAabb(rb);
}

// Number of ancestors: 0 for a root, 2 for a hand under an arm under a root. WriteBack sorts by
// it.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
    return d;
}

// Calls fn on the active components of the collider's object and then of its body's object, once
// only when both are the same.
template <class Fn>
void ForEachReceiver(Collider* c, Fn&& fn) {
    if (!c || !c->IsAlive()) return;
    SceneObject* own = &c->Owner();
    SceneObject* bodyObj = nullptr;
    // From the current attachment: no structure pass while reports are going out.
    ColliderImpl* ci = c->Impl();
    RigidBodyImpl* bi = ci->mode == ColliderImpl::Mode::Child ? ci->body : ci->ownerBody;
    if (bi && bi->owner->IsAlive()) bodyObj = &bi->owner->Owner();
    SceneObject* targets[2] = {own, bodyObj != own ? bodyObj : nullptr};
    for (SceneObject* o : targets) {
        if (!o) continue;
        Ref<SceneObject> alive(o);
        // A callback may add or remove components or destroy the object, so the size is read anew
        // on each turn and the reference is tested before the object is touched.
        for (size_t i = 0; alive && i < o->Components().size(); ++i) {
            Component* comp = o->Components()[i].get();
            if (comp && comp->IsActiveAndEnabled()) fn(*comp);
        }
    }
}

}  // namespace

// Bullet places a body by its centre of mass, the scene by the object's origin. An unrotated
// object at (10,0,0) with comOffset (0,1,0) gives (10,1,0); the object's scale plays no part.
btTransform RigidBodyImpl::ComWorldFromObject() const {
    const Transform& t = owner->GetTransform();
    return ToBt(t.Position(), t.Rotation()) * btTransform(btQuaternion::getIdentity(), ToBt(comOffset));
}

// Inverse of ComWorldFromObject: (10,1,0) less the rotated offset (0,1,0) is (10,0,0) again. The
// rotation comes first because the offset is turned by it.
void RigidBodyImpl::ObjectPoseFromCom(const btTransform& t, Vec3& pos, Quat& rot) const {
    rot = Math::Normalize(FromBt(t.getRotation()));
    pos = FromBt(t.getOrigin()) - rot * comOffset;
}

// Carries scene changes into Bullet in three stages: colliders, then structure, then bodies. With
// full it also compares trigger flags and shape keys, which a change of transform stamp would not
// reveal.
void WorldImpl::Sync(bool full) {
    // The work below can lead back here; a nested call must not start a second pass over the same
    // lists.
    if (syncing) return;
    // One global stamp covers every transform, so repeated queries without movement between them
    // cost a single comparison.
    if (!full && !structureDirty && syncedStamp != 0 && syncedStamp == Transform::GlobalChangeStamp()) return;
    syncing = true;
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderImpl* c = colliders[i];
        Collider* col = c->owner;
        // Not attached to anything yet, so ResolveStructure has to place it first.
        if (c->mode == ColliderImpl::Mode::None) {
            structureDirty = true;
            continue;
        }
        if (full && !c->capsule && col->isTrigger != c->builtTrigger) {
            structureDirty = true;
            continue;
        }
        const Transform& t = col->GetTransform();
        int layer = col->Owner().Layer();
        if (layer != c->layer) {
            // A child shape has no Bullet object of its own, so its layer is taken up through the
            // object of the body that holds it.
            if (c->mode == ColliderImpl::Mode::Child && c->body) {
                RefreshBodyPhysObj(c->body);
                if (c->body->inWorld) RefilterObject(c->body->body.get());
            } else {
                RefreshPhysObj(c);
                if (c->object && c->inWorld) RefilterObject(c->object.get());
            }
        }
        // A changed shape on a body needs just that body rebuilt; a collider with its own object
        // goes through the structure pass.
        if (full && c->shapeKey != col->ShapeKey()) {
            if (c->mode == ColliderImpl::Mode::Child && c->body) c->body->dirty = true;
            else structureDirty = true;
            continue;
        }
        if (t.ChangeStamp() != c->stamp) {
            (void)t.Position();
            // Taken after the position has been read, the order MarkSynced keeps too, so the
            // stored stamp covers anything the read itself brings up to date.
            c->stamp = t.ChangeStamp();
            // Under a new parent the collider may belong to a different body.
            if (t.Parent() != c->parent) {
                c->parent = t.Parent();
                structureDirty = true;
            }
            // Compared without sign, so mirroring alone does not cause a rebuild.
            Vec3 s = glm::abs(t.LossyScale());
            if (glm::any(glm::greaterThan(glm::abs(s - c->builtScale), Vec3(1e-5f)))) {
                c->shapeKey = 0;  // rebuild with the new scale
                if (c->mode == ColliderImpl::Mode::Child && c->body) c->body->dirty = true;
                else structureDirty = true;
                continue;
            }
            if (c->mode == ColliderImpl::Mode::Child && c->body) {
                RigidBodyImpl* b = c->body;
                const Transform& bt = b->owner->GetTransform();
                // The collider's pose as seen from its body. When both move together it stays the
                // same: body from 0 to 5, collider from 1 to 6, still 1 apart, and nothing has to
                // be done.
                btTransform l = ToBt(bt.Position(), bt.Rotation()).inverse() * c->ColliderWorldTransform();
                if (!SameTransform(l, c->localInBody)) {
                    // A part moving on its body (a door, an arm): move the child shape only;
                    // mass and centre stay as they were built.
                    if (!b->dirty && b->compound && c->childIndex >= 0 &&
                        c->childIndex < b->compound->getNumChildShapes() &&
                        b->compound->getChildShape(c->childIndex) == c->shape.get()) {
                        c->localInBody = l;
                        // Child shapes are placed relative to the centre of mass, not the object's
                        // origin: a collider at x = 1 on a body with comOffset x = 0.25 goes to
                        // 0.75.
                        btTransform comInv = btTransform(btQuaternion::getIdentity(), ToBt(b->comOffset)).inverse();
                        b->compound->updateChildTransform(
                            c->childIndex, comInv * l * btTransform(btQuaternion::getIdentity(), ToBt(c->shapeOffset)), true);
                        if (b->inWorld) world->updateSingleAabb(b->body.get());
                    } else {
                        // The compound no longer matches what the collider remembers, so changing
                        // a child by index could hit the wrong shape; the body is rebuilt instead.
                        b->dirty = true;
                    }
                }
            } else if (c->object) {
                btTransform wt = c->ShapeWorldTransform();
                c->object->setWorldTransform(wt);
                if (c->mode != ColliderImpl::Mode::Proxy) c->object->setInterpolationWorldTransform(wt);
                if (c->inWorld) world->updateSingleAabb(c->object.get());
            }
        }
        // Outside the stamp test, because switching detectCollisions moves no transform. With it
        // off, Bullet still finds contacts but does not push anything apart.
        if (c->mode == ColliderImpl::Mode::Proxy && c->capsule && c->object) {
            bool want = c->capsule->detectCollisions;
            if (want != c->proxyResponse) {
                c->proxyResponse = want;
                int f = c->object->getCollisionFlags();
                if (want) f &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
                else f |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
                c->object->setCollisionFlags(f);
            }
        }
    }
    // Runs after the colliders have reported what changed and before the body loop, which goes
    // over the resulting list of bodies.
    if (structureDirty) ResolveStructure();
    for (size_t i = 0; i < bodies.size(); ++i) {
        RigidBodyImpl* b = bodies[i];
        // Comes first, since the settings and the pose below have to go to the rebuilt body.
        if (b->dirty) RebuildBody(b);
        ApplyBodySettings(b);
        btRigidBody* rb = b->body.get();
        Transform& t = b->owner->GetTransform();
        // Requested moves go through the scene transform, and FollowObject then carries them to
        // Bullet like any other move. If only one half is pending, the other is filled from the
        // current transform.
        if (b->movePosPending || b->moveRotPending) {
            Vec3 p = b->movePosPending ? b->movePos : t.Position();
            Quat q = b->moveRotPending ? b->moveRot : t.Rotation();
            b->movePosPending = b->moveRotPending = false;
            t.SetPositionAndRotation(p, q);
        }
        if (!PoseUnused(b)) FollowObject(b, rb, t, *world);
    }
    // Read last, so the transforms written by this very pass do not count as new changes and
    // trigger another one.
    syncedStamp = Transform::GlobalChangeStamp();
    syncing = false;
}

// Brings one body up to date without the full pass where that is enough. syncedStamp is left
// alone, so the next Sync still sees whatever else has moved.
void WorldImpl::SyncBody(RigidBodyImpl* b) {
    if (syncing) return;
    const Transform& t = b->owner->GetTransform();
    // A new shape, a rebuilt body or bodies carried by this one: the whole pass.
    bool alone = !structureDirty && !b->dirty && b->body && b->world == this && !b->movePosPending && !b->moveRotPending;
    // Moving this object also moves the bodies below it in the hierarchy, and they would be left
    // behind if only this one were updated.
    for (size_t i = 0; alone && i < bodies.size(); ++i)
        if (bodies[i] != b && bodies[i]->owner->GetTransform().IsChildOf(&t)) alone = false;
    if (!alone) {
        Sync();
        return;
    }
    ApplyBodySettings(b);
    if (!PoseUnused(b)) FollowObject(b, b->body.get(), t, *world);
}

// True for an empty kinematic body that no joint holds, so its moves need not be passed to Bullet.
// The pose in Bullet may then be out of date, which is why BuildJoint calls RefreshPose before
// using it.
bool WorldImpl::PoseUnused(const RigidBodyImpl* b) const {
    if (!b->empty || !b->body || !b->owner->IsKinematic()) return false;
    for (const JointImpl* j : joints)
        if (j->a == b || j->b == b) return false;
    return true;
}

// Skips the PoseUnused test on purpose; when the stamp has not changed, FollowObject returns at
// once.
void WorldImpl::RefreshPose(RigidBodyImpl* b) {
    if (b->body) FollowObject(b, b->body.get(), b->owner->GetTransform(), *world);
}

// Writes a pose to the scene only. Without MarkSynced the next Sync would take it for a move by
// the game and teleport the body there.
void WorldImpl::ShowPose(RigidBodyImpl* b, const Vec3& pos, const Quat& rot) {
    Transform& t = b->owner->GetTransform();
    t.SetPositionAndRotation(pos, rot);
    MarkSynced(b);
}

void WorldImpl::MarkSynced(RigidBodyImpl* b) {
    const Transform& t = b->owner->GetTransform();
    (void)t.Position();
    b->stamp = t.ChangeStamp();
    // The body's colliders moved along with its transform, so their stamps have to be renewed too,
    // or Sync would check each of them again.
    for (ColliderImpl* c : b->children) {
        const Transform& ct = c->owner->GetTransform();
        (void)ct.Position();
        c->stamp = ct.ChangeStamp();
    }
}

// Keeps the last two poses of each interpolated body for smoothing. Bodies that are kinematic,
// outside the world or not interpolated lose theirs, so old poses are not used when they come
// back.
void WorldImpl::RecordPoses() {
    for (RigidBodyImpl* b : bodies) {
        if (!b->owner->interpolate || !b->inWorld || !b->body || b->owner->IsKinematic()) {
            b->havePoses = false;
            continue;
        }
        Vec3 pos;
        Quat rot;
        b->ObjectPoseFromCom(b->body->getWorldTransform(), pos, rot);
        if (b->havePoses) {
            b->fromPos = b->toPos;
            b->fromRot = b->toRot;
        } else {
            // With no earlier pose, both ends are the same. Recorded at 1 and then 3, a body first
            // has 1 to 1, then 1 to 3. FollowObject clears havePoses, so a teleport starts over
            // like this.
            b->fromPos = pos;
            b->fromRot = rot;
            b->havePoses = true;
        }
        b->toPos = pos;
        b->toRot = rot;
    }
}

// Copies simulated poses to the scene. Kinematic bodies are driven by their objects and inactive
// ones have not moved, so both are left out.
void WorldImpl::WriteBack() {
    std::vector<std::pair<int, RigidBodyImpl*>> order;
    order.reserve(bodies.size());
    for (RigidBodyImpl* b : bodies) {
        if (!b->inWorld || b->owner->IsKinematic() || !b->body->isActive()) continue;
        order.emplace_back(Depth(b->owner->GetTransform()), b);
    }
    // Parents first: writing a parent moves its children's transforms.
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [d, b] : order) {
        Vec3 pos;
        Quat rot;
        b->ObjectPoseFromCom(b->body->getWorldTransform(), pos, rot);
        b->owner->GetTransform().SetPositionAndRotation(pos, rot);
    }
    // A second loop, because a write to one body can still move transforms that belong to another;
    // stamps stored in between could be out of date again.
    for (auto& [d, b] : order) MarkSynced(b);
}

// ----------------------------------------------------------------------------------------
// Reports.

namespace {
struct RawPoint {
    btVector3 pa, pb, normalOnB;  // normal from b towards a
    float distance;
    float impulse;
};
// All contact points of one collider pair in a step. GatherAndReport orders a and b by address,
// and oa and ob are the Bullet objects on the matching sides.
struct PairAcc {
    Collider* a;
    Collider* b;
    const btCollisionObject* oa;
    const btCollisionObject* ob;
    std::vector<RawPoint> points;
};

// Velocity of a body's point before the step. The solver has already changed the current
// velocities when reports are made, so an impact speed taken from those would be too small.
Vec3 PreStepPointVelocity(const btCollisionObject* o, const btVector3& p) {
    PhysObj* info = ObjInfo(o);
    if (!info) return Vec3(0.0f);
    if (info->kind == PhysObj::BodyObject) {
        auto* b = static_cast<RigidBodyImpl*>(info);
        btVector3 com = b->body->getCenterOfMassPosition();
        // Spin adds the cross product with the arm from the centre of mass: 2 rad/s about z at
        // (1,0,0) adds (0,2,0).
        return b->prevVelocity + glm::cross(b->prevAngular, FromBt(p - com));
    }
    if (const btRigidBody* rb = btRigidBody::upcast(o)) return FromBt(rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition()));
    return Vec3(0.0f);
}

// Describes the pair from one side. Normals point towards the receiving collider, and the impulse
// is the sum of its pushes along them, so the two sides get opposite signs.
Collision MakeCollision(const PairAcc& acc, bool forA) {
    Collision c;
    Collider* self = forA ? acc.a : acc.b;
    Collider* other = forA ? acc.b : acc.a;
    c.collider = other;
    c.thisCollider = self;
    c.rigidBody = other ? other->AttachedRigidbody() : nullptr;
    c.thisRigidBody = self ? self->AttachedRigidbody() : nullptr;
    c.otherObject = other ? &other->Owner() : nullptr;
    for (const RawPoint& p : acc.points) {
        ContactPoint cp;
        cp.point = FromBt((p.pa + p.pb) * 0.5f);
        cp.normal = FromBt(forA ? p.normalOnB : -p.normalOnB);
        cp.separation = p.distance;
        cp.thisCollider = self;
        cp.otherCollider = other;
        c.impulse += cp.normal * p.impulse;
        c.contacts.push_back(cp);
    }
    if (!acc.points.empty()) {
        btVector3 p = (acc.points[0].pa + acc.points[0].pb) * 0.5f;
        Vec3 va = PreStepPointVelocity(acc.oa, p);
        Vec3 vb = PreStepPointVelocity(acc.ob, p);
        // The other side's velocity minus the receiver's, taken at the first contact point only.
        // If a falls at 3 onto a resting b, a is told 3 upwards and b 3 downwards.
        c.relativeVelocity = forA ? vb - va : va - vb;
    }
    return c;
}
}  // namespace

namespace {
// Ends carry only the two colliders: the contact is gone.
void SendCollisionEnds(const std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& ends) {
    for (auto& [a, b] : ends) {
        Collision ca, cb;
        ca.thisCollider = a.Get();
        ca.collider = b.Get();
        cb.thisCollider = b.Get();
        cb.collider = a.Get();
        // Only the receiving side has to exist, so an end still goes out when the other collider
        // is gone; receivers must expect a null collider.
        if (a) ForEachReceiver(a.Get(), [&](Component& c) { c.OnCollisionEnd(ca); });
        if (b) ForEachReceiver(b.Get(), [&](Component& c) { c.OnCollisionEnd(cb); });
    }
}
}  // namespace

// Turns the step's contacts into callbacks. Everything is first gathered from Bullet's manifolds
// and compared with the pairs kept from earlier steps, and only then are callbacks sent, since
// they may change the world.
void WorldImpl::GatherAndReport() {
    std::map<ColliderPairKey, PairAcc> collisions;
    std::vector<std::pair<Collider*, Collider*>> newTriggers;
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        PhysObj* a = ObjInfo(o0);
        PhysObj* b = ObjInfo(o1);
        if (!a || !b) continue;
        if (a->trigger || b->trigger) {
            // Two triggers do not report each other.
            if (a->trigger && b->trigger) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > 0.0f) continue;
                // A trigger's object stands for one collider, so index 0 will do; the other side
                // may be a compound and needs the contact's index.
                Collider* trig = a->trigger ? ColliderOf(o0, 0) : ColliderOf(o1, 0);
                Collider* other = a->trigger ? ColliderOf(o1, pt.m_index1) : ColliderOf(o0, pt.m_index0);
                if (!trig || !other) continue;
                ColliderPairKey k{trig, other};
                auto it = triggerContacts.find(k);
                if (it == triggerContacts.end()) {
                    TriggerContact tc;
                    tc.trigger.Reset(trig);
                    tc.other.Reset(other);
                    tc.lastStep = stepIndex;
                    triggerContacts.emplace(k, std::move(tc));
                    newTriggers.emplace_back(trig, other);
                } else {
                    // Also reached by the second and later points of a new pair, which therefore
                    // enters only once.
                    it->second.lastStep = stepIndex;
                }
            }
            continue;
        }
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Collisions accept a small gap, unlike triggers: a box resting 0.003 above the floor
            // still counts as touching.
            if (pt.getDistance() > 0.005f) continue;
            Collider* ca = ColliderOf(o0, pt.m_index0);
            Collider* cb = ColliderOf(o1, pt.m_index1);
            if (!ca || !cb) continue;
            // Ordered by address, so a pair has one key whichever way round Bullet lists it.
            // Objects, points and normal must all be swapped together; the negated normal again
            // points from b towards a.
            bool swap = cb < ca;
            ColliderPairKey k{swap ? cb : ca, swap ? ca : cb};
            auto [it, fresh] = collisions.try_emplace(k);
            PairAcc& acc = it->second;
            if (fresh) {
                acc.a = swap ? cb : ca;
                acc.b = swap ? ca : cb;
                acc.oa = swap ? o1 : o0;
                acc.ob = swap ? o0 : o1;
            }
            RawPoint rp;
            rp.pa = swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
            rp.pb = swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
            rp.normalOnB = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            rp.distance = pt.getDistance();
            rp.impulse = pt.getAppliedImpulse();
            acc.points.push_back(rp);
        }
    }

    // Triggers: leave, enter, stay.
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> leaves, stays;
    for (auto it = triggerContacts.begin(); it != triggerContacts.end();) {
        if (it->second.lastStep != stepIndex || !it->second.trigger || !it->second.other) {
            // A pair whose enter was never sent gets no leave either, so receivers see the two in
            // matching numbers.
            if (it->second.announced) leaves.emplace_back(it->second.trigger, it->second.other);
            it = triggerContacts.erase(it);
        } else {
            ++it;
        }
    }
    // Pairs from this step are already in newTriggers; the set keeps the loop below from adding
    // them again as enters still owed.
    std::set<ColliderPairKey> fresh;
    for (auto& [t, o] : newTriggers) fresh.insert({t, o});
    for (auto& [k, tc] : triggerContacts) {
        if (fresh.count(k)) continue;
        if (tc.announced) stays.emplace_back(tc.trigger, tc.other);
        else newTriggers.emplace_back(const_cast<Collider*>(k.a), const_cast<Collider*>(k.b));  // enter still owed
    }
    for (auto& pair : leaves) {
        // Named references, not structured bindings: clang 14 (and so the Android toolchain)
        // refuses lambdas that capture a binding.
        Ref<Collider>& t = pair.first;
        Ref<Collider>& o = pair.second;
        if (t && o) ForEachReceiver(t.Get(), [&](Component& c) { if (o) c.OnTriggerLeave(*o); });
        if (t && o) ForEachReceiver(o.Get(), [&](Component& c) { if (t) c.OnTriggerLeave(*t); });
    }
    for (auto& [tp, op] : newTriggers) {
        Ref<Collider> t(tp), o(op);
        auto it = triggerContacts.find({tp, op});
        // A callback earlier in this list may have led to LeaveAllFor, which erases the pair.
        if (!t || !o || it == triggerContacts.end()) continue;
        // Set before the callbacks: if one of them ends the contact, LeaveAllFor sends the
        // matching leave.
        it->second.announced = true;
        ForEachReceiver(t.Get(), [&](Component& c) { if (o) c.OnTriggerEnter(*o); });
        if (t && o) ForEachReceiver(o.Get(), [&](Component& c) { if (t) c.OnTriggerEnter(*t); });
    }
    for (auto& pair : stays) {
        Ref<Collider>& t = pair.first;
        Ref<Collider>& o = pair.second;
        // A callback above may have switched one of them off (its leave is out already).
        if (!t || !o || !triggerContacts.count({t.Get(), o.Get()})) continue;
        if (t && o) ForEachReceiver(t.Get(), [&](Component& c) { if (o) c.OnTriggerStay(*o); });
        if (t && o) ForEachReceiver(o.Get(), [&](Component& c) { if (t) c.OnTriggerStay(*t); });
    }

    // Collisions: end, begin, stay.
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> ends;
    for (auto it = collisionContacts.begin(); it != collisionContacts.end();) {
        // Pairs missing from this step's collisions have ended, and so have those that lost a
        // collider.
        if (!collisions.count(it->first) || !it->second.a || !it->second.b) {
            if (it->second.announced) ends.emplace_back(it->second.a, it->second.b);
            it = collisionContacts.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::pair<bool, PairAcc*>> current;  // (is new, data)
    for (auto& [k, acc] : collisions) {
        auto it = collisionContacts.find(k);
        // A contact whose begin never went out (its side was gone) still owes that begin.
        bool isNew = it == collisionContacts.end() || !it->second.announced;
        if (it == collisionContacts.end()) {
            CollisionContact cc;
            cc.a.Reset(acc.a);
            cc.b.Reset(acc.b);
            cc.lastStep = stepIndex;
            collisionContacts.emplace(k, std::move(cc));
        } else {
            it->second.lastStep = stepIndex;
        }
        // Pointers into the map stay valid, as std::map does not move its nodes and nothing is
        // added to collisions after this.
        current.emplace_back(isNew, &acc);
    }
    SendCollisionEnds(ends);
    // All begins go out in the first pass, all stays in the second.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& entry : current) {
            const bool isNew = entry.first;
            PairAcc* acc = entry.second;
            if (isNew != (pass == 0)) continue;
            Ref<Collider> a(acc->a), b(acc->b);
            auto cit = collisionContacts.find({acc->a, acc->b});
            if (!a || !b || cit == collisionContacts.end()) continue;
            cit->second.announced = true;
            // Both sides are built before any callback runs, so what a's receivers change does not
            // alter the report b gets.
            Collision forA = MakeCollision(*acc, true);
            Collision forB = MakeCollision(*acc, false);
            ForEachReceiver(a.Get(), [&](Component& c) {
                // Tested for each component, since the one before may have destroyed the other
                // collider.
                if (!b) return;
                if (isNew) c.OnCollisionBegin(forA);
                else c.OnCollisionStay(forA);
            });
            if (!a || !b) continue;
            ForEachReceiver(b.Get(), [&](Component& c) {
                if (!a) return;
                if (isNew) c.OnCollisionBegin(forB);
                else c.OnCollisionStay(forB);
            });
        }
    }
}

// Ends each contact of one collider at once instead of waiting for the next step. Pairs are
// collected and erased before any callback, because a callback may change the same maps, and an
// erased pair cannot be ended twice.
void WorldImpl::LeaveAllFor(Collider* col) {
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> leaves, ends;
    for (auto it = triggerContacts.begin(); it != triggerContacts.end();) {
        if (it->first.a == col || it->first.b == col) {
            if (it->second.announced) leaves.emplace_back(it->second.trigger, it->second.other);
            it = triggerContacts.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = collisionContacts.begin(); it != collisionContacts.end();) {
        if (it->first.a == col || it->first.b == col) {
            if (it->second.announced) ends.emplace_back(it->second.a, it->second.b);
            it = collisionContacts.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& pair : leaves) {
        Ref<Collider>& t = pair.first;
        Ref<Collider>& o = pair.second;
        // Unlike collision ends, a trigger leave passes the other collider by reference, so both
        // have to exist.
        if (t && o) ForEachReceiver(t.Get(), [&](Component& c) { if (o) c.OnTriggerLeave(*o); });
        if (t && o) ForEachReceiver(o.Get(), [&](Component& c) { if (t) c.OnTriggerLeave(*t); });
    }
    SendCollisionEnds(ends);
}

}  // namespace vantor
