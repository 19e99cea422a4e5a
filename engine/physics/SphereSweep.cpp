#include "engine/physics/SphereSweep.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantor {

btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // Voronoi regions of the vertices, then the edges, then the face.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar sum = va + vb + vc;
    if (!(std::fabs(sum) > SIMD_EPSILON)) return a;  // degenerate: any corner is as good
    const btScalar v = vb / sum, w = vc / sum;
    return a + ab * v + ac * w;
}

namespace {

// Earliest root in [0, best) of |m + dir t|^2 = r^2 (a sphere about a point).
void SweepPoint(const btVector3& m, const btVector3& dir, btScalar r, btScalar& best) {
    const btScalar A = dir.dot(dir);
    if (A <= SIMD_EPSILON) return;
    const btScalar B = m.dot(dir), C = m.dot(m) - r * r;
    const btScalar disc = B * B - A * C;
    if (disc < 0) return;
    const btScalar t = (-B - std::sqrt(disc)) / A;
    if (t >= 0 && t < best) best = t;
}

// Earliest touch of the edge's side (a cylinder about e0-e1, between its ends).
void SweepEdge(const btVector3& from, const btVector3& dir, btScalar r, const btVector3& e0, const btVector3& e1,
               btScalar& best) {
    btVector3 u = e1 - e0;
    const btScalar len = u.length();
    if (len <= SIMD_EPSILON) return;
    u /= len;
    const btVector3 m = from - e0;
    const btVector3 dd = dir - u * dir.dot(u), mm = m - u * m.dot(u);
    const btScalar A = dd.dot(dd);
    if (A <= SIMD_EPSILON) return;  // along the edge: its ends decide
    const btScalar B = mm.dot(dd), C = mm.dot(mm) - r * r;
    const btScalar disc = B * B - A * C;
    if (disc < 0) return;
    const btScalar t = (-B - std::sqrt(disc)) / A;
    if (t < 0 || t >= best) return;
    const btScalar s = (m + dir * t).dot(u);
    if (s >= 0 && s <= len) best = t;
}

}  // namespace

bool SweepSphereTriangle(const btVector3& from, const btVector3& dir, btScalar radius, const btVector3& a,
                         const btVector3& b, const btVector3& c, btScalar& t, bool anyTouch, btScalar before) {
    btVector3 n = btCross(b - a, c - a);
    const btScalar area2 = n.length();
    btScalar s0 = 0, sd = 0;
    if (area2 > SIMD_EPSILON) {
        n /= area2;
        s0 = (from - a).dot(n);
        sd = dir.dot(n);
        // The triangle's plane stays further than the radius all the way: nothing to meet.
        const btScalar s1 = s0 + sd;
        if ((s0 > radius && s1 > radius) || (s0 < -radius && s1 < -radius)) return false;
    }
    const btScalar limit = std::min(before, btScalar(1) + SIMD_EPSILON);
    // Further than the radius from the plane at the start: not touching yet, and nothing of
    // the triangle can be met before the plane is (when that is past the limit, nothing is).
    const bool clearOfPlane = area2 > SIMD_EPSILON && std::fabs(s0) > radius;
    if (clearOfPlane) {
        const btVector3 wound = n;  // the winding's side, for the inside test
        if (s0 < 0) {
            n = -n;
            s0 = -s0;
            sd = -sd;
        }
        if (!(sd < 0)) return false;
        const btScalar tf = (s0 - radius) / -sd;
        if (!(tf < limit)) return false;
        if (tf <= 1) {
            const btVector3 p = from + dir * tf - n * radius;
            const bool inside = btCross(b - a, p - a).dot(wound) >= 0 && btCross(c - b, p - b).dot(wound) >= 0 &&
                                btCross(a - c, p - c).dot(wound) >= 0;
            if (inside) {
                t = tf;
                return true;
            }
        }
    } else {
        // Touching at the start: a hit now if the motion goes into the triangle.
        const btVector3 q0 = ClosestOnTriangle(from, a, b, c);
        if ((from - q0).length2() <= radius * radius) {
            btVector3 away = from - q0;
            if (anyTouch) {
                t = 0;
                return true;
            }
            if (away.length2() <= SIMD_EPSILON * SIMD_EPSILON) {
                if (area2 <= SIMD_EPSILON) return false;
                away = n.dot(dir) < 0 ? n : -n;  // centre on the triangle: meets it from the side it moves from
            }
            if (-dir.dot(away.normalized()) <= SIMD_EPSILON) return false;
            t = 0;
            return true;
        }
    }
    btScalar best = limit;
    SweepEdge(from, dir, radius, a, b, best);
    SweepEdge(from, dir, radius, b, c, best);
    SweepEdge(from, dir, radius, c, a, best);
    SweepPoint(from - a, dir, radius, best);
    SweepPoint(from - b, dir, radius, best);
    SweepPoint(from - c, dir, radius, best);
    if (!(best < limit) || best > 1) return false;
    t = best;
    return true;
}

