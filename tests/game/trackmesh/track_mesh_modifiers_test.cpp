/*
 * Runs the track mesh modifiers over small swept meshes and checks the resulting vertices, UVs and
 * colours by index. The sweep tests share one path: Sweep lays out a spline and one channel of
 * repeated samples, the test puts a modifier in the generator's overriders, and Rebuild produces
 * the mesh the modifier has edited. Setup must come before Rebuild, because Sweep itself builds
 * nothing. The remaining tests call band tables, helix placement and ring generators directly.
 * Expected indices depend on the vertex order of the sample, so reordering a sample breaks them
 * even if its shape stays the same.
 */
#include <gtest/gtest.h>

#include "content/builders/TrackSampleMeshes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/MeshOps.h"
#include "engine/time/Engine.h"
#include "game/trackmesh/MeshGen.h"
#include "game/trackmesh/TrackAsphaltWallMeshModifier.h"
#include "game/trackmesh/TrackMetalRainbowMeshModifier.h"
#include "game/trackmesh/TrackSplineComputerSpiral.h"
#include "game/trackmesh/TrackTubeRingMeshModifier.h"

using namespace vantor;

namespace {

// Members initialise in declaration order, so the engine must stay first: the node comes from it,
// and both components come from the node.
class PieceFixture : public ::testing::Test {
protected:
    Engine engine;
    SceneObject* node = engine.CreateObject("piece");
    SplineComputer* spline = node->AddComponent<SplineComputer>();
    SplineMesh* gen = node->AddComponent<SplineMesh>();

    // Replaces the points and the whole channel list, so one channel with one sample remains. The
    // three points bend in x and y while z runs from 0 to length. The caller still has to set
    // overriders and call Rebuild.
    void Sweep(std::shared_ptr<const MeshData> sample, int count, float length = 40.0f) {
        spline->SetPoints({{Vec3(0, 0, 0)}, {Vec3(3, 1, length * 0.5f)}, {Vec3(0, 2, length)}});
        gen->spline = spline;
        gen->channels.assign(1, {});
        gen->channels[0].meshes = {std::move(sample)};
        gen->channels[0].count = count;
    }
};

// One flat quad, two units wide and one long, with v following z: vertices 0 and 1 form the near
// edge, 2 and 3 the far edge. Four vertices per copy make indices easy to predict: vertex k of
// copy s is s * 4 + k.
std::shared_ptr<MeshData> QuadSample() {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-1, 0, 0}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}};
    m->uv[0] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m->submeshes = {{0, 2, 1, 1, 2, 3}};
    return m;
}

}  // namespace

