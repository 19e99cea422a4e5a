/*
 * Answers box sweeps against a Bullet triangle mesh from small cached pieces of it instead of
 * walking its tree each time. Convexcast looks for a patch that was built from this mesh and tree
 * under the current stamp and encloses the sweep's box; failing that, Build refills or claims one.
 * The patch's leaves are then narrowed down to the sweep and passed to the callback. Sweeps write
 * to the patches without a lock, so one memory serves one thread at a time, while the stamp is
 * shared by all memories.
 */
#include "engine/physics/SweepMemory.h"

#include <atomic>

namespace vantor {

namespace {
std::atomic<std::uint64_t> meshStamp{1};

bool Inside(const unsigned short* innerMin, const unsigned short* innerMax, const unsigned short* outerMin,
            const unsigned short* outerMax) {
    for (int i = 0; i < 3; ++i)
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i]) return false;
    return true;
}
}  // namespace

// Needed after a mesh's vertices or indices change in place: patches hold copied vertices, and the
// pointers they are matched by can stay the same. Nothing is freed here; patches with an older
// stamp just stop matching.
void SweepMemory::MeshesChanged() { meshStamp.fetch_add(1, std::memory_order_relaxed); }

SweepMemory::Patch& SweepMemory::Build(const btBvhTriangleMeshShape& mesh, const btOptimizedBvh& tree,
                                       const btVector3& lo, const btVector3& hi) {
    Patch* p = nullptr;
    // A patch of the same mesh is refilled even when outdated or too small, so a mesh never takes
    // up two of the four places.
    for (Patch& q : patches)
        if (q.mesh == &mesh) p = &q;
    // Reach ahead the way the sweeps have been going (a wheel rolling on), when they have:
    // past a mesh with nothing near (a wall beside the road) as well as along the road.
    const btVector3 centre = (lo + hi) * btScalar(0.5);
    btVector3 ahead(0, 0, 0);
    if (p && p->tree == &tree) {
        const btVector3 move = centre - p->lastCentre;
        if (move.length2() < kLongestMove * kLongestMove) ahead = move * kMovesAhead;
    }
    if (!p) {
        if (patches.size() < 4) p = &patches.emplace_back();
        else {
            // All four places are taken, so the least recently used goes: with last uses 7, 3, 9
            // and 5, the second.
            p = &patches[0];
            for (Patch& q : patches)
                if (q.lastUse < p->lastUse) p = &q;
        }
    }
    const QuantizedNodeArray& nodes = const_cast<btOptimizedBvh&>(tree).getQuantizedNodeArray();
    p->mesh = &mesh;
    p->tree = &tree;
    p->nodes = &nodes[0];
    p->stamp = meshStamp.load(std::memory_order_relaxed);
    p->leaves.clear();
    const btVector3 slack(kSlack, kSlack, kSlack);
    // Stretches the box rather than moving it: on one axis, 0 to 1 with 3 ahead gives 0 to 4, and
    // with -3 ahead gives -3 to 1. The sweep that asked for the patch thus stays covered.
    btVector3 reachLo = lo + ahead, reachHi = hi + ahead;
    reachLo.setMin(lo);
    reachHi.setMax(hi);
    tree.quantizeWithClamp(p->qmin, reachLo - slack, 0);
    tree.quantizeWithClamp(p->qmax, reachHi + slack, 1);

    // The leaves whose coarse boxes meet the patch's, in the order the stackless walk meets them.
    const btStridingMeshInterface* meshData = mesh.getMeshInterface();
    const btVector3& scaling = meshData->getScaling();
    // The root's escape index spans the whole tree; a root that is itself a leaf holds a triangle
    // there instead and has none.
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    int i = 0;
    while (i < end) {
        const btQuantizedBvhNode& n = nodes[i];
        const bool overlap = testQuantizedAabbAgainstQuantizedAabb(p->qmin, p->qmax, n.m_quantizedAabbMin, n.m_quantizedAabbMax);
        if (n.isLeafNode()) {
            if (overlap) {
                Leaf& leaf = p->leaves.emplace_back();
                for (int k = 0; k < 3; ++k) {
                    leaf.qmin[k] = n.m_quantizedAabbMin[k];
                    leaf.qmax[k] = n.m_quantizedAabbMax[k];
                }
                leaf.part = n.getPartId();
                leaf.triangle = n.getTriangleIndex();
                // The triangle as Bullet's node callback reads it: the vertices times the scaling.
                const unsigned char *vertexBase, *indexBase;
                int numVerts, vertexStride, indexStride, numFaces;
                PHY_ScalarType vertexType, indexType;
                meshData->getLockedReadOnlyVertexIndexBase(&vertexBase, numVerts, vertexType, vertexStride, &indexBase,
                                                           indexStride, numFaces, indexType, leaf.part);
                const unsigned char* face = indexBase + leaf.triangle * indexStride;
                for (int j = 2; j >= 0; --j) {
                    const int index = indexType == PHY_SHORT ? reinterpret_cast<const unsigned short*>(face)[j]
                                                             : reinterpret_cast<const int*>(face)[j];
                    if (vertexType == PHY_FLOAT) {
                        const float* v = reinterpret_cast<const float*>(vertexBase + index * vertexStride);
                        leaf.v[j] = btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
                    } else {
                        const double* v = reinterpret_cast<const double*>(vertexBase + index * vertexStride);
                        leaf.v[j] = btVector3(btScalar(v[0]) * scaling.getX(), btScalar(v[1]) * scaling.getY(),
                                              btScalar(v[2]) * scaling.getZ());
                    }
                }
                meshData->unLockReadOnlyVertexBase(leaf.part);
            }
            ++i;
        } else {
            i += overlap ? 1 : n.getEscapeIndex();
        }
    }
    return *p;
}