namespace {

struct Candidate {
    btVector3 v[3];
    int part = 0, triangle = 0;
    btScalar soonest = 0;  // when the sphere first comes within reach
    bool hit = false;      // Bullet's cast, once worked out
    btScalar fraction = 1;
    btVector3 normal, point;
};

// Bullet's cast against one triangle, worked out on its own: what it would report.
struct TriangleProbe : btTriangleConvexcastCallback {
    using btTriangleConvexcastCallback::btTriangleConvexcastCallback;
    Candidate* into = nullptr;
    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int, int) override {
        into->hit = true;
        into->fraction = fraction;
        into->normal = normal;
        into->point = point;
        return fraction;
    }
};

// The world's own sweep takes a triangle mesh like this: Bullet's cast against every
// triangle whose box the sweep crosses, each reported to the callback when it comes no later
// than the hit held so far (and sooner than the one held when the mesh was reached). The
// callback keeps the soonest hit it accepts, and of several as soon the last reported.
// Most of those triangles the sphere never comes near, and most of the rest it meets only
// after another: an exact test gives when each comes within reach (the sphere grown by the
// mesh's margin and a little more than the cast's stopping distance, which the cast can
// never beat), the casts are worked out from the soonest on while one could still come in
// first, and the one hit the callback would end up with is reported.
struct MeshCollector : btTriangleConvexcastCallback {
    using btTriangleConvexcastCallback::btTriangleConvexcastCallback;
    std::vector<Candidate>* candidates = nullptr;
    btVector3 fromLocal, dirLocal;
    btScalar reach = 0;
    btScalar limit = 1;

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
        btScalar t = 0;
        if (!SweepSphereTriangle(fromLocal, dirLocal, reach, triangle[0], triangle[1], triangle[2], t, true)) return;
        if (!(t < limit)) return;
        Candidate& c = candidates->emplace_back();
        c.v[0] = triangle[0];
        c.v[1] = triangle[1];
        c.v[2] = triangle[2];
        c.part = partId;
        c.triangle = triangleIndex;
        c.soonest = t;
    }
    btScalar reportHit(const btVector3&, const btVector3&, btScalar fraction, int, int) override { return fraction; }
};

// The exact sweep's triangle callback: the soonest accepted hit of the mesh's triangles.
struct ExactCollector : btTriangleCallback {
    const btCollisionObject* obj = nullptr;
    const SweepAcceptor* acceptor = nullptr;
    btMatrix3x3 basis;  // mesh to world
    btVector3 fromLocal, dirLocal;
    btScalar radius = 0, margin = 0;
    btScalar best = 1;
    int part = -1, triangle = -1;
    btVector3 normalLocal, pointLocal;

    void processTriangle(btVector3* v, int partId, int triangleIndex) override {
        btScalar t = 0;
        if (!SweepSphereTriangle(fromLocal, dirLocal, radius, v[0], v[1], v[2], t, false, best)) return;
        const btVector3 centre = fromLocal + dirLocal * t;
        const btVector3 q = ClosestOnTriangle(centre, v[0], v[1], v[2]);
        btVector3 n = centre - q;
        if (n.length2() <= SIMD_EPSILON * SIMD_EPSILON) {
            // The centre on the triangle (it started there): the side it came from.
            n = btCross(v[1] - v[0], v[2] - v[0]);
            if (n.length2() <= SIMD_EPSILON * SIMD_EPSILON) return;
            if (n.dot(dirLocal) > 0) n = -n;
        }
        n.normalize();
        if (!acceptor->Accepts(obj, triangleIndex, basis * n)) return;
        best = t;
        part = partId;
        triangle = triangleIndex;
        normalLocal = n;
        pointLocal = q + n * margin;
    }
};

struct SweepCaller : btBroadphaseRayCallback {
    btCollisionWorld::ConvexResultCallback* cb = nullptr;
    const SweepAcceptor* acceptor = nullptr;
    SweepMemory* memory = nullptr;
    btSphereShape* sphere = nullptr;
    btTransform from, to;
    bool exact = false;
    btScalar stop = 0;
    std::vector<Candidate> candidates;
    std::vector<int> order;