// Two copies of a 36-vertex wall give 72 vertices, so vertex i of the second copy is 36 + i.
// Dropping a bottom sets its y to the height and lines its x and z up with the top vertex above
// it, which keeps the side vertical even where the sweep is tilted.
TEST_F(PieceFixture, WallDropsBottomsAndCapsBothEnds) {
    Sweep(TrackSampleMeshes::Wall(), 2);
    auto* wall = node->AddComponent<TrackAsphaltWallMeshModifier>();
    wall->height = -20.0f;
    SceneObject* first = engine.CreateObject("fill_first", &node->GetTransform());
    SceneObject* last = engine.CreateObject("fill_last", &node->GetTransform());
    // One cap node gets only a renderer and the other only a collider, so each kind of target is
    // exercised without the other present.
    auto* firstRenderer = first->AddComponent<MeshRenderer>();
    auto* lastCollider = last->AddComponent<MeshCollider>();
    wall->fillFirstMeshFilter = first;
    wall->fillLastMeshFilter = last;
    gen->overriders = {wall};
    gen->Rebuild();

    const MeshData& m = gen->mesh;
    ASSERT_EQ(m.positions.size(), 72u);
    // Table rows: bottom 0 under 3, 1 under 2, 21 under 18, 35 under 34 (second copy too).
    for (auto [dst, src] : {std::pair{0, 3}, {1, 2}, {5, 4}, {16, 17}, {21, 18}, {20, 19}, {22, 23}, {35, 34}, {36 + 15, 36 + 14}}) {
        EXPECT_FLOAT_EQ(m.positions[dst].y, -20.0f) << dst;
        EXPECT_FLOAT_EQ(m.positions[dst].x, m.positions[src].x) << dst;
        EXPECT_FLOAT_EQ(m.positions[dst].z, m.positions[src].z) << dst;
    }
    EXPECT_GT(m.positions[3].y, -2.0f);  // the tops stay
    // U is a hundredth of the height above the wall's lower edge: a bottom at -20 gets 0, and a
    // top at y 0 would get 0.2.
    for (size_t i = 0; i < m.positions.size(); ++i)
        EXPECT_NEAR(m.uv[0][i].x, 0.01f * (m.positions[i].y + 20.0f), 1e-5f);

    ASSERT_TRUE(wall->fillFirstMesh && wall->fillLastMesh);
    // Corners run top, bottom, bottom, top around each open end. The start cap uses the first copy
    // (34 over 35, 17 over 16). The end cap uses the second: 38, 37, 56 and 55 are 2, 1, 20 and 19
    // plus 36.
    const int startIdx[4] = {34, 35, 16, 17};
    const int endIdx[4] = {38, 37, 56, 55};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(wall->fillFirstMesh->positions[k], m.positions[startIdx[k]]) << k;
        EXPECT_EQ(wall->fillLastMesh->positions[k], m.positions[endIdx[k]]) << k;
    }
    // Two triangles share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(wall->fillLastMesh->submeshes[0], (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    const Vec2 capUv[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(wall->fillLastMesh->uv[0][k].x, capUv[k].x);
        // V on a cap is the plain height above the bottom, not a 0 to 1 range, so the two bottom
        // corners get 0 and the texture repeats with the depth of the wall.
        EXPECT_FLOAT_EQ(wall->fillLastMesh->uv[0][k].y, wall->fillLastMesh->positions[k].y + 20.0f);
    }
    // The caps face out of the piece: backwards at the start, forwards at the end.
    EXPECT_LT(wall->fillFirstMesh->normals[0].z, -0.5f);
    EXPECT_GT(wall->fillLastMesh->normals[0].z, 0.5f);
    // Each cap node shows its cap; a collider on the node uses the same mesh.
    ASSERT_TRUE(firstRenderer->mesh);
    // The renderer's mesh is compared by content, while the collider must hold the very same
    // object as the modifier.
    EXPECT_EQ(firstRenderer->mesh->Data().positions, wall->fillFirstMesh->positions);
    EXPECT_EQ(lastCollider->mesh.get(), wall->fillLastMesh.get());

    // A rebuild reuses the cap meshes.
    MeshData* before = wall->fillLastMesh.get();
    gen->Rebuild();
    // The same pointer shows that the mesh was refilled in place, so holders of it stay valid.
    // Four positions show that the second pass replaced the corners instead of appending to them.
    EXPECT_EQ(wall->fillLastMesh.get(), before);
    EXPECT_EQ(wall->fillLastMesh->positions.size(), 4u);
}

// With the vertex edit off, the bottoms stay where the sweep put them, but u is still measured
// from the wall's height. No height is set here, so the 160 in the check comes from a default of
// -160.
TEST_F(PieceFixture, WallWithoutDropOnlyWritesHeightIntoU) {
    Sweep(TrackSampleMeshes::Wall(), 1);
    auto* wall = node->AddComponent<TrackAsphaltWallMeshModifier>();
    wall->modifyWallMeshVertex = false;
    gen->overriders = {wall};
    gen->Rebuild();
    EXPECT_GT(gen->mesh.positions[0].y, -2.0f);
    EXPECT_NEAR(gen->mesh.uv[0][0].x, 0.01f * (gen->mesh.positions[0].y + 160.0f), 1e-5f);
}

