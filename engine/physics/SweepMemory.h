#pragma once
// Internal to engine/physics: what a sweep made again and again in about the same place (a
// wheel's, step after step) keeps of the triangle meshes it crosses.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace vantor {

// A mesh's bounding tree is walked from the root for every sweep, and for a wheel that costs
// more than the few triangles it finds. The memory keeps the tree's leaves inside a box round
// the last sweep (the box in the tree's own coarse units, each leaf with its triangle, in the
// tree's order) and answers the next sweeps from that list while they stay inside the box:
// the same leaf tests the walk makes, on the same leaves in the same order, so the same
// triangles come out.
class SweepMemory {
public:
    struct Leaf {
        unsigned short qmin[3], qmax[3];
        int part = 0, triangle = 0;
        btVector3 v[3];
    };
    struct Patch {
        const btBvhTriangleMeshShape* mesh = nullptr;
        const btOptimizedBvh* tree = nullptr;
        const void* nodes = nullptr;  // the tree's node storage, which a rebuilt tree replaces
        std::uint64_t stamp = 0;
        unsigned short qmin[3] = {0, 0, 0}, qmax[3] = {0, 0, 0};
        unsigned lastUse = 0;
        btVector3 lastCentre{0, 0, 0};  // of the last sweep answered, in the mesh's frame
        std::vector<Leaf> leaves;
    };

    // The leaves of `mesh`'s tree a box cast from `from` to `to` (the box boxMin..boxMax
    // round the moving point, all in the mesh's frame) reaches, in the tree's order, to
    // `callback` as the walk in btBvhTriangleMeshShape::performConvexcast hands them on.
    // False (and nothing done) when the mesh's tree is not one this can answer for.
    bool Convexcast(const btBvhTriangleMeshShape& mesh, btTriangleCallback& callback, const btVector3& from,
                    const btVector3& to, const btVector3& boxMin, const btVector3& boxMax);

    // Any mesh made or rebuilt since makes every patch stale (a new tree may sit where an
    // old one was).
    static void MeshesChanged();

    // How far (in metres) a patch reaches beyond the sweep it was made for, all round, and how
    // many of the last sweep's moves ahead it reaches along the way the sweeps go.
    static constexpr btScalar kSlack = btScalar(0.15);
    static constexpr btScalar kMovesAhead = btScalar(4);
    static constexpr btScalar kLongestMove = btScalar(4);

private:
    Patch& Build(const btBvhTriangleMeshShape& mesh, const btOptimizedBvh& tree, const btVector3& lo,
                 const btVector3& hi);
    std::vector<Patch> patches;
    unsigned uses = 0;
};

}  // namespace vantor