    bool process(const btBroadphaseProxy* proxy) override {
        if (cb->m_closestHitFraction == btScalar(0)) return false;
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb->needsCollision(obj->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = obj->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            btCollisionWorld::objectQuerySingle(sphere, from, to, obj, shape, obj->getWorldTransform(), *cb, 0);
            return true;
        }
        if (exact) MeshExact(obj, static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(shape)));
        else Mesh(obj, static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(shape)));
        return true;
    }

    void MeshExact(const btCollisionObject* obj, btBvhTriangleMeshShape* mesh) {
        const btTransform& meshToWorld = obj->getWorldTransform();
        const btTransform worldToMesh = meshToWorld.inverse();
        ExactCollector collect;
        collect.obj = obj;
        collect.acceptor = acceptor;
        collect.basis = meshToWorld.getBasis();
        collect.fromLocal = worldToMesh * from.getOrigin();
        const btVector3 toLocal = worldToMesh * to.getOrigin();
        collect.dirLocal = toLocal - collect.fromLocal;
        collect.margin = mesh->getMargin();
        collect.radius = sphere->getRadius() + collect.margin + stop;
        collect.best = cb->m_closestHitFraction;
        btVector3 boxMin, boxMax;
        sphere->getAabb(btTransform(worldToMesh.getBasis()), boxMin, boxMax);
        if (!memory || !memory->Convexcast(*mesh, collect, collect.fromLocal, toLocal, boxMin, boxMax))
            mesh->performConvexcast(&collect, collect.fromLocal, toLocal, boxMin, boxMax);
        if (collect.triangle < 0) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = collect.part;
        info.m_triangleIndex = collect.triangle;
        btCollisionWorld::LocalConvexResult r(obj, &info, collect.basis * collect.normalLocal,
                                              meshToWorld * collect.pointLocal, collect.best);
        cb->addSingleResult(r, true);
    }

    void Mesh(const btCollisionObject* obj, btBvhTriangleMeshShape* mesh) {
        // In the mesh's frame, as Bullet's own query goes about it.
        const btTransform& meshToWorld = obj->getWorldTransform();
        const btTransform worldToMesh = meshToWorld.inverse();
        const btVector3 fromLocal = worldToMesh * from.getOrigin();
        const btVector3 toLocal = worldToMesh * to.getOrigin();
        const btTransform rotation(worldToMesh.getBasis() * to.getBasis());
        const btScalar entry = cb->m_closestHitFraction;
        candidates.clear();
        MeshCollector collect(sphere, from, to, meshToWorld, mesh->getMargin());
        collect.candidates = &candidates;
        collect.fromLocal = fromLocal;  // the triangles come in this frame (scaled)
        collect.dirLocal = toLocal - fromLocal;
        // Bullet's cast stops once its distance is down to 1 mm, and that distance (from
        // GJK) is good to a micrometre or so: half a millimetre more is room to spare.
        collect.reach = sphere->getRadius() + mesh->getMargin() + btScalar(0.0015);
        collect.limit = entry;
        btVector3 boxMin, boxMax;
        sphere->getAabb(rotation, boxMin, boxMax);
        if (!memory || !memory->Convexcast(*mesh, collect, fromLocal, toLocal, boxMin, boxMax))
            mesh->performConvexcast(&collect, fromLocal, toLocal, boxMin, boxMax);
        if (candidates.empty()) return;

        TriangleProbe probe(sphere, from, to, meshToWorld, mesh->getMargin());
        probe.m_allowedPenetration = 0;
        auto cast = [&](Candidate& c) {
            probe.into = &c;
            probe.m_hitFraction = 1;
            probe.processTriangle(c.v, c.part, c.triangle);
        };
        auto report = [&](const Candidate& c) {
            if (c.fraction > cb->m_closestHitFraction) return;
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = c.part;
            info.m_triangleIndex = c.triangle;
            btCollisionWorld::LocalConvexResult r(obj, &info, c.normal, c.point, c.fraction);
            cb->addSingleResult(r, true);
        };
        if (!acceptor) {
            // Not knowing which hits the callback takes, every one in turn.
            for (Candidate& c : candidates) {
                if (c.soonest > cb->m_closestHitFraction) continue;
                cast(c);
                if (c.hit && c.fraction < entry) report(c);
            }
            return;
        }
        order.resize(candidates.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return candidates[a].soonest < candidates[b].soonest; });
        int best = -1;
        for (int i : order) {
            Candidate& c = candidates[size_t(i)];
            if (best >= 0 && c.soonest > candidates[size_t(best)].fraction) break;
            cast(c);
            if (!c.hit || !(c.fraction < entry) || !acceptor->Accepts(obj, c.triangle, c.normal)) continue;
            if (best < 0 || c.fraction < candidates[size_t(best)].fraction ||
                (c.fraction == candidates[size_t(best)].fraction && i > best))
                best = i;
        }
        if (best >= 0) report(candidates[size_t(best)]);
    }
};

}  // namespace