// Copy s takes colour (startColorIndex + s) modulo the palette size, the same for its four
// vertices. With start 2 and three colours, copy 1 takes (2 + 1) % 3 = 0, which is red.
TEST_F(PieceFixture, RainbowColoursWholeSegmentsFromThePalette) {
    Sweep(QuadSample(), 5);
    auto* rainbow = node->AddComponent<TrackMetalRainbowMeshModifier>();
    const Color red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    rainbow->colors = {red, green, blue};
    rainbow->startColorIndex = 2;
    gen->overriders = {rainbow};
    gen->clearColors = false;
    gen->Rebuild();
    ASSERT_EQ(gen->mesh.colors.size(), 20u);
    const Color expected[5] = {blue, red, green, blue, red};  // 2, 0, 1, 2, 0
    for (int s = 0; s < 5; ++s)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(gen->mesh.colors[s * 4 + k], expected[s]) << s;

    // Vertices past the last whole segment keep the zero colour.
    gen->mesh.positions.push_back(Vec3(0.0f));
    // Calling the modifier directly keeps the extra vertex, which a rebuild would discard. There
    // are now 21 vertices, five whole copies and one left over, so the colour array has to grow
    // along with the positions.
    rainbow->ModifyMesh(*gen);
    EXPECT_EQ(gen->mesh.colors.back(), Color::Clear());

    // The edit hook sets the resolution and rebuilds.
    rainbow->meshGenerator = gen;
    rainbow->resolution = 3;
    // Three copies of four vertices give 12 colours, and the start index of 2 still applies, so
    // the first copy is blue again.
    rainbow->ApplyResolution();
    EXPECT_EQ(gen->mesh.colors.size(), 12u);
    EXPECT_EQ(gen->mesh.colors[0], blue);
}

// An empty palette has no size to wrap an index by, so the modifier has to leave the colours as
// they are, here white. Once two colours are set, -4 wraps to 0: copy 0 is red and copy 1 black.
TEST_F(PieceFixture, RainbowWithoutColoursLeavesTheMeshAlone) {
    Sweep(QuadSample(), 2);
    auto* rainbow = node->AddComponent<TrackMetalRainbowMeshModifier>();
    rainbow->startColorIndex = -4;
    gen->overriders = {rainbow};
    gen->clearColors = false;
    gen->Rebuild();
    EXPECT_EQ(gen->mesh.colors[0], Color::White());
    // A negative start still lands inside the palette.
    rainbow->colors = {Color::Red(), Color::Black()};
    rainbow->ModifyMesh(*gen);
    EXPECT_EQ(gen->mesh.colors[0], Color::Red());
    EXPECT_EQ(gen->mesh.colors[4], Color::Black());
}

// One row of the band test. The length of expected doubles as the number of segments asked for.
struct TubeCase {
    int pad;
    UVDirection start, end;
    std::vector<UVDirection> expected;
};

class TubeBands : public ::testing::TestWithParam<TubeCase> {};

TEST_P(TubeBands, StripeDirectionsPerSegment) {
    const TubeCase& c = GetParam();
    Engine engine;
    SceneObject* node = engine.CreateObject("tube");
    auto* tube = node->AddComponent<TrackTubeRingMeshModifier>();
    tube->pad = c.pad;
    tube->startUvDirection = c.start;
    tube->endUvDirection = c.end;
    auto bands = tube->SegmentBands(static_cast<int>(c.expected.size()));
    ASSERT_EQ(bands.size(), c.expected.size());
    for (size_t s = 0; s < bands.size(); ++s) {
        EXPECT_EQ(bands[s].direction, c.expected[s]) << s;
        // The expected offset and scale come from the same static table the modifier offers, so
        // this checks only that each band carries the entry for its direction. The actual v values
        // are checked in TubeRemapsEachSegmentsV.
        auto table = TrackTubeRingMeshModifier::TableBand(bands[s].direction);
        EXPECT_FLOAT_EQ(bands[s].offset, table.offset) << s;
        EXPECT_FLOAT_EQ(bands[s].scale, table.scale) << s;
    }
}

using D = UVDirection;
// The first segment takes the start direction and the last the end direction; with a single
// segment the start wins. Between them the stripe crosses over at each multiple of pad and holds
// its side in between. With pad 2 and six segments: A at 0 and 1, AB at 2, B at 3, BA at 4, then
// the end B at 5. Pad 0 crosses at each inner segment, just as pad 1 does.
INSTANTIATE_TEST_SUITE_P(Sequences, TubeBands,
                         ::testing::Values(TubeCase{1, D::A, D::B, {D::A, D::AB, D::BA, D::B}},
                                           TubeCase{2, D::A, D::B, {D::A, D::A, D::AB, D::B, D::BA, D::B}},
                                           TubeCase{0, D::AB, D::BA, {D::AB, D::BA, D::AB, D::BA}},
                                           TubeCase{3, D::BA, D::AB, {D::BA, D::A, D::A, D::AB, D::AB}},
                                           TubeCase{1, D::B, D::A, {D::B}}));

