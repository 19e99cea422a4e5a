/*
 * Checks spline sampling, the sweep of mesh pieces along a spline and the mesh helpers, on shapes
 * simple enough to work out the expected numbers by hand. The fixture puts a spline on one object;
 * the sweep tests add a generator that reads this spline and lays copies of a quad along it.
 * Results are read from the generator's mesh after Rebuild(), so a change of settings needs
 * another rebuild before it is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/spline/MeshOps.h"
#include "engine/spline/SplineComputer.h"
#include "engine/spline/SplineMesh.h"
#include "engine/time/Engine.h"

using namespace vantor;

namespace {

// The points run along +z, so the length is (n - 1) * step: Straight(2, 30) covers z 0 to 30.
std::vector<SplinePoint> Straight(int n, float step) {
    std::vector<SplinePoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back({Vec3(0, 0, step * i), Vec3(0, 1, 0), 1.0f});
    return pts;
}

// A flat quad strip 2 wide along z 0..1: four vertices, two triangles.
std::shared_ptr<MeshData> Quad() {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-1, 0, 0}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}};
    m->normals.assign(4, Vec3(0, 1, 0));
    m->uv[0] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Both triangles are wound so that their cross product points to +y, in line with the normals
    // above.
    m->submeshes = {{0, 2, 1, 1, 2, 3}};
    return m;
}

class SplineFixture : public ::testing::Test {
protected:
    // The declaration order matters: obj is made by engine and spline is added to obj, and members
    // are initialized in this order.
    Engine engine;
    SceneObject* obj = engine.CreateObject("piece");
    SplineComputer* spline = obj->AddComponent<SplineComputer>();
};

// Logs its id and fills the second uv set and the colors, so a test can see both the running order
// and whether those channels are cleared afterwards. order is borrowed and has to be set before a
// rebuild, since it is used unchecked.
class RecordingModifier : public SplineMeshModifier {
public:
    std::vector<int>* order = nullptr;
    int id = 0;
    void ModifyMesh(SplineMesh& g) override {
        order->push_back(id);
        g.mesh.uv[1].assign(g.VertexCount(), Vec2(1, 1));
        g.mesh.colors.assign(g.VertexCount(), Color::Red());
    }
};

}  // namespace

TEST_F(SplineFixture, SamplesAreEvenlySpacedAlongTheCurve) {
    spline->SetPoints({{Vec3(0, 0, 0)}, {Vec3(0, 0, 10)}, {Vec3(10, 0, 20)}, {Vec3(20, 0, 20)}});
    spline->sampleSpacing = 0.5f;
    const auto& s = spline->Samples();
    ASSERT_GE(s.size(), 10u);
    // n samples leave n - 1 gaps. The tolerance below is needed because the straight distance
    // between two samples on a bend is a little shorter than the curve between them.
    float expected = spline->Length() / static_cast<float>(s.size() - 1);
    for (size_t i = 1; i < s.size(); ++i)
        EXPECT_NEAR(glm::distance(s[i].position, s[i - 1].position), expected, 0.02f) << i;
    EXPECT_NEAR(glm::distance(s.front().position, Vec3(0, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(s.back().position, Vec3(20, 0, 20)), 0.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(s.front().percent, 0.0);
    EXPECT_NEAR(s.back().percent, 1.0, 1e-9);
}

TEST_F(SplineFixture, CatmullRomPassesThroughControlPoints) {
    spline->SetPoints({{Vec3(0, 0, 0)}, {Vec3(5, 2, 10)}, {Vec3(0, 4, 20)}});
    // With steps of 0.05 the nearest sample lies about 0.025 at most from a point on the curve, so
    // the limit below holds only if the curve passes through the control point or very near it.
    spline->sampleSpacing = 0.05f;
    float best = 1e9f;
    for (const auto& s : spline->Samples()) best = std::min(best, glm::distance(s.position, Vec3(5, 2, 10)));
    EXPECT_LT(best, 0.05f);
}

TEST_F(SplineFixture, FrameFollowsTangentAndNormal) {
    // A banked straight: the normal leans 45 degrees to the right.
    Vec3 n = glm::normalize(Vec3(1, 1, 0));
    spline->SetPoints({{Vec3(0, 0, 0), n}, {Vec3(0, 0, 10), n}});
    SplineSample mid = spline->Evaluate(0.5);
    EXPECT_NEAR(glm::distance(mid.Forward(), Vec3(0, 0, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(mid.Up(), n), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(mid.position, Vec3(0, 0, 5)), 0.0f, 1e-4f);
}

TEST_F(SplineFixture, ClosedSplineJoinsLastPointToFirst) {
    spline->SetPoints({{Vec3(10, 0, 0)}, {Vec3(0, 0, 10)}, {Vec3(-10, 0, 0)}, {Vec3(0, 0, -10)}});
    float open = spline->Length();
    spline->closed = true;
    spline->SetPointCount(4);  // an edit, so the table is rebuilt
    float closedLen = spline->Length();
    // The points lie on a circle of radius 10, so the added side spans a chord of about 14.1,
    // which leaves room for the margin of 10.
    EXPECT_GT(closedLen, open + 10.0f);
    const auto& s = spline->Samples();
    // A closed table ends with a sample at the starting position rather than one step before it.
    EXPECT_NEAR(glm::distance(s.front().position, s.back().position), 0.0f, 1e-3f);
}

TEST_F(SplineFixture, WorldSpaceSettersGoThroughTheObjectPose) {
    obj->GetTransform().SetPosition(Vec3(100, 0, 0));
    obj->GetTransform().SetRotation(Math::Euler(0, 90, 0));
    spline->SetPoints(Straight(2, 10));
    spline->SetPointPosition(1, Vec3(100, 5, 0));
    spline->SetPointNormal(1, Vec3(1, 0, 0));
    EXPECT_NEAR(glm::distance(spline->GetPointPosition(1), Vec3(100, 5, 0)), 0.0f, 1e-4f);
    // The world point less the object's position is (0, 5, 0), and a yaw leaves the y axis alone.
    EXPECT_NEAR(glm::distance(spline->Points()[1].position, Vec3(0, 5, 0)), 0.0f, 1e-4f);
    // A 90 degree yaw turns local +z onto world +x.
    EXPECT_NEAR(glm::distance(spline->Points()[1].normal, Vec3(0, 0, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(spline->GetPointNormal(1), Vec3(1, 0, 0)), 0.0f, 1e-4f);
    auto world = spline->WorldSamples();
    // The first point is the local origin, so it lands on the object's own position.
    EXPECT_NEAR(glm::distance(world.front().position, Vec3(100, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(SplineFixture, DegenerateSplinesGiveShortTables) {
    // No points give an empty table, and a single point gives one sample and no length.
    EXPECT_EQ(spline->SampleCount(), 0);
    spline->SetPoints({{Vec3(1, 2, 3)}});
    ASSERT_EQ(spline->SampleCount(), 1);
    EXPECT_EQ(spline->Samples()[0].position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(spline->Length(), 0.0f);
}

TEST_F(SplineFixture, SweepWritesOneSampleCopyPerSegmentInOrder) {
    spline->SetPoints(Straight(2, 30));
    auto* gen = obj->AddComponent<SplineMesh>();
    gen->spline = spline;
    gen->channels.push_back({});
    // Three copies over 30 units make each 10 long, and four vertices each give the 12 expected
    // below.
    gen->channels[0].count = 3;
    gen->channels[0].meshes = {Quad()};
    gen->Rebuild();
    ASSERT_EQ(gen->VertexCount(), 12u);
    for (int s = 0; s < 3; ++s) {
        // Copy s starts at vertex 4 * s; its vertices 0 and 1 are the near edge, 2 and 3 the far
        // edge.
        EXPECT_NEAR(gen->mesh.positions[s * 4 + 0].z, 10.0f * s, 1e-3f);
        EXPECT_NEAR(gen->mesh.positions[s * 4 + 2].z, 10.0f * (s + 1), 1e-3f);
        // The quad is stretched along the spline only; its width stays as modelled.
        EXPECT_NEAR(gen->mesh.positions[s * 4 + 1].x, 1.0f, 1e-4f);
    }
    ASSERT_EQ(gen->mesh.submeshes.size(), 1u);
    // Two triangles of three indices in each of three copies.
    EXPECT_EQ(gen->mesh.submeshes[0].size(), 18u);
    EXPECT_EQ(gen->mesh.submeshes[0][6], 4u);  // second segment's first index is offset by 4
    // Extents are half sizes: z runs from 0 to 30.
    EXPECT_NEAR(gen->bounds.extents.z, 15.0f, 1e-3f);
    EXPECT_NEAR(gen->bounds.center.z, 15.0f, 1e-3f);
}

TEST_F(SplineFixture, ClipScaleOffsetAndLargeScaleTiling) {
    spline->SetPoints(Straight(2, 100));
    auto* gen = obj->AddComponent<SplineMesh>();
    gen->spline = spline;
    gen->channels.push_back({});
    // A reference into the vector, so no channel may be added while ch is in use.
    auto& ch = gen->channels[0];
    ch.count = 2;
    ch.meshes = {Quad()};
    ch.scale = Vec3(5, 1, 1);
    ch.offset = Vec3(2, 1, 0);
    ch.SetLargeScaleVTiling(4.0f);
    // On a length of 100 this keeps z 20 to 60, shared by two copies of 20 each.
    gen->SetClipRange(0.2, 0.6);
    gen->Rebuild();
    ASSERT_EQ(gen->VertexCount(), 8u);
    EXPECT_NEAR(gen->mesh.positions[0].z, 20.0f, 1e-3f);
    EXPECT_NEAR(gen->mesh.positions[7].z, 60.0f, 1e-3f);
    // Scale is applied before the offset: -1 * 5 + 2 is -3, while the other order would give 5.
    EXPECT_NEAR(gen->mesh.positions[0].x, -5.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(gen->mesh.positions[1].x, 5.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(gen->mesh.positions[0].y, 1.0f, 1e-4f);
    // Clip mode: v runs over the clipped range, times the tiling.
    EXPECT_NEAR(gen->mesh.uv[0][0].y, 0.0f, 1e-5f);
    // Vertex 2 ends the first of two copies, halfway through the clipped range, so v is 0.5 * 4.
    EXPECT_NEAR(gen->mesh.uv[0][2].y, 2.0f, 1e-4f);
    EXPECT_NEAR(gen->mesh.uv[0][7].y, 4.0f, 1e-4f);
    ch.uvMode = SplineUVMode::Segment;
    ch.SetLargeScaleVTiling(1.0f);
    gen->Rebuild();
    // In segment mode v starts again in each copy, so the second runs from 0 at vertex 4 to 1 at
    // vertex 6. Clip mode would give 0.5 at vertex 4.
    EXPECT_NEAR(gen->mesh.uv[0][6].y, 1.0f, 1e-5f);
    EXPECT_NEAR(gen->mesh.uv[0][4].y, 0.0f, 1e-5f);
}

TEST_F(SplineFixture, ModifiersRunInOrderThenChannelsAreClearedAndColliderRefreshed) {
    spline->SetPoints(Straight(2, 10));
    auto* gen = obj->AddComponent<SplineMesh>();
    gen->spline = spline;
    gen->channels.push_back({});
    gen->channels[0].meshes = {Quad()};
    std::vector<int> order;
    auto* a = obj->AddComponent<RecordingModifier>();
    auto* b = obj->AddComponent<RecordingModifier>();
    a->order = b->order = &order;
    a->id = 1;
    b->id = 2;
    // Listed against both creation order and id, so the result {2, 1} can come only from the order
    // of this list.
    gen->overriders = {b, a};
    size_t colliderVerts = 0;
    gen->colliderUpdate = [&](const MeshData& m) { colliderVerts = m.positions.size(); };
    gen->Rebuild();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // Both modifiers filled these channels, so finding them empty shows that the clearing is on by
    // default and comes after the modifiers.
    EXPECT_TRUE(gen->mesh.uv[1].empty());
    EXPECT_TRUE(gen->mesh.colors.empty());
    // One quad: a channel whose count is left alone makes a single copy here.
    EXPECT_EQ(colliderVerts, 4u);

    gen->clearColors = false;
    gen->clearUV2 = false;
    gen->Rebuild();
    ASSERT_EQ(gen->mesh.colors.size(), 4u);
    EXPECT_EQ(gen->mesh.colors[3], Color::Red());
    EXPECT_EQ(gen->mesh.uv[1].size(), 4u);

    // A destroyed modifier is skipped.
    engine.DestroyImmediate(a);
    order.clear();
    gen->Rebuild();
    // The destroyed modifier is still listed in overriders, yet the rebuild passes over it and
    // runs the other.
    EXPECT_EQ(order, (std::vector<int>{2}));
}

TEST_F(SplineFixture, SweepIntoAnotherObjectsSpace) {
    obj->GetTransform().SetPosition(Vec3(0, 10, 0));
    spline->SetPoints(Straight(2, 10));
    SceneObject* child = engine.CreateObject("child", &obj->GetTransform());
    child->GetTransform().SetLocalPosition(Vec3(0, 0, 5));
    auto* gen = child->AddComponent<SplineMesh>();
    gen->spline = spline;
    gen->channels.push_back({});
    gen->channels[0].meshes = {Quad()};
    gen->Rebuild();
    // The spline starts at world (0, 10, 0) and the child stands at (0, 10, 5), so in the child's
    // space the sweep starts at z -5 and y 0.
    EXPECT_NEAR(gen->mesh.positions[0].z, -5.0f, 1e-4f);
    EXPECT_NEAR(gen->mesh.positions[0].y, 0.0f, 1e-4f);
}

TEST(MeshOps, NormalsFollowWindingAndAppendOffsetsIndices) {
    MeshData m;
    m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    m.submeshes = {{0, 1, 2}};
    MeshOps::RecalculateNormals(m);
    // The edges +z and +x, taken in index order, have their cross product along +y.
    EXPECT_NEAR(m.normals[0].y, 1.0f, 1e-5f);
    MeshData dst;
    MeshOps::Append(dst, m, Math::TRS(Vec3(0, 2, 0), Math::Identity(), Vec3(1)), true);
    // Passing false gives the second copy a submesh of its own, with its indices moved up by the 3
    // vertices already there.
    MeshOps::Append(dst, m, Math::TRS(Vec3(0, 4, 0), Math::Identity(), Vec3(1)), false);
    ASSERT_EQ(dst.submeshes.size(), 2u);
    EXPECT_EQ(dst.submeshes[1], (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_FLOAT_EQ(dst.positions[3].y, 4.0f);
    EXPECT_EQ(MeshOps::TriangleCount(dst), 2u);
}