namespace {
// Every leaf of a broadphase tree whose box meets `box`, to `visit` (false stops the walk).
template <typename Visit>
bool WalkTree(const btDbvtNode* root, const btDbvtVolume& box, Visit&& visit) {
    if (!root) return true;
    thread_local std::vector<const btDbvtNode*> stack;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (node->isleaf()) {
            if (!visit(static_cast<btBroadphaseProxy*>(node->data))) return false;
        } else {
            stack.push_back(node->childs[1]);
            stack.push_back(node->childs[0]);
        }
    }
    return true;
}

btDbvtBroadphase* DbvtOf(btCollisionWorld& world) {
    btBroadphaseInterface* b = world.getBroadphase();
    return dynamic_cast<btDbvtBroadphase*>(b);
}
}  // namespace

void SweepNeighbourhood::Gather(btCollisionWorld& world, const btVector3& boxMin, const btVector3& boxMax) {
    fixed.clear();
    valid = false;
    btDbvtBroadphase* bp = DbvtOf(world);
    if (!bp) return;
    broadphase = bp;
    lo = boxMin;
    hi = boxMax;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    WalkTree(bp->m_sets[1].m_root, box, [&](btBroadphaseProxy* p) {
        fixed.push_back(p);
        return true;
    });
    valid = true;
}

namespace {
void Sweep(btCollisionWorld& world, btSphereShape& sphere, const btTransform& from, const btTransform& to,
           btCollisionWorld::ConvexResultCallback& cb, const SweepAcceptor* acceptor, SweepMemory* memory, bool exact,
           btScalar stop, const SweepNeighbourhood* near = nullptr) {
    // Kept between sweeps: no allocation per wheel and step.
    thread_local SweepCaller s;
    s.exact = exact;
    s.stop = stop;
    s.cb = &cb;
    s.acceptor = acceptor;
    s.memory = memory;
    s.sphere = &sphere;
    s.from = from;
    s.to = to;
    const btVector3 d = to.getOrigin() - from.getOrigin();
    const btVector3 dir = d.fuzzyZero() ? btVector3(0, 0, 0) : d.normalized();
    for (int i = 0; i < 3; ++i) {
        s.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        s.m_signs[i] = s.m_rayDirectionInverse[i] < 0;
    }
    s.m_lambda_max = dir.dot(d);
    // The sphere's box does not turn with it, and nothing turns during the sweep.
    const btScalar r = sphere.getMargin();
    if (near && near->valid) {
        btVector3 lo = from.getOrigin(), hi = from.getOrigin();
        lo.setMin(to.getOrigin());
        hi.setMax(to.getOrigin());
        lo -= btVector3(r, r, r);
        hi += btVector3(r, r, r);
        btDbvtBroadphase* bp = static_cast<btDbvtBroadphase*>(world.getBroadphase());
        if (bp == near->broadphase && lo.x() >= near->lo.x() && lo.y() >= near->lo.y() && lo.z() >= near->lo.z() &&
            hi.x() <= near->hi.x() && hi.y() <= near->hi.y() && hi.z() <= near->hi.z()) {
            for (btBroadphaseProxy* p : near->fixed)
                if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, lo, hi) && !s.process(p)) return;
            WalkTree(bp->m_sets[0].m_root, btDbvtVolume::FromMM(lo, hi), [&](btBroadphaseProxy* p) { return s.process(p); });
            return;
        }
    }
    world.getBroadphase()->rayTest(from.getOrigin(), to.getOrigin(), s, btVector3(-r, -r, -r), btVector3(r, r, r));
}

}  // namespace

void SweepSphere(btCollisionWorld& world, btSphereShape& sphere, const btTransform& from, const btTransform& to,
                 btCollisionWorld::ConvexResultCallback& cb, const SweepAcceptor* acceptor, SweepMemory* memory) {
    Sweep(world, sphere, from, to, cb, acceptor, memory, false, 0);
}

void SweepSphereExact(btCollisionWorld& world, btSphereShape& sphere, const btVector3& from, const btVector3& to,
                      btCollisionWorld::ConvexResultCallback& cb, const SweepAcceptor& acceptor, SweepMemory* memory,
                      btScalar stop, const SweepNeighbourhood* near) {
    const btTransform f(btQuaternion::getIdentity(), from), t(btQuaternion::getIdentity(), to);
    Sweep(world, sphere, f, t, cb, &acceptor, memory, true, stop, near);
}

}  // namespace vantor
