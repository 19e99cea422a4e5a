#pragma once
// Internal to engine/physics: a sphere swept along a straight line through the world.
#include <vector>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/SweepMemory.h"

namespace vantor {

// Earliest t in [0, 1] at which a sphere of radius `radius` whose centre moves from `from`
// by `dir` touches the triangle (a, b, c); false when it never does. A sphere that already
// touches it counts at t = 0 only when it moves towards it (or always, with anyTouch). Only
// touches before `before` are looked for (the soonest hit so far, say).
bool SweepSphereTriangle(const btVector3& from, const btVector3& dir, btScalar radius, const btVector3& a,
                         const btVector3& b, const btVector3& c, btScalar& t, bool anyTouch = false,
                         btScalar before = btScalar(2));

// Closest point of the triangle (a, b, c) to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);

// Which hits a sweep's callback takes (it keeps the soonest of those): told, the sweep can
// leave out the casts that could not change what the callback ends up with.
struct SweepAcceptor {
    virtual ~SweepAcceptor() = default;
    virtual bool Accepts(const btCollisionObject* object, int triangleIndex, const btVector3& normalWorld) const = 0;
};

// btCollisionWorld::convexSweepTest for a sphere, with the same results bit for bit, only
// faster on triangle meshes: Bullet advances the sphere towards every triangle whose box
// the sweep crosses (where wheel casts spent most of their time), most of which it never
// comes near; here an exact test turns those away first, and with an acceptor Bullet's cast
// runs only on those that could still decide the hit. With a memory, the meshes' trees are
// read through it (the same triangles, in the same order).
void SweepSphere(btCollisionWorld& world, btSphereShape& sphere, const btTransform& from, const btTransform& to,
                 btCollisionWorld::ConvexResultCallback& cb, const SweepAcceptor* acceptor = nullptr,
                 SweepMemory* memory = nullptr);

// Where a wheel meets the road. The same sweep, but on triangle meshes the hit is worked out
// exactly instead of by Bullet's cast, which closes in on each triangle by steps until it is
// within a millimetre and then stops: here the sphere stops `stop` short of the triangle
// (grown by the mesh's margin, as Bullet's is), and the normal and point are those of the
// closest point of the triangle then. Other shapes still take Bullet's cast. Several times
// cheaper than SweepSphere and no less exact; its hits come no later than Bullet's and a
// couple of millimetres sooner at most (Bullet's steps stop anywhere within their millimetre
// and overshoot it a little on edges).
struct SweepNeighbourhood;
void SweepSphereExact(btCollisionWorld& world, btSphereShape& sphere, const btVector3& from, const btVector3& to,
                      btCollisionWorld::ConvexResultCallback& cb, const SweepAcceptor& acceptor,
                      SweepMemory* memory = nullptr, btScalar stop = btScalar(0.001),
                      const SweepNeighbourhood* near = nullptr);

// The fixed objects (those Bullet's broadphase keeps in its tree of objects that have not
// moved for a while: the track, the scenery) whose boxes meet a box, gathered once for several
// sweeps inside it (a car's four wheels in one step): those sweeps then look through this
// short list and walk only the broadphase's tree of moving objects. Good until anything is
// added to, moved in or taken from the world.
struct SweepNeighbourhood {
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    std::vector<btBroadphaseProxy*> fixed;
    const btBroadphaseInterface* broadphase = nullptr;
    bool valid = false;
    void Gather(btCollisionWorld& world, const btVector3& boxMin, const btVector3& boxMax);
};

}  // namespace vantor