TEST_F(PieceFixture, TubeRemapsEachSegmentsV) {
    Sweep(QuadSample(), 4);
    // Each copy needs its own v from 0 to 1 as input, since the remap stretches or flips that
    // range per segment.
    gen->channels[0].uvMode = SplineUVMode::Segment;
    auto* tube = node->AddComponent<TrackTubeRingMeshModifier>();
    gen->overriders = {tube};
    gen->Rebuild();
    // Segments A, AB, BA, B; vertices 0 and 1 of a copy sit at v 0, 2 and 3 at v 1.
    const float lo[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    // A covers the lower half of v and B the upper, both stopping 0.01 short. AB climbs from 0 to
    // 1, and BA runs backwards from 1 to 0.
    const float hi[4] = {0.49f, 1.0f, 0.0f, 0.99f};
    for (int s = 0; s < 4; ++s) {
        EXPECT_NEAR(gen->mesh.uv[0][s * 4 + 0].y, lo[s], 1e-5f) << s;
        EXPECT_NEAR(gen->mesh.uv[0][s * 4 + 3].y, hi[s], 1e-5f) << s;
    }
}

// The children share one name and one sample, so only their order tells them apart. The first
// takes count (3 * 4 = 12 vertices), the second ringCount (7 * 4 = 28) and keeps a v scale of 1,
// and the third takes the mask tiling.
TEST(TubeChannels, EditSetsCountsAndTilingOnTheChildren) {
    Engine engine;
    SceneObject* node = engine.CreateObject("tube");
    auto* spline = node->AddComponent<SplineComputer>();
    spline->SetPoints({{Vec3(0, 0, 0)}, {Vec3(0, 0, 30)}});
    SplineMesh* gens[3];
    for (int c = 0; c < 3; ++c) {
        SceneObject* child = engine.CreateObject("part", &node->GetTransform());
        gens[c] = child->AddComponent<SplineMesh>();
        gens[c]->spline = spline;
        gens[c]->channels.assign(1, {});
        gens[c]->channels[0].meshes = {QuadSample()};
    }
    auto* tube = node->AddComponent<TrackTubeRingMeshModifier>();
    tube->count = 3;
    tube->ringCount = 7;
    tube->maskTiling = 4;
    tube->ApplyChannelSettings();
    EXPECT_EQ(gens[0]->VertexCount(), 12u);
    EXPECT_EQ(gens[2]->channels[0].uvScale.y, 4.0f);
    EXPECT_EQ(gens[1]->VertexCount(), 28u);
    EXPECT_EQ(gens[1]->channels[0].uvScale.y, 1.0f);
}

// The defaults give radius 10, a turn of 20 degrees per point and a step of 10 along z. Point 1 is
// (10 cos 20, 10 sin 20, 10) = (9.397, 3.420, 10). The tolerance allows for expected values
// rounded to three decimals.
TEST(Spiral, ThreePointsOnTheHelix) {
    Engine engine;
    SceneObject* node = engine.CreateObject("spiral");
    auto* spline = node->AddComponent<SplineComputer>();
    spline->SetPointCount(3);
    auto* spiral = node->AddComponent<TrackSplineComputerSpiral>();
    spiral->splineComputer = spline;
    spiral->Apply();
    const Vec3 expected[3] = {{10, 0, 0}, {9.397f, 3.420f, 10}, {7.660f, 6.428f, 20}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(glm::distance(spline->GetPointPosition(k), expected[k]), 0.0f, 2e-3f) << k;
        // Normals point at the axis.
        Vec3 toAxis = Math::Normalize(Vec3(0, 0, expected[k].z) - expected[k]);
        EXPECT_NEAR(glm::distance(spline->GetPointNormal(k), toAxis), 0.0f, 1e-3f) << k;
    }
}

TEST(Spiral, FollowsTheNodePose) {
    Engine engine;
    SceneObject* holder = engine.CreateObject("spline");
    auto* spline = holder->AddComponent<SplineComputer>();
    spline->SetPointCount(2);
    SceneObject* node = engine.CreateObject("spiral");
    node->GetTransform().SetPosition(Vec3(5, 50, 0));
    node->GetTransform().SetRotation(Math::Euler(0, 90, 0));  // helix runs along world +x
    auto* spiral = node->AddComponent<TrackSplineComputerSpiral>();
    spiral->splineComputer = spline;
    spiral->Apply();
    // The turn sends local +x to world -z, so the first local point (10, 0, 0) becomes (0, 0, -10)
    // before the node's position is added. The second point lies 10 further along the axis, at x 5
    // + 10 = 15.
    EXPECT_NEAR(glm::distance(spline->GetPointPosition(0), Vec3(5, 50, -10)), 0.0f, 1e-3f);
    EXPECT_NEAR(spline->GetPointPosition(1).x, 15.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(spline->GetPointNormal(0), Vec3(0, 0, 1)), 0.0f, 1e-4f);
}

TEST(RingTarget, RingBandAndPlatformShapes) {
    // Each of the 12 segments has six vertices, two for each of the top, outer wall and inner
    // wall, which keeps the edges between faces hard. Each face starts 24 vertices after the last.
    // Three faces of 12 quads with six indices make 216.
    MeshData ring = MeshGen::Ring(2, 0.25f, 0.5f, 12);
    EXPECT_EQ(ring.positions.size(), 72u);
    EXPECT_EQ(ring.submeshes[0].size(), 216u);
    EXPECT_TRUE(ring.uv[0].empty());
    // Top faces up, outer wall out, inner wall in.
    EXPECT_GT(ring.normals[0].y, 0.9f);
    EXPECT_GT(ring.normals[24].x, 0.9f);   // outer wall at angle 0
    EXPECT_LT(ring.normals[48].x, -0.9f);  // inner wall at angle 0
    EXPECT_FLOAT_EQ(ring.positions[25].y, -0.5f);

    MeshData band = MeshGen::Band(4, 2, 8);
    EXPECT_EQ(band.positions.size(), 16u);
    EXPECT_FLOAT_EQ(band.positions[3].y, -0.02f);
    // Vertex 1 lies on the outer edge at angle 0, where x is 4 + 2 = 6.
    EXPECT_FLOAT_EQ(band.uv[0][1].x, 6.0f);
    EXPECT_FLOAT_EQ(band.uv[0][1].y, band.positions[1].z);

    Engine engine;
    auto* gen = engine.CreateObject("target")->AddComponent<MeshGen>();
    gen->sampleBarMesh = TrackSampleMeshes::Bar();
    gen->Generate();
    ASSERT_TRUE(gen->mesh);
    ASSERT_EQ(gen->mesh->submeshes.size(), 4u);
    for (auto& s : gen->mesh->submeshes) EXPECT_FALSE(s.empty());
    Bounds b = MeshOps::CalculateBounds(*gen->mesh);
    EXPECT_NEAR(b.extents.x, 16.0f, 0.05f);
    // Spokes: 24 copies per double ring, 7 double rings.
    size_t bar = TrackSampleMeshes::Bar()->positions.size();
    size_t rings = 0;
    // Fourteen rings of 24 segments, with six vertices per segment as in Ring above.
    for (int k = 0; k < 14; ++k) rings += 6 * 24;
    size_t bands = 7 * 2 * 24;
    EXPECT_EQ(gen->mesh->positions.size(), rings + 7 * 24 * bar + bands);
}

TEST(RingTarget, SpokesSitBetweenTheirRings) {
    MeshData spokes = MeshGen::Spokes(TrackSampleMeshes::Bar().get(), 2.125f, 1.75f, 0.3f, 0.5f, 4);
    Bounds b = MeshOps::CalculateBounds(spokes);
    // The spokes hang from y 0 down to -0.5, so their centre is at -0.25. Extents are half sizes,
    // so x measures the full reach from the centre, 2.125 + 1.75.
    EXPECT_NEAR(b.center.y, -0.25f, 1e-4f);
    EXPECT_NEAR(b.extents.x, 2.125f + 1.75f, 1e-3f);
}
