/*
 * Checks how world and local poses are derived from each other through a parent that is moved,
 * turned and scaled. Most tests start from the fixture's parent and child, set one side of the
 * pose and read the other, with values that can be worked out by hand. The rest cover stale cached
 * poses, reparenting, hierarchy lookups and the turning helpers.
 */
#include <gtest/gtest.h>

#include "engine/time/Engine.h"

namespace vantor {
namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Compares by the angle between the two rotations, in degrees, not component by component.
void ExpectRot(const Quat& a, const Quat& b, float tolDeg = 1e-2f) { EXPECT_NEAR(Math::Angle(a, b), 0.0f, tolDeg); }

// The parent sits at (10, 0, 0) with a yaw of 90 and a scale of 2. That yaw takes local forward to
// world right and local right to world back, which explains most expected values below.
class TransformTest : public ::testing::Test {
protected:
    TransformTest() {
        parent = &engine.CreateObject("parent")->GetTransform();
        parent->SetPosition(Vec3(10, 0, 0));
        parent->SetRotation(Math::Euler(0, 90, 0));
        parent->SetLocalScale(Vec3(2.0f));
        child = &engine.CreateObject("child", parent)->GetTransform();
    }
    Engine engine;
    Transform* parent = nullptr;
    Transform* child = nullptr;
};

TEST_F(TransformTest, WorldFromLocal) {
    child->SetLocalPosition(Vec3(1, 0, 0));
    child->SetLocalRotation(Math::Euler(0, 90, 0));
    // Parent's yaw 90 turns the child's local right into world back; scale 2 doubles it.
    ExpectVec(child->Position(), Vec3(10, 0, -2));
    ExpectRot(child->Rotation(), Math::Euler(0, 180, 0));
    ExpectVec(child->LossyScale(), Vec3(2.0f));
    ExpectVec(child->Forward(), Vector3::back);
    // The point (0, 0, 1) is doubled to (0, 0, 2), turned to (2, 0, 0), then moved by 10 to give x
    // = 12.
    ExpectVec(parent->TransformPoint(Vec3(0, 0, 1)), Vec3(12, 0, 0));
    ExpectVec(parent->InverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 1));
    // Directions are only rotated and keep their length; vectors are scaled as well, hence the 2
    // on the next line.
    ExpectVec(parent->TransformDirection(Vector3::forward), Vector3::right);
    ExpectVec(parent->TransformVector(Vector3::forward), Vec3(2, 0, 0));
    ExpectVec(parent->InverseTransformVector(Vec3(2, 0, 0)), Vector3::forward);
    ExpectVec(parent->InverseTransformDirection(Vector3::right), Vector3::forward);
}

TEST_F(TransformTest, WorldSettersWriteTheLocalPose) {
    child->SetPosition(Vec3(10, 4, 6));
    // The world offset from the parent is (0, 4, 6). Undoing the yaw gives (-6, 4, 0), and halving
    // for the scale gives (-3, 2, 0).
    ExpectVec(child->LocalPosition(), Vec3(-3, 2, 0));
    child->SetRotation(Math::Euler(0, 90, 0));
    ExpectRot(child->LocalRotation(), Math::Identity());
    child->SetPositionAndRotation(Vec3(10, 0, 2), Math::Euler(0, 0, 0));
    ExpectVec(child->LocalPosition(), Vec3(-1, 0, 0));
    // The child has no world rotation, so its local one must cancel the parent's yaw of 90.
    ExpectRot(child->LocalRotation(), Math::Euler(0, -90, 0));
}

TEST_F(TransformTest, MovingTheParentMovesCachedChildren) {
    auto* grandchild = &engine.CreateObject("grandchild", child)->GetTransform();
    grandchild->SetLocalPosition(Vec3(0, 0, 1));
    Vec3 before = grandchild->Position();  // caches the whole chain
    uint64_t stamp = grandchild->ChangeStamp();
    child->SetLocalPosition(Vec3(0, 1, 0));
    (void)child->Position();  // cleans the child but not the grandchild
    // At this point the child's cache is fresh but the grandchild's is stale, so the change must
    // reach both through that mixed state.
    parent->SetPosition(Vec3(0, 0, 0));
    ExpectVec(before, Vec3(12, 0, 0));
    // The child's local y of 1 doubles to 2, and the grandchild's local z of 1 becomes 2 along
    // world x.
    ExpectVec(grandchild->Position(), Vec3(2, 2, 0));
    EXPECT_NE(grandchild->ChangeStamp(), stamp);
}

