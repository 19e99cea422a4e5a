/*
 * Runs small scenes through the physics world and checks what trigger callbacks and spatial
 * queries report. Both suite names are aliases of one fixture, which supplies the engine, the
 * world and helpers that place shapes and advance time. The trigger tests hang a logging component
 * on an object, step the simulation, then read the recorded sequence back. The query tests mostly
 * place shapes at known coordinates and compare hits with distances worked out by hand, stepping
 * only where motion or a rebuilt shape matters. A step is 0.02 s, so speed times steps times 0.02
 * gives the travel behind most expected values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PhysicsTestScene.h"

namespace vantor::test {
namespace {

// Records each trigger callback as one letter, E, S or L, with the physics step it came in. Tag
// and name are held as strings, not as a pointer to the other collider, so an entry can still be
// read after that object is destroyed.
struct TriggerLog : Component {
    struct Entry {
        char kind;
        std::string otherTag;
        std::string otherName;
        uint64_t step;
    };
    std::vector<Entry> log;
    void Add(char k, Collider& other) {
        log.push_back({k, other.Owner().tag, other.Owner().name, GetEngine().GetTime().physicsStepCount});
    }
    void OnTriggerEnter(Collider& c) override { Add('E', c); }
    void OnTriggerStay(Collider& c) override { Add('S', c); }
    void OnTriggerLeave(Collider& c) override { Add('L', c); }
    int Count(char k) const {
        int n = 0;
        for (auto& e : log) n += e.kind == k;
        return n;
    }
};

using TriggerTest = PhysicsScene;

TEST_F(TriggerTest, BodyPassingThroughABoxTriggerEntersStaysAndLeavesInOrder) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    SceneObject* car = Sphere("Car", {-4, 0, 0}, 0.5f);
    car->tag = "Vehicle";
    auto* carLog = car->AddComponent<TriggerLog>();
    auto* rb = car->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({5, 0, 0});
    // The ball ends near x = 6, well clear of the zone's far face at x = 1, so the leave falls
    // inside the run.
    Step(100);  // 10 m of travel: right through

    ASSERT_FALSE(zoneLog->log.empty());
    EXPECT_EQ(zoneLog->Count('E'), 1);
    EXPECT_EQ(zoneLog->Count('L'), 1);
    EXPECT_EQ(zoneLog->log.front().kind, 'E');
    EXPECT_EQ(zoneLog->log.back().kind, 'L');
    // Checks just the entries between first and last. Writing i + 1 < size() avoids subtracting
    // from an unsigned size, which would wrap on an empty log.
    for (size_t i = 1; i + 1 < zoneLog->log.size(); ++i) EXPECT_EQ(zoneLog->log[i].kind, 'S');
    for (auto& e : zoneLog->log) EXPECT_EQ(e.otherTag, "Vehicle");
    // Overlap lasts while the ball's 3 m of reach (2 m box + 1 m ball) pass: 0.6 s, 30 steps.
    int stays = zoneLog->Count('S');
    // The first overlapping step is logged as the enter, which leaves 29 of the 30 as stays. The
    // margin of 2 covers where the edges of the overlap fall between steps.
    EXPECT_NEAR(stays, 29, 2);
    // A stay every step: no gaps.
    for (size_t i = 1; i < zoneLog->log.size(); ++i) EXPECT_EQ(zoneLog->log[i].step, zoneLog->log[i - 1].step + 1);
    // The other side hears the same story about the zone.
    EXPECT_EQ(carLog->Count('E'), 1);
    // Compared with the zone's own count, not with 29, so the two sides must agree exactly even
    // when the count is off by one.
    EXPECT_EQ(carLog->Count('S'), stays);
    EXPECT_EQ(carLog->Count('L'), 1);
    EXPECT_EQ(carLog->log.front().otherName, "Zone");
}

// The body sits on the parent and the collider on a child. An enter must reach both objects, once
// each, though only the child has a shape.
TEST_F(TriggerTest, ReportsReachTheBodyObjectOfAChildCollider) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->GetComponent<Collider>()->isTrigger = true;
    SceneObject* car = engine.CreateObject("Car");
    car->GetTransform().SetPosition({-4, 0, 0});
    auto* rb = car->AddComponent<RigidBody>();
    auto* carLog = car->AddComponent<TriggerLog>();
    SceneObject* part = engine.CreateObject("Part", &car->GetTransform());
    part->AddComponent<BoxCollider>();
    part->tag = "Vehicle";
    auto* partLog = part->AddComponent<TriggerLog>();
    rb->useGravity = false;
    rb->SetVelocity({5, 0, 0});
    // 40 steps at 5 m/s carry the car 4 m, from x = -4 to the middle of the zone: far enough for
    // an enter.
    Step(40);
    EXPECT_EQ(carLog->Count('E'), 1);
    EXPECT_EQ(partLog->Count('E'), 1);
}

TEST_F(TriggerTest, TriggerCarriedByABodySeesStaticColliders) {
    // A car's enter volume rides on its body and notices the walls it passes, never its own body.
    SceneObject* wall = Box("Wall", {0, 0, 5}, {4, 4, 1});
    wall->tag = "Track";
    SceneObject* car = Box("Car", {0, 0, 0}, {1, 1, 1}, true);
    auto* rb = car->GetComponent<RigidBody>();
    rb->useGravity = false;
    SceneObject* volume = engine.CreateObject("EnterVolume", &car->GetTransform());
    auto* vc = volume->AddComponent<SphereCollider>();
    vc->radius = 2.0f;
    vc->isTrigger = true;
    // The log goes on the object with the body, not on the volume, so these checks also rely on
    // reports travelling up from the child trigger.
    auto* carLog = car->AddComponent<TriggerLog>();
    // At rest the 2 m sphere ends 2.5 m short of the wall face at z = 4.5, so the car's own box is
    // the one thing it overlaps.
    Step(5);
    EXPECT_EQ(carLog->Count('E'), 0) << "its own body is not reported";
    rb->SetVelocity({0, 0, 2});
    Step(80);  // 3.2 m on: the volume reaches 5.2, past the wall face at 4.5
    ASSERT_GE(carLog->Count('E'), 1);
    EXPECT_EQ(carLog->log.front().otherTag, "Track");
    // A collider on a child resolves to the body of its parent.
    EXPECT_EQ(vc->AttachedRigidbody(), rb);
}

TEST_F(TriggerTest, DestroyedOrDeactivatedColliderInsideGivesALeave) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    SceneObject* a = Sphere("A", {0, 0, 0}, 0.5f);
    a->GetComponent<RigidBody>()->useGravity = false;
    SceneObject* b = Sphere("B", {1, 0, 0}, 0.5f);
    b->GetComponent<RigidBody>()->useGravity = false;
    // Both balls start inside the zone, which spans -2 to 2, so the enters come without anything
    // having to cross the boundary.
    Step(3);
    ASSERT_EQ(zoneLog->Count('E'), 2);

    engine.Destroy(a);
    Step(3);
    ASSERT_EQ(zoneLog->Count('L'), 1);
    EXPECT_EQ(zoneLog->log[zoneLog->log.size() - 1 - 2 * 1].otherName.size() > 0, true);
    // Searched by name because B is still inside and goes on adding stays, so A's leave need not
    // be the last entry.
    bool sawLeaveOfA = false;
    for (auto& e : zoneLog->log) sawLeaveOfA |= e.kind == 'L' && e.otherName == "A";
    EXPECT_TRUE(sawLeaveOfA);

    b->SetActive(false);
    // Read before any further step: deactivating delivers the leave within the SetActive call
    // itself.
    EXPECT_EQ(zoneLog->Count('L'), 2);
    size_t n = zoneLog->log.size();
    Step(3);
    EXPECT_EQ(zoneLog->log.size(), n);  // nothing more about either
    b->SetActive(true);
    Step(2);
    // Two enters from the start plus one new one: a collider switched back on inside the zone
    // counts as entering again.
    EXPECT_EQ(zoneLog->Count('E'), 3);
}

TEST_F(TriggerTest, CapsuleEntersAndLeavesTriggers) {
    Ground();
    SceneObject* zone = Box("Zone", {0, 1, 3}, {2, 2, 2});
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    SceneObject* walker = engine.CreateObject("Walker");
    walker->tag = "Player";
    auto* cap = walker->AddComponent<CharacterCapsule>();
    // One move per step, so the trigger sees each position. 100 moves of 0.08 m take the capsule
    // from z = 0 to 8, across a zone from z = 2 to 4, while the small downward part presses it to
    // the ground.
    for (int i = 0; i < 100; ++i) {
        cap->Move({0, -0.01f, 0.08f});
        Step();
    }
    EXPECT_EQ(zoneLog->Count('E'), 1);
    EXPECT_EQ(zoneLog->Count('L'), 1);
    // A loose lower bound: the 2 m depth of the zone alone takes 25 moves to cross.
    EXPECT_GT(zoneLog->Count('S'), 5);
    EXPECT_EQ(zoneLog->log.front().otherTag, "Player");
}

using QueryTest = PhysicsScene;

// Three boxes stand in line along +z with front faces at 2.5 (trigger), 4.5 and 9.5. Each query
// filters some out, and the nearest one left must be the hit.
TEST_F(QueryTest, RaycastHonoursLayerMasksAndTriggers) {
    // The layers get their names first because the masks below look them up by name.
    Layers::SetName(8, "Track");
    Layers::SetName(9, "Water");
    SceneObject* near = Box("Near", {0, 0, 5}, {2, 2, 1});
    near->SetLayer(9);
    SceneObject* trig = Box("Trig", {0, 0, 3}, {2, 2, 1});
    trig->GetComponent<Collider>()->isTrigger = true;
    SceneObject* far = Box("Far", {0, 0, 10}, {2, 2, 1});
    far->SetLayer(8);

    RaycastHit hit;
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit, 100.0f, Layers::All, TriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, trig->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit, 100.0f, Layers::All, TriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near->GetComponent<Collider>());
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);

    // The next call passes no trigger argument, so this world setting decides, and the trigger at
    // 2.5 is skipped. It stays off for the rest of the test.
    world->queriesHitTriggers = false;
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit, 100.0f));
    EXPECT_EQ(hit.collider, near->GetComponent<Collider>());

    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit, 100.0f, Layers::Mask({"Track"})));
    EXPECT_EQ(hit.collider, far->GetComponent<Collider>());
    // The range of 9 ends half a metre before the masked box's face at 9.5, and nearer boxes on
    // other layers must not count.
    EXPECT_FALSE(world->Raycast(Vec3(0), Vector3::forward, hit, 9.0f, Layers::Mask({"Track"})));
    EXPECT_FALSE(world->Raycast(Vec3(0), Vector3::back, hit, 100.0f));

    // An explicit Collide overrides the world setting switched off above, so the trigger is back
    // among the hits.
    auto all = world->RaycastAll(Ray(Vec3(0), Vector3::forward), 100.0f, Layers::All, TriggerInteraction::Collide);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, trig->GetComponent<Collider>());
    // With the trigger first and the far box last, the results must run from near to far.
    EXPECT_EQ(all[2].collider, far->GetComponent<Collider>());

    // Against one collider alone, whatever lies in front of it.
    ASSERT_TRUE(far->GetComponent<Collider>()->Raycast(Ray(Vec3(0), Vector3::forward), 100.0f, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // The range limit holds for a single collider too: 9 falls short of 9.5.
    EXPECT_FALSE(far->GetComponent<Collider>()->Raycast(Ray(Vec3(0), Vector3::forward), 9.0f, hit));
}

TEST_F(QueryTest, SphereCastStopsARadiusShortOfTheWall) {
    Box("Wall", {0, 0, 10}, {4, 4, 1});
    Box("Post", {1.2f, 0, 5}, {0.2f, 4, 0.2f});  // missed by a ray along z, not by a fat sphere
    RaycastHit hit;
    // The post's inner side is at x = 1.2 - 0.1 = 1.1, so a sphere of radius 0.5 slides past it
    // and one of 1.2 catches it.
    ASSERT_TRUE(world->SphereCast(Ray(Vec3(0), Vector3::forward), 0.5f, hit));
    EXPECT_EQ(hit.collider->Owner().name, "Wall");
    // The distance is how far the sphere's centre travels, not where the surfaces touch: the face
    // at 9.5 less the radius gives 9.
    EXPECT_NEAR(hit.distance, 9.5f - 0.5f, 0.01f);
    ASSERT_TRUE(world->SphereCast(Ray(Vec3(0), Vector3::forward), 1.2f, hit));
    EXPECT_EQ(hit.collider->Owner().name, "Post");
    EXPECT_FALSE(world->SphereCast(Ray(Vec3(0), Vector3::back), 0.5f, hit));
}

TEST_F(QueryTest, ClosestPointOnAColliderAlone) {
    auto* box = Box("Box", {0, 0, 0}, {2, 2, 2})->GetComponent<Collider>();
    auto* ball = Sphere("Ball", {10, 0, 0}, 1.0f, false)->GetComponent<Collider>();
    // The box spans -1 to 1. Only x lies outside that, so x is pulled in to 1 and y keeps its 0.5.
    Vec3 p = box->ClosestPoint({5, 0.5f, 0});
    EXPECT_NEAR(p.x, 1.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.5f, 0.01f);
    // Straight above the centre of a ball of radius 1, so the nearest point is its top at (10, 1,
    // 0).
    p = ball->ClosestPoint({10, 4, 0});
    EXPECT_NEAR(p.y, 1.0f, 0.01f);
    EXPECT_NEAR(p.x, 10.0f, 0.01f);
    EXPECT_EQ(box->ClosestPoint({0.2f, 0.1f, 0}), Vec3(0.2f, 0.1f, 0));  // inside: the point itself
}

TEST_F(QueryTest, ScaleReachesTheShapes) {
    SceneObject* parent = engine.CreateObject("Parent");
    parent->GetTransform().SetLocalScale({2, 2, 2});
    SceneObject* child = engine.CreateObject("Child", &parent->GetTransform());
    child->GetTransform().SetLocalPosition({0, 0, 5});  // 10 m out in the world
    auto* box = child->AddComponent<BoxCollider>();
    // The offset is in local units and is scaled as well: -0.25 times 2 moves the centre from 10
    // to 9.5.
    box->center = {0, 0, -0.25f};
    Bounds b = box->GetBounds();
    EXPECT_NEAR(b.center.z, 9.5f, 1e-3f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit));
    // The centre at 9.5 less the scaled half size of 1 puts the front face at 8.5. No step has run
    // yet, so the query itself must pick up the scale.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    parent->GetTransform().SetLocalScale({1, 1, 1});
    // With the parent back at scale 1 the face is at 5 - 0.25 - 0.5 = 4.25. The step comes between
    // the change and the query.
    Step();
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 4.25f, 1e-3f);
}

TEST_F(QueryTest, RaycastSeesMovedObjectsAndBodies) {
    SceneObject* wall = Box("Wall", {0, 0, 5}, {2, 2, 1});
    RaycastHit hit;
    // Cast once with the wall at its first place, so the next cast has to notice the move. No step
    // runs anywhere in this test.
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit));
    wall->GetTransform().SetPosition({0, 0, 8});
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    SceneObject* body = Box("Body", {0, 0, 3}, {1, 1, 1}, true);
    // The body's front face at 2.5 lies before the wall's at 7.5, so the new body must be the
    // nearest hit.
    ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit));
    EXPECT_EQ(hit.rigidBody, body->GetComponent<RigidBody>());
}

// Static colliders left alone keep their broadphase boxes from step to step; one the game
// moves, resizes or switches off and on after standing a while must still be met where it is
// now, by queries and by bodies.
TEST_F(QueryTest, AStaticColliderThatStoodAWhileIsMetWhereItIsAfterAChange) {
    // One way of changing a wall that has already stood still, with the front face it should have
    // afterwards.
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> change;
        float wallFace;  // where a ball rolling along +z from the origin stops against the wall
    };
    // The wall starts at z = 6 and is 1 thick. Moved to 12 its face is at 12 - 0.5 = 11.5, at
    // thickness 5 it is at 6 - 2.5 = 3.5, and switching off and on leaves it at 5.5.
    const Case cases[] = {
        {"moved further", [](SceneObject& w) { w.GetTransform().SetPosition({0, 0, 12}); }, 11.5f},
        {"made thicker", [](SceneObject& w) { w.GetComponent<BoxCollider>()->size = {4, 4, 5}; }, 3.5f},
        {"switched off and on", [](SceneObject& w) { w.SetActive(false); w.SetActive(true); }, 5.5f},
    };
    for (const Case& k : cases) {
        SceneObject* wall = Box(std::string("Wall ") + k.what, {0, 0, 6}, {4, 4, 1});
        Step(60);  // long enough for the broadphase to file it with the fixed objects
        k.change(*wall);
        Step();
        RaycastHit hit;
        ASSERT_TRUE(world->Raycast(Vec3(0), Vector3::forward, hit)) << k.what;
        EXPECT_NEAR(hit.distance, k.wallFace, 1e-3f) << k.what;
        SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f);
        ball->GetComponent<RigidBody>()->useGravity = false;
        ball->GetComponent<RigidBody>()->SetVelocity({0, 0, 10});
        // The peak is kept instead of the final position, so a ball that bounces back still shows
        // how far it got. Unhindered, 150 steps at 10 m/s would take it 30 m, past every wall
        // here.
        float furthest = 0.0f;
        for (int i = 0; i < 150; ++i) {
            Step();
            furthest = std::max(furthest, ball->GetTransform().Position().z);
        }
        EXPECT_NEAR(furthest, k.wallFace - 0.5f, 0.25f) << k.what;  // a step of 0.2 m may sink in
        // The next case builds its wall on the same spot, so both objects must be gone before it
        // starts.
        engine.Destroy(ball);
        engine.Destroy(wall);
        Step();
    }
}

TEST_F(QueryTest, MeshColliderIsHitOnItsTriangles) {
    auto mesh = std::make_shared<MeshData>();
    // A flat 10 m square split into two triangles along the diagonal from corner 0 to corner 2.
    // Both are wound so that the cross product of their edges points to +y, the side the ray and
    // the ball come from.
    mesh->positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh->submeshes = {{0, 2, 1, 0, 3, 2}};
    SceneObject* o = engine.CreateObject("Floor");
    o->GetTransform().SetPosition({0, -1, 0});
    auto* mc = o->AddComponent<MeshCollider>();
    mc->SetMesh(mesh);
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast(Vec3(1, 5, 1), Vector3::down, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.y, -1.0f, 1e-4f);
    // The ray comes down at x = 1, z = 1, right on the diagonal the triangles share, so either
    // index is a valid answer.
    EXPECT_GE(hit.triangleIndex, 0);
    Bounds b = mc->GetBounds();
    EXPECT_NEAR(b.extents.x, 5.0f, 0.05f);
    // A ball falls onto it and rests.
    SceneObject* ball = Sphere("Ball", {1, 2, 1}, 0.5f);
    Step(100);
    // The floor is at y = -1 and the radius is 0.5, so the centre rests at -0.5.
    EXPECT_NEAR(ball->GetTransform().Position().y, -0.5f, 0.03f);
}

TEST_F(QueryTest, ConvexMeshBodyFallsAndRests) {
    Ground();
    auto cube = std::make_shared<MeshData>();
    // The low three bits of i choose the sign of x, y and z, which gives the eight corners of a
    // unit cube. For example i = 5 has bits 0 and 2 set: (0.5, -0.5, 0.5). The mesh gets no
    // triangles, so the corners alone must define the hull.
    for (int i = 0; i < 8; ++i)
        cube->positions.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    SceneObject* o = engine.CreateObject("Rock");
    o->GetTransform().SetPosition({0, 3, 0});
    auto* mc = o->AddComponent<MeshCollider>();
    mc->convex = true;
    mc->SetMesh(cube);
    o->AddComponent<RigidBody>();
    // The same mesh left non-convex on a body rides as its hull, even onto a mesh floor.
    auto floor = std::make_shared<MeshData>();
    floor->positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    floor->submeshes = {{0, 2, 1, 0, 3, 2}};
    SceneObject* f = engine.CreateObject("MeshFloor");
    f->GetTransform().SetPosition({20, 1, 0});
    f->AddComponent<MeshCollider>()->SetMesh(floor);
    SceneObject* o2 = engine.CreateObject("Rock2");
    o2->GetTransform().SetPosition({20, 3, 0});
    o2->AddComponent<MeshCollider>()->SetMesh(cube);
    o2->AddComponent<RigidBody>();
    Step(100);
    EXPECT_NEAR(o->GetTransform().Position().y, 0.5f, 0.03f);
    // The mesh floor lies at y = 1, so half a cube above it is 1.5. The first rock rests on the
    // ground at 0.5.
    EXPECT_NEAR(o2->GetTransform().Position().y, 1.5f, 0.03f);
}

// Turns a chosen collider off from inside an enter callback, while the world is still handing out
// trigger reports, and counts the leaves that follow.
struct SwitchOffOnEnter : Component {
    Collider* victim = nullptr;
    int leaves = 0;
    void OnTriggerEnter(Collider&) override {
        if (victim) victim->SetEnabled(false);
        // Cleared after the first enter, so a later one does not switch anything off again.
        victim = nullptr;
    }
    void OnTriggerLeave(Collider&) override { ++leaves; }
};

TEST_F(TriggerTest, SwitchingAColliderOffInsideACallbackLeavesCleanly) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* sw = zone->AddComponent<SwitchOffOnEnter>();
    SceneObject* a = Sphere("A", {0, 0, 0}, 0.5f);
    a->GetComponent<RigidBody>()->useGravity = false;
    SceneObject* b = Sphere("B", {1, 0, 0}, 0.5f);
    b->GetComponent<RigidBody>()->useGravity = false;
    sw->victim = b->GetComponent<Collider>();
    auto* log = zone->AddComponent<TriggerLog>();
    Step(5);
    // B went off during the first enter report: whatever it got, it ends with a leave and
    // no stays after it.
    int bEnters = 0, bLeaves = 0, bStays = 0;
    for (auto& e : log->log)
        if (e.otherName == "B") {
            bEnters += e.kind == 'E';
            bLeaves += e.kind == 'L';
            bStays += e.kind == 'S';
        }
    // B may be switched off before or after its own enter is delivered. Comparing the two counts
    // accepts none of each or one of each, but not an enter left without its leave.
    EXPECT_EQ(bEnters, bLeaves);
    EXPECT_EQ(bStays, 0);
    // A stays in the zone throughout, so the leaves counted there can only be B's.
    EXPECT_EQ(sw->leaves, bLeaves);
}

TEST_F(QueryTest, SphereOverlapAndCheck) {
    SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1});
    SceneObject* b = Sphere("B", {2, 0, 0}, 0.5f, false);
    b->SetLayer(5);
    SceneObject* t = Box("T", {-2, 0, 0}, {1, 1, 1});
    t->GetComponent<Collider>()->isTrigger = true;
    // The ball and the trigger are centred 2 m away, but their near sides are at 1.5 m, so a
    // radius of 2 touches both as well as the box in the middle.
    auto hits = world->OverlapSphere({0, 0, 0}, 2.0f, Layers::All, TriggerInteraction::Collide);
    EXPECT_EQ(hits.size(), 3u);
    hits = world->OverlapSphere({0, 0, 0}, 2.0f, Layers::All, TriggerInteraction::Ignore);
    EXPECT_EQ(hits.size(), 2u);
    hits = world->OverlapSphere({0, 0, 0}, 2.0f, 1u << 5);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], b->GetComponent<Collider>());
    // The sphere reaches down to x = 0.4, just inside the box's side at 0.5.
    EXPECT_TRUE(world->CheckSphere({0.9f, 0, 0}, 0.5f));
    EXPECT_FALSE(world->CheckSphere({0, 5, 0}, 0.5f));
    // The sphere ends at x = 1.4, a tenth short of the ball at 1.5, which is the one shape on
    // layer 5.
    EXPECT_FALSE(world->CheckSphere({1.0f, 0, 0}, 0.4f, 1u << 5));
    // A resized collider is seen at once by its own queries and by the world after a step.
    auto* box = a->GetComponent<BoxCollider>();
    box->size = {6, 1, 1};
    EXPECT_NEAR(box->GetBounds().extents.x, 3.0f, 1e-3f);
    Step();
    // Only the widened box can be met here: its top at y = 0.5 lies 2.5 below the centre, within
    // 2.6, while the old box's nearest edge would be about 3.5 away.
    EXPECT_TRUE(world->CheckSphere({2.9f, 3, 0}, 2.6f, 1u << 0, TriggerInteraction::Ignore));
}

TEST_F(QueryTest, IgnoredPairsPassThroughAndRestoreCollides) {
    SceneObject* floor = Ground();
    SceneObject* box = Box("Box", {0, 2, 0}, {1, 1, 1}, true);
    auto* bc = box->GetComponent<Collider>();
    auto* fc = floor->GetComponent<Collider>();
    world->IgnoreCollision(bc, fc);
    // Set with the box first and read with the floor first: the pair has no order.
    EXPECT_TRUE(world->GetIgnoreCollision(fc, bc));
    Step(50);
    EXPECT_LT(box->GetTransform().Position().y, -1.0f);  // fell through

    world->IgnoreCollision(bc, fc, false);
    EXPECT_FALSE(world->GetIgnoreCollision(bc, fc));
    // The box is far below the floor and still falling, so both place and speed are reset before
    // it can land again.
    box->GetTransform().SetPosition({0, 2, 0});
    box->GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
    Step(100);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(QueryTest, LayerMatrixSeparatesLayers) {
    SceneObject* floor = Ground();
    floor->SetLayer(3);
    SceneObject* ghost = Box("Ghost", {0, 2, 0}, {1, 1, 1}, true);
    ghost->SetLayer(4);
    SceneObject* solid = Box("Solid", {5, 2, 0}, {1, 1, 1}, true);
    // Only the pair of layers 3 and 4 is switched off. The solid box keeps its own layer and must
    // still land on the same floor.
    world->IgnoreLayerCollision(3, 4);
    EXPECT_TRUE(world->GetIgnoreLayerCollision(4, 3));
    Step(60);
    EXPECT_LT(ghost->GetTransform().Position().y, -1.0f);
    EXPECT_NEAR(solid->GetTransform().Position().y, 0.5f, 0.02f);
    // Restores the pair, then drops the ghost again from the same height to show that it now
    // lands.
    world->IgnoreLayerCollision(3, 4, false);
    ghost->GetTransform().SetPosition({0, 2, 0});
    ghost->GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
    Step(60);
    EXPECT_NEAR(ghost->GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(QueryTest, MaterialsKeepTheirIdentityAndSetFriction) {
    auto ice = PhysicsMaterial::Create("Ice", 0.0f);
    auto rubber = PhysicsMaterial::Create("Rubber", 1.0f);
    SceneObject* floor = Ground();
    floor->GetComponent<Collider>()->material = ice;
    SceneObject* a = Box("A", {0, 0.5f, 0}, {1, 1, 1}, true);
    a->GetComponent<Collider>()->material = ice;
    SceneObject* b = Box("B", {0, 0.5f, 5}, {1, 1, 1}, true);
    b->GetComponent<Collider>()->material = rubber;
    // A few steps let the boxes settle into contact before they are pushed.
    Step(5);
    a->GetComponent<RigidBody>()->SetVelocity({3, 0, 0});
    b->GetComponent<RigidBody>()->SetVelocity({3, 0, 0});
    Step(50);
    EXPECT_GT(a->GetComponent<RigidBody>()->Velocity().x, 2.9f);
    // The floor is frictionless ice, yet the rubber box must lose over 1 m/s in one second, so a
    // zero on one side may not cancel the other side's friction.
    EXPECT_LT(b->GetComponent<RigidBody>()->Velocity().x, 2.0f);
    // The collider hands back the very material it was given, not a copy, and the box given none
    // reports the world's default.
    EXPECT_EQ(floor->GetComponent<Collider>()->SharedMaterial(), ice);
    EXPECT_NE(ice->InstanceId(), rubber->InstanceId());
    EXPECT_EQ(Box("C", {9, 9, 9}, {1, 1, 1})->GetComponent<Collider>()->SharedMaterial(), world->DefaultMaterial());
}

// A solid box switched to a trigger after the world has built it: nothing moves, yet the
// next step must rebuild it as a trigger.
TEST_F(TriggerTest, SwitchingAStillColliderToATriggerTakesEffect) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    Step(2);  // built solid
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<TriggerLog>();
    SceneObject* ball = Sphere("Ball", {-4, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity({5, 0, 0});
    // 100 steps at 5 m/s take a free ball from x = -4 to about 6. A zone that was still solid
    // would hold its centre at about -1.5.
    Step(100);
    EXPECT_EQ(zoneLog->Count('E'), 1);
    EXPECT_EQ(zoneLog->Count('L'), 1);
    EXPECT_GT(ball->GetTransform().Position().x, 4.0f);  // went through, not stopped
}

}  // namespace
}  // namespace vantor::test
