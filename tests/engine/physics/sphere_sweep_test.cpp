// The sphere sweep the wheels and the fast-body check use: its exact triangle test against
// hand-placed triangles, and the whole sweep against Bullet's own over real tracks.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/builders/LevelRun.h"
#include "engine/physics/BulletInternal.h"
#include "engine/physics/SphereSweep.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"

namespace vantor {
namespace {

TEST(SphereSweep, MeetsTheFaceEdgesAndCornersFirstAndOnlyWhenMovingIn) {
    const btVector3 a(0, 0, 0), b(2, 0, 0), c(0, 0, 2);
    struct Case {
        const char* what;
        btVector3 from, dir;
        float radius;
        bool hit;
        float t;
        float before = 2;  // only touches sooner than this count
    };
    const Case cases[] = {
        {"straight down onto the face", {0.5f, 2, 0.5f}, {0, -4, 0}, 0.5f, true, 1.5f / 4},
        {"up onto the face from below", {0.5f, -2, 0.5f}, {0, 4, 0}, 0.5f, true, 1.5f / 4},
        {"falls short of the face", {0.5f, 2, 0.5f}, {0, -1, 0}, 0.5f, false, 0},
        {"beside the face, onto the long edge", {1.2f, 2, 1.2f}, {0, -4, 0}, 0.5f, true, -1},
        {"beside the face, clear of the long edge", {1.6f, 2, 1.6f}, {0, -4, 0}, 0.5f, false, 0},
        {"past the corner a", {-0.3f, 2, -0.4f}, {0, -4, 0}, 0.6f, true, (2 - std::sqrt(0.36f - 0.25f)) / 4},
        {"well clear of it", {5, 2, 5}, {0, -4, 0}, 0.5f, false, 0},
        {"sideways into the edge a-b", {1, 0.2f, -2}, {0, 0, 4}, 0.5f, true, (2 - std::sqrt(0.25f - 0.04f)) / 4},
        {"touching and moving in", {0.5f, 0.3f, 0.5f}, {0, -1, 0}, 0.5f, true, 0},
        {"touching and moving away", {0.5f, 0.3f, 0.5f}, {0, 1, 0}, 0.5f, false, 0},
        {"parallel above, never closer", {0.5f, 1, 0.5f}, {1, 0, 0}, 0.5f, false, 0},
        {"onto the face, sooner than asked", {0.5f, 2, 0.5f}, {0, -4, 0}, 0.5f, true, 1.5f / 4, 0.4f},
        {"onto the face, later than asked", {0.5f, 2, 0.5f}, {0, -4, 0}, 0.5f, false, 0, 0.37f},
        {"onto the long edge, later than asked", {1.2f, 2, 1.2f}, {0, -4, 0}, 0.5f, false, 0, 0.39f},
    };
    for (const Case& k : cases) {
        btScalar t = -1;
        const bool hit = SweepSphereTriangle(k.from, k.dir, k.radius, a, b, c, t, false, k.before);
        EXPECT_EQ(hit, k.hit) << k.what;
        if (!hit || !k.hit) continue;
        if (k.t >= 0) {
            EXPECT_NEAR(t, k.t, 1e-4f) << k.what;
        }
        // Met on the way: at the reported time the sphere just touches the triangle.
        const btVector3 at = k.from + k.dir * t;
        if (t > 0) {
            EXPECT_NEAR((at - ClosestOnTriangle(at, a, b, c)).length(), k.radius, 1e-4f) << k.what;
        }
    }
}

// Takes every hit but those on steep faces (as the wheels do), so that the sweep has hits to
// leave out.
struct SweepResult : btCollisionWorld::ClosestConvexResultCallback, SweepAcceptor {
    SweepResult(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    const btCollisionObject* skip = nullptr;
    btVector3 up{0, 1, 0};
    bool Accepts(const btCollisionObject*, int, const btVector3& n) const override { return n.dot(up) >= 0.3f; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (!Accepts(r.m_hitCollisionObject, 0, r.m_hitNormalLocal)) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        PhysObj* p = ObjInfo(o);
        return o != skip && p && !p->trigger && !p->empty;
    }
};

// Wheel-sized spheres swept onto a real track, straight down and leaning (onto kerbs, walls
// and the edges between triangles): the same hit as Bullet's own sweep, bit for bit, so
// that runs recorded with either replay the same. The exact sweep the wheels take finds the
// same hit to within Bullet's stopping distance, with the same normal, and never a hit
// Bullet's cast would not have: the sphere where it stops is clear of the road.
TEST(SphereSweep, FindsWhatBulletsSweepFindsOnRealTracks) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    for (int level : {1, 3, 5, 10, 14}) {
        const LevelData* data = tracks.Track(level);
        ASSERT_NE(data, nullptr);
        EngineConfig ec;
        Engine engine(ec);
        auto* physics = engine.AddSystem<PhysicsWorld>();
        std::string error;
        LevelRun run(engine, *data, "car_1", false, error);
        ASSERT_TRUE(run.Ok()) << error;
        physics->SyncTransforms();
        btCollisionWorld& world = *physics->Impl()->world;
        // A few broadphase passes file the objects standing still with the fixed ones, which
        // a neighbourhood gathers.
        for (int k = 0; k < 4; ++k) world.performDiscreteCollisionDetection();
        ASSERT_GT(static_cast<btDbvtBroadphase*>(world.getBroadphase())->m_sets[1].m_leaves, 0);
        const btCollisionObject* car = run.car->GetComponent<RigidBody>()->Impl()->body.get();
        const Vec3 start = run.car->GetTransform().Position();
        const Vec3 fwd = run.car->GetTransform().Forward(), side = run.car->GetTransform().Right();
        int hits = 0, cases = 0;
        SweepMemory memory;
        for (int i = 0; i < 600; ++i) {
            const Vec3 over = start + fwd * (0.37f * float(i)) + side * (float(i % 11) - 5.0f) * 0.8f;
            RaycastHit ground;
            if (!physics->Raycast(over + Vec3(0, 5, 0), Vector3::down, ground, 20.0f)) continue;
            const Vec3 lean = Math::Normalize(Vec3(0, -1, 0) + side * (float(i % 5) - 2.0f) * 0.4f);
            const Vec3 p = ground.point - lean * (0.2f + 0.05f * float(i % 7));
            const btTransform from(btQuaternion::getIdentity(), ToBt(p - lean * 0.35f));
            const btTransform to(btQuaternion::getIdentity(), ToBt(p + lean * 0.4f));
            btSphereShape sphere(0.3f + 0.02f * float(i % 4));
            SweepResult told(from.getOrigin(), to.getOrigin()), untold(from.getOrigin(), to.getOrigin()),
                theirs(from.getOrigin(), to.getOrigin());
            told.skip = untold.skip = theirs.skip = car;
            SweepSphere(world, sphere, from, to, told, &told, &memory);
            SweepSphere(world, sphere, from, to, untold);
            world.convexSweepTest(&sphere, from, to, theirs, 0.0f);
            SweepResult exact(from.getOrigin(), to.getOrigin());
            exact.skip = car;
            SweepSphereExact(world, sphere, from.getOrigin(), to.getOrigin(), exact, exact, &memory);
            ASSERT_EQ(exact.hasHit(), theirs.hasHit()) << "level " << level << " sweep " << i;
            // Looked up through a neighbourhood gathered round it: the very same hit.
            SweepNeighbourhood near;
            btVector3 lo = from.getOrigin(), hi = from.getOrigin();
            lo.setMin(to.getOrigin());
            hi.setMax(to.getOrigin());
            const btVector3 pad(1, 1, 1);
            near.Gather(world, lo - pad, hi + pad);
            SweepResult nearby(from.getOrigin(), to.getOrigin());
            nearby.skip = car;
            SweepSphereExact(world, sphere, from.getOrigin(), to.getOrigin(), nearby, nearby, &memory, 0.001f, &near);
            ASSERT_EQ(nearby.hasHit(), exact.hasHit()) << "level " << level << " sweep " << i;
            EXPECT_EQ(nearby.m_hitCollisionObject, exact.m_hitCollisionObject) << "level " << level << " sweep " << i;
            EXPECT_EQ(nearby.m_closestHitFraction, exact.m_closestHitFraction) << "level " << level << " sweep " << i;
            if (theirs.hasHit()) {
                // Bullet's cast stops somewhere within a millimetre of the road, this one a
                // millimetre short of it: never later, and not much sooner.
                const btScalar length = (to.getOrigin() - from.getOrigin()).length();
                const btScalar early = (theirs.m_closestHitFraction - exact.m_closestHitFraction) * length;
                EXPECT_GT(early, -0.0001f) << "level " << level << " sweep " << i;
                EXPECT_LT(early, 0.0025f) << "level " << level << " sweep " << i;
                // The point is where the stopped sphere is nearest the road (grown by its
                // margin; on other shapes, which Bullet's cast still takes, its surface), the
                // normal from there to the centre (a sphere that starts in the road is met
                // at once, nearer); Bullet's normal is close.
                const btVector3 centre = from.getOrigin().lerp(to.getOrigin(), exact.m_closestHitFraction);
                const btVector3 reach = centre - exact.m_hitPointWorld;
                if (exact.m_closestHitFraction > 0) {
                    EXPECT_NEAR(reach.length(), sphere.getRadius() + 0.0005f, 0.0006f) << "level " << level << " sweep " << i;
                }
                EXPECT_GT(reach.normalized().dot(exact.m_hitNormalWorld), 0.9999f) << "level " << level << " sweep " << i;
                EXPECT_GT(exact.m_hitNormalWorld.dot(theirs.m_hitNormalWorld), 0.95f) << "level " << level << " sweep " << i;
            }
            for (const SweepResult* ours : {&told, &untold}) {
                ASSERT_EQ(ours->hasHit(), theirs.hasHit()) << "level " << level << " sweep " << i;
                if (!theirs.hasHit()) continue;
                EXPECT_EQ(ours->m_hitCollisionObject, theirs.m_hitCollisionObject) << "level " << level << " sweep " << i;
                EXPECT_EQ(ours->m_closestHitFraction, theirs.m_closestHitFraction) << "level " << level << " sweep " << i;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(ours->m_hitNormalWorld[k], theirs.m_hitNormalWorld[k]) << "level " << level << " sweep " << i;
                    EXPECT_EQ(ours->m_hitPointWorld[k], theirs.m_hitPointWorld[k]) << "level " << level << " sweep " << i;
                }
            }
            ++cases;
            if (theirs.hasHit()) ++hits;
        }
        EXPECT_GT(hits, cases / 2) << "level " << level << ": the sweeps should mostly land on the track";
    }
}

// The triangles a box cast hands on, in order, as they come.
struct TriangleLog : btTriangleCallback {
    struct Entry {
        int part, triangle;
        btVector3 v[3];
    };
    std::vector<Entry> entries;
    void processTriangle(btVector3* t, int part, int triangle) override { entries.push_back({part, triangle, {t[0], t[1], t[2]}}); }
};

// A wheel's memory of the road, driven along a real track with the sweeps a wheel makes
// (straight on, weaving, stopping, reversing, jumping across): every sweep gets the very
// triangles, in the very order, that the walk of the mesh's tree gives.
TEST(SphereSweep, MemoryHandsOnWhatTheTreeWalkDoes) {
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    for (int level : {1, 5, 14}) {
        const LevelData* data = tracks.Track(level);
        ASSERT_NE(data, nullptr);
        EngineConfig ec;
        Engine engine(ec);
        auto* physics = engine.AddSystem<PhysicsWorld>();
        std::string error;
        LevelRun run(engine, *data, "car_1", false, error);
        ASSERT_TRUE(run.Ok()) << error;
        physics->SyncTransforms();
        btCollisionWorld& world = *physics->Impl()->world;
        std::vector<const btCollisionObject*> meshes;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i)
            if (world.getCollisionObjectArray()[i]->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
                meshes.push_back(world.getCollisionObjectArray()[i]);
        ASSERT_FALSE(meshes.empty());
        const Vec3 start = run.car->GetTransform().Position();
        const Vec3 fwd = run.car->GetTransform().Forward(), side = run.car->GetTransform().Right();
        SweepMemory memory;
        btSphereShape sphere(0.35f);
        size_t triangles = 0;
        float along = 0;
        for (int i = 0; i < 900; ++i) {
            // Mostly rolling on at a wheel's pace, now and then standing still, backing up or
            // leaping far ahead.
            along += i % 97 == 0 ? 30.0f : i % 41 < 3 ? 0.0f : i % 53 < 4 ? -0.3f : 0.1f + 0.9f * float(i % 7) / 6.0f;
            const Vec3 at = start + fwd * along + side * (3.0f * std::sin(0.05f * float(i)));
            RaycastHit ground;
            const Vec3 p = physics->Raycast(at + Vec3(0, 5, 0), Vector3::down, ground, 30.0f) ? ground.point : at;
            const btVector3 from = ToBt(p + Vec3(0, 0.7f, 0)), to = ToBt(p - Vec3(0, 0.3f + 0.1f * float(i % 3), 0));
            for (const btCollisionObject* obj : meshes) {
                auto* mesh = static_cast<const btBvhTriangleMeshShape*>(obj->getCollisionShape());
                const btTransform worldToMesh = obj->getWorldTransform().inverse();
                const btVector3 fromLocal = worldToMesh * from, toLocal = worldToMesh * to;
                btVector3 boxMin, boxMax;
                sphere.getAabb(btTransform(worldToMesh.getBasis()), boxMin, boxMax);
                TriangleLog ours, walked;
                ASSERT_TRUE(memory.Convexcast(*mesh, ours, fromLocal, toLocal, boxMin, boxMax));
                const_cast<btBvhTriangleMeshShape*>(mesh)->performConvexcast(&walked, fromLocal, toLocal, boxMin, boxMax);
                ASSERT_EQ(ours.entries.size(), walked.entries.size()) << "level " << level << " sweep " << i;
                for (size_t k = 0; k < ours.entries.size(); ++k) {
                    const auto &a = ours.entries[k], &b = walked.entries[k];
                    ASSERT_EQ(a.part, b.part) << "level " << level << " sweep " << i;
                    ASSERT_EQ(a.triangle, b.triangle) << "level " << level << " sweep " << i;
                    for (int v = 0; v < 3; ++v)
                        for (int c = 0; c < 3; ++c) ASSERT_EQ(a.v[v][c], b.v[v][c]) << "level " << level << " sweep " << i;
                }
                triangles += ours.entries.size();
            }
        }
        EXPECT_GT(triangles, 1000u) << "level " << level << ": the sweeps should mostly cross the track";
    }
}

}  // namespace
}  // namespace vantor