TEST_F(TransformTest, SetParentKeepingOrNotKeepingTheWorldPose) {
    auto* free = &engine.CreateObject("free")->GetTransform();
    free->SetPosition(Vec3(5, 5, 5));
    free->SetRotation(Math::Euler(0, 45, 0));
    free->SetParent(parent, true);
    ExpectVec(free->Position(), Vec3(5, 5, 5));
    ExpectRot(free->Rotation(), Math::Euler(0, 45, 0));
    ExpectVec(free->LossyScale(), Vec3(1.0f));
    // Keeping a world scale of 1 under a parent scaled by 2 needs a local scale of 0.5.
    ExpectVec(free->LocalScale(), Vec3(0.5f));
    free->SetParent(nullptr, true);
    ExpectVec(free->Position(), Vec3(5, 5, 5));
    ExpectVec(free->LocalScale(), Vec3(1.0f));

    free->SetParent(parent, false);  // local pose kept, world moves with the parent
    ExpectVec(free->LocalPosition(), Vec3(5, 5, 5));
    ExpectVec(free->Position(), parent->TransformPoint(Vec3(5, 5, 5)));
    EXPECT_EQ(free->Parent(), parent);
    EXPECT_EQ(parent->ChildCount(), 2);
}

TEST_F(TransformTest, HierarchyLookups) {
    auto* b = &engine.CreateObject("b", child)->GetTransform();
    auto* c = &engine.CreateObject("c", parent)->GetTransform();
    // Find follows a path that starts at a direct child, so "b" alone is missed; FindDeep searches
    // further down.
    EXPECT_EQ(parent->Find("child/b"), b);
    EXPECT_EQ(parent->Find("child/x"), nullptr);
    EXPECT_EQ(parent->Find("b"), nullptr);
    EXPECT_EQ(parent->FindDeep("b"), b);
    EXPECT_EQ(parent->GetChild(1), c);
    EXPECT_EQ(parent->GetChild(2), nullptr);
    EXPECT_EQ(parent->GetChild(-1), nullptr);
    c->SetAsFirstSibling();
    EXPECT_EQ(c->GetSiblingIndex(), 0);
    EXPECT_EQ(parent->GetChild(1), child);
    EXPECT_EQ(b->Root(), parent);
    EXPECT_TRUE(b->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(b));
    // No cycles: a transform cannot go under its own descendant.
    parent->SetParent(b);
    // The refused call leaves the hierarchy as it was.
    EXPECT_EQ(parent->Parent(), nullptr);
    child->SetParent(child);
    EXPECT_EQ(child->Parent(), parent);
}

TEST_F(TransformTest, RotateAroundAndLookAt) {
    auto* t = &engine.CreateObject("t")->GetTransform();
    t->SetPosition(Vec3(0, 0, 5));
    t->RotateAround(Vec3(0.0f), Vector3::up, 90);
    // A quarter turn about the origin carries (0, 0, 5) to (5, 0, 0) and turns the facing by the
    // same angle.
    ExpectVec(t->Position(), Vec3(5, 0, 0));
    ExpectVec(t->Forward(), Vector3::right);
    t->LookAt(Vec3(5, 0, 10));
    ExpectVec(t->Forward(), Vector3::forward);
    // The transform faces world forward here, so moving along local or world axes gives the same
    // result.
    t->Translate(Vec3(0, 0, 2));
    ExpectVec(t->Position(), Vec3(5, 0, 2));
    t->Rotate(Vec3(0, 90, 0));
    ExpectVec(t->Forward(), Vector3::right);
    t->SetUp(Vector3::right);
    ExpectVec(t->Up(), Vector3::right);
}

}  // namespace
}  // namespace vantor