bool SweepMemory::Convexcast(const btBvhTriangleMeshShape& mesh, btTriangleCallback& callback, const btVector3& from,
                             const btVector3& to, const btVector3& boxMin, const btVector3& boxMax) {
    const btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    // Each refusal comes before the first callback, so a caller that falls back to the mesh's own
    // query gets no triangle twice.
    if (!tree || !const_cast<btOptimizedBvh*>(tree)->isQuantized()) return false;
    const QuantizedNodeArray& nodes = const_cast<btOptimizedBvh*>(tree)->getQuantizedNodeArray();
    if (nodes.size() == 0) return false;

    // The walk's own set-up: the ray's direction and length, and the cast's box in coarse units.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    lo += boxMin;
    hi += boxMax;
    unsigned short qmin[3], qmax[3];
    tree->quantizeWithClamp(qmin, lo, 0);
    tree->quantizeWithClamp(qmax, hi, 1);

    ++uses;
    const std::uint64_t stamp = meshStamp.load(std::memory_order_relaxed);
    Patch* patch = nullptr;
    for (Patch& p : patches)
        if (p.mesh == &mesh && p.tree == tree && p.nodes == &nodes[0] && p.stamp == stamp &&
            Inside(qmin, qmax, p.qmin, p.qmax))
            patch = &p;
    if (!patch) patch = &Build(mesh, *tree, lo, hi);
    patch->lastUse = uses;
    patch->lastCentre = (lo + hi) * btScalar(0.5);

    btVector3 direction = to - from;
    direction.normalize();
    // Has to come before the direction is inverted below: with a unit direction this is the
    // sweep's length, the far limit of the ray test.
    const btScalar lambdaMax = direction.dot(to - from);
    for (int i = 0; i < 3; ++i) direction[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
    const unsigned sign[3] = {direction[0] < btScalar(0), direction[1] < btScalar(0), direction[2] < btScalar(0)};

    btVector3 triangle[3];
    for (const Leaf& leaf : patch->leaves) {
        // A patch can reach well beyond this sweep, so its leaves are tested again against the
        // sweep's own box.
        if (!testQuantizedAabbAgainstQuantizedAabb(qmin, qmax, leaf.qmin, leaf.qmax)) continue;
        btVector3 bounds[2] = {tree->unQuantize(leaf.qmin), tree->unQuantize(leaf.qmax)};
        // Growing the leaf by the cast's box lets a single ray stand for the moving box: on one
        // axis, a leaf from 2 to 3 and a box from -0.5 to 0.5 give 1.5 to 3.5.
        bounds[0] -= boxMax;
        bounds[1] -= boxMin;
        btScalar param = 1;
        if (!btRayAabb2(from, direction, sign, bounds, param, btScalar(0), lambdaMax)) continue;
        // The callback gets a writable pointer, so it is handed a copy and the patch keeps its
        // vertices for later sweeps.
        triangle[0] = leaf.v[0];
        triangle[1] = leaf.v[1];
        triangle[2] = leaf.v[2];
        callback.processTriangle(triangle, leaf.part, leaf.triangle);
    }
    return true;
}

}  // namespace vantor
