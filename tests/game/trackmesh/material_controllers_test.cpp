/*
 * Runs the track material controllers, two mesh modifiers, a distance-based particle emitter and a
 * crowd mesh builder, and checks what they leave behind. A controller's settings are plain fields:
 * a test fills them in, calls UpdateMaterialProperty or OnValidate, and reads the result back from
 * the renderer's property blocks or from the channels of a spline sweep. Blocks are kept per
 * material slot, with -1 for the one tied to no slot, so the slot read matters as much as the
 * value. The fixture tests share a setup of engine, node and renderer; the last two tests build
 * their own engine.
 */
#include <gtest/gtest.h>

#include "content/builders/TrackSampleMeshes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "game/trackmesh/CrowdPP.h"
#include "game/trackmesh/MPCTrackControllers.h"
#include "game/trackmesh/MaterialPropertyControl.h"
#include "game/trackmesh/ParticleDistanceEmiiter.h"
#include "game/trackmesh/TrackMetalRainbowMeshModifier.h"
#include "game/trackmesh/TrackTubeRingMeshModifier.h"

using namespace vantor;

namespace {

// Members initialise in the order declared, and each needs the one before it: the engine creates
// the node, and the node owns the renderer. gtest builds a new fixture for each test, so no
// overrides carry over between tests.
class ControllerFixture : public ::testing::Test {
protected:
    Engine engine;
    SceneObject* node = engine.CreateObject("piece");
    MeshRenderer* renderer = node->AddComponent<MeshRenderer>();

    // Reads one block into a local copy, so changing the result does not touch the renderer until
    // it is set again. The default slot of -1 does not fall back to the numbered slots or merge
    // them.
    MaterialPropertyBlock Block(MeshRenderer* r, int slot = -1) {
        MaterialPropertyBlock b;
        r->GetPropertyBlock(b, slot);
        return b;
    }
    // A child with a straight spline sweep of quads and a renderer.
    SplineMesh* SweptChild(const char* name, SceneObject* parent = nullptr) {
        // Without a parent the child hangs under the fixture's node, where the controllers under
        // test sit.
        SceneObject* c = engine.CreateObject(name, &(parent ? parent : node)->GetTransform());
        auto* spline = c->AddComponent<SplineComputer>();
        spline->SetPoints({{Vec3(0, 0, 0)}, {Vec3(0, 0, 40)}});
        c->AddComponent<MeshRenderer>();
        auto* m = c->AddComponent<SplineMesh>();
        m->spline = spline;
        // Exactly one channel is left, so the tests can index channels[0] without checking.
        m->channels.assign(1, {});
        m->channels[0].meshes = {TrackSampleMeshes::Surface()};
        return m;
    }
};

}  // namespace

// Five entries cover the property types across two slots. The null in the renderer list must be
// skipped without stopping the real renderer from being written.
TEST_F(ControllerFixture, GenericControlWritesEachTypeIntoItsSlot) {
    auto* c = node->AddComponent<MaterialPropertyControl>();
    c->renderers = {renderer, nullptr};
    auto tex = Texture::Solid(Color::Red());
    auto entry = [](PropertyType type, int slot, const char* name) {
        PropertyControlData d;
        d.type = type;
        d.materialIndex = slot;
        d.property = name;
        return d;
    };
    // The Vector entry is given no value below, so the (1, 1, 0, 0) expected for it is the default
    // of PropertyControlData. The None entry must not create a property at all.
    c->datas = {entry(PropertyType::Float, 0, "_Shininess"), entry(PropertyType::Color, 1, "_ColorA"),
                entry(PropertyType::Vector, 1, "_MainTex_ST"), entry(PropertyType::Texture, 0, "_MainTex"),
                entry(PropertyType::None, 0, "_Nothing")};
    c->datas[0].valueFloat = 0.5f;
    c->datas[1].valueColor = Color(0, 1, 0);
    c->datas[3].texture = tex;
    c->UpdateMaterialProperty();
    EXPECT_FLOAT_EQ(Block(renderer, 0).GetFloat("_Shininess"), 0.5f);
    EXPECT_EQ(Block(renderer, 0).GetTexture("_MainTex"), tex);
    EXPECT_FALSE(Block(renderer, 0).Has("_Nothing"));
    EXPECT_EQ(Block(renderer, 1).GetColor("_ColorA"), Color(0, 1, 0));
    EXPECT_EQ(Block(renderer, 1).GetVector("_MainTex_ST"), Vec4(1, 1, 0, 0));
    // Slot writes must not spill into the block at -1, which would reach beyond the material
    // chosen.
    EXPECT_TRUE(Block(renderer, -1).IsEmpty());
    c->Clear();
    EXPECT_FALSE(renderer->HasAnyOverrides());
}

// The entry names _MainTex but its texture stays null. Comparing the whole block shows that the
// black texture is not replaced and that the unrelated _Keep value survives the write.
TEST_F(ControllerFixture, TextureEntryWithoutTextureLeavesTheBlockAsItWas) {
    MaterialPropertyBlock before;
    before.SetFloat("_Keep", 3.0f);
    before.SetTexture("_MainTex", Texture::Solid(Color::Black()));
    renderer->SetPropertyBlock(before, 2);
    auto* c = node->AddComponent<MaterialPropertyControl>();
    c->renderers = {renderer};
    PropertyControlData d;
    d.type = PropertyType::Texture;
    d.materialIndex = 2;
    d.property = "_MainTex";
    c->datas = {d};
    c->UpdateMaterialProperty();
    EXPECT_TRUE(Block(renderer, 2) == before);
}

// The two controls share a renderer but not a block: the colour goes to slot 1, the arrow to -1.
// Clearing the first must therefore leave the second in place.
TEST_F(ControllerFixture, ColourAndArrowControls) {
    auto* colour = node->AddComponent<MaterialColorControl>();
    colour->renderers = {renderer};
    colour->materialIndex = 1;
    colour->color = Color(0.2f, 0.3f, 0.4f);
    colour->UpdateMaterialProperty();
    EXPECT_EQ(Block(renderer, 1).GetColor("_Color"), Color(0.2f, 0.3f, 0.4f));
    auto* arrow = node->AddComponent<ArrowMaterialPropControl>();
    arrow->renderer = renderer;
    arrow->colorA = Color::Red();
    arrow->UpdateMaterialProperty();
    EXPECT_EQ(Block(renderer).GetVector("_MainTex_ST"), Vec4(10, 10, 0, 0));
    EXPECT_EQ(Block(renderer).GetColor("_ColorA"), Color::Red());
    colour->Clear();
    EXPECT_FALSE(renderer->HasPropertyBlock(1));
    EXPECT_TRUE(renderer->HasPropertyBlock(-1));
}

TEST_F(ControllerFixture, TargetPlatformWithoutTilingClearsEarlierTiling) {
    auto* t = node->AddComponent<MPCTargetPlatform>();
    t->renderer = renderer;
    t->colorA = Color::Red();
    t->colorB = Color(0, 0, 1);
    t->useTiling = true;
    t->tiling = 3;
    t->UpdateMaterialProperty();
    EXPECT_EQ(Block(renderer, 2).GetVector("_MainTex_ST"), Vec4(3, 3, 0, 0));
    EXPECT_EQ(Block(renderer, 3).GetColor("_ColorB"), Color(0, 0, 1));
    EXPECT_FALSE(Block(renderer, 0).Has("_MainTex_ST"));

    // A foreign value is added to what the controller wrote in slot 1. Its absence after the next
    // update shows that the block is rebuilt from nothing, not merged, which is also how old
    // tiling disappears.
    MaterialPropertyBlock stray = Block(renderer, 1);
    stray.SetFloat("_Stray", 1);
    renderer->SetPropertyBlock(stray, 1);
    t->useTiling = false;
    t->UpdateMaterialProperty();
    for (int slot : {2, 3}) EXPECT_FALSE(Block(renderer, slot).Has("_MainTex_ST")) << slot;
    EXPECT_FALSE(Block(renderer, 1).Has("_Stray"));
    EXPECT_EQ(Block(renderer, 0).GetColor("_Color"), Color::Red());
    // Slot 2 takes colorA under the name _ColorB, while slot 3 takes colorB under that same name,
    // so the two slots must not be given one shared block.
    EXPECT_EQ(Block(renderer, 2).GetColor("_ColorB"), Color::Red());
}

TEST_F(ControllerFixture, GutterMaskTilingAndSurfaceSweepTiling) {
    SplineMesh* sweep = SweptChild("surface");
    auto* g = node->AddComponent<MPCGutterTrack>();
    g->surfaceRenderer = sweep->GetComponent<MeshRenderer>();
    g->maskTiling = 10;
    g->bumpTiling = Vec2(1, 4);
    g->UpdateMaterialProperty();
    MaterialPropertyBlock b = Block(g->surfaceRenderer.Get());
    // The mask tiling is divided by the bump tiling's y: 10 / 4 = 2.5.
    EXPECT_EQ(b.GetVector("_MaskTex_ST"), Vec4(1, 2.5f, 0, 0));
    EXPECT_EQ(b.GetVector("_MainTex_ST"), Vec4(1, 1, 0, 0));
    EXPECT_FLOAT_EQ(b.GetFloat("_NormalStrenth"), -1.0f);
    EXPECT_FALSE(b.Has("_MaskTex"));  // no texture assigned
    // The bump tiling goes into the sweep's UV scale, and _MainTex_ST stays at 1, 1; writing it to
    // both would tile the surface twice.
    EXPECT_EQ(sweep->channels[0].uvScale, Vec2(1, 4));
    EXPECT_GT(sweep->BuildCount(), 0u);
    // A zero bump tiling must not make the mask tiling infinite.
    g->bumpTiling = Vec2(1, 0);
    // With a zero divisor the mask tiling is used undivided, hence 10.
    EXPECT_EQ(g->MaskTiling(), Vec4(1, 10, 0, 0));
    // No renderer: nothing happens.
    g->surfaceRenderer = nullptr;
    g->UpdateMaterialProperty();
}

TEST_F(ControllerFixture, MetalTrackAndDotTrackSetTheirSweeps) {
    SplineMesh* metal = SweptChild("metal");
    auto* m = node->AddComponent<MPCMetalTrack>();
    m->surfaceRenderer = metal->GetComponent<MeshRenderer>();
    m->count = 3;
    m->normalTilingX = 2;
    m->OnValidate();
    // Three copies of the sample mesh with no vertices shared at the joints, so the count is an
    // exact multiple.
    EXPECT_EQ(metal->VertexCount(), 3 * TrackSampleMeshes::Surface()->positions.size());
    EXPECT_EQ(metal->channels[0].uvScale, Vec2(1, 10));
    EXPECT_EQ(Block(m->surfaceRenderer.Get()).GetVector("_MainTex_ST"), Vec4(2, 1, 0, 0));

    SplineMesh* surf = SweptChild("dots");
    SplineMesh* bar = SweptChild("bar");
    auto* d = node->AddComponent<MPCDotTrack>();
    d->surfaceRenderer = surf->GetComponent<MeshRenderer>();
    d->barRenderer2 = bar->GetComponent<MeshRenderer>();
    d->count = 2;
    d->barMaskTiling = Vec2(5, 6);
    d->OnValidate();
    EXPECT_EQ(bar->channels[0].count, 2);
    EXPECT_EQ(Block(d->barRenderer2.Get()).GetVector("_MainTex_ST"), Vec4(5, 6, 0, 0));
    EXPECT_TRUE(Block(d->surfaceRenderer.Get()).Has("_BumpMap_ST"));
    d->Clear();
    EXPECT_FALSE(d->barRenderer2->HasAnyOverrides());
}

// Only the wall's renderer is handed over; the component has to find the surface and both edges
// itself.
TEST_F(ControllerFixture, AsphaltWallShapesItsFourSweepsOnlyWhileAuthoring) {
    SplineMesh* surf = SweptChild("surf");
    SplineMesh* left = SweptChild("edge_left");
    SplineMesh* right = SweptChild("edge_right");
    SplineMesh* wall = SweptChild("wall");
    auto* w = node->AddComponent<MPCTrackAsphaltWall>();
    w->wallRenderer = wall->GetComponent<MeshRenderer>();
    w->fillLastRenderer = renderer;
    w->scale = 0.8f;
    w->count = 4;
    w->wallTiling = 3;
    w->fillLastColor = Color::Red();
    w->OnValidate();
    EXPECT_EQ(surf->channels[0].scale, Vec3(8, 1, 1));
    EXPECT_EQ(wall->channels[0].scale, Vec3(8, 1, 1));
    // A scale of 0.8 gives a sweep scale of 8, and the edges sit 1.02 inside that on either side:
    // -6.98 on the left, 6.98 on the right.
    EXPECT_NEAR(left->channels[0].offset.x, 1.02f - 8.0f, 1e-5f);
    EXPECT_NEAR(right->channels[0].offset.x, 8.0f - 1.02f, 1e-5f);
    EXPECT_EQ(wall->channels[0].uvScale.y, 3.0f);
    EXPECT_EQ(surf->channels[0].count, 4);
    EXPECT_EQ(Block(renderer).GetColor("_ColorB"), Color::Red());

    // From here the new count of 9 must be ignored, so the sweep keeps the 4 set while authoring.
    w->isPlaying = true;
    w->count = 9;
    w->OnValidate();
    EXPECT_EQ(surf->channels[0].count, 4);
    w->Clear();
    EXPECT_FALSE(w->wallRenderer->HasAnyOverrides());
    EXPECT_TRUE(renderer->HasAnyOverrides());  // caps are not cleared
}

TEST_F(ControllerFixture, AsphaltSurfaceAndFence) {
    SplineMesh* kids[4];
    const char* names[4] = {"0", "1", "2", "3"};
    for (int i = 0; i < 4; ++i) kids[i] = SweptChild(names[i]);
    auto* s = node->AddComponent<MPCTrackAsphaltSurface>();
    s->surfRenderer = kids[0]->GetComponent<MeshRenderer>();
    s->sideRenderer = kids[3]->GetComponent<MeshRenderer>();
    s->edgeTiling = 7;
    s->OnValidate();
    EXPECT_EQ(kids[1]->channels[0].uvScale.y, 7.0f);
    EXPECT_EQ(kids[3]->channels[0].count, 20);
    EXPECT_EQ(Block(s->surfRenderer.Get()).GetVector("_MainTex_ST"), Vec4(3, 6, 0, 0));
    EXPECT_EQ(Block(s->sideRenderer.Get()).GetVector("_MainTex_ST"), Vec4(0.4f, 6, 0, 0));
    // Clear drops the overrides of the side strip but leaves those of the surface, so kids[0]
    // still carries its (3, 6) tiling when the fence takes it over below.
    s->Clear();
    EXPECT_FALSE(s->sideRenderer->HasAnyOverrides());
    EXPECT_TRUE(s->surfRenderer->HasAnyOverrides());

    auto* f = node->AddComponent<MPCTrackAsphaltFence>();
    f->rightFenceSpline = kids[0];
    f->leftColliderSpline = kids[1];
    f->clipFrom = 0.25;
    f->colliderCount = 2;
    f->OnValidate();
    EXPECT_EQ(kids[1]->channels[0].count, 2);
    EXPECT_DOUBLE_EQ(kids[1]->clipFrom, 0.25);
    // The fence was given kids[0] as its right spline, the same object as the surface, so its own
    // tiling of 1, 1 replaces the earlier 3, 6.
    EXPECT_EQ(Block(s->surfRenderer.Get()).GetVector("_MainTex_ST"), Vec4(1, 1, 0, 0));
}

TEST_F(ControllerFixture, RainbowAndTubeMaterialBlocks) {
    SplineMesh* surf = SweptChild("surface");
    auto* rainbow = node->AddComponent<TrackMetalRainbowMeshModifier>();
    rainbow->surfaceRenderer = surf->GetComponent<MeshRenderer>();
    rainbow->colors = {Color::Red()};
    rainbow->bumpTiling = Vec2(2, 3);
    // The modifier has to be registered on the sweep to colour its vertices. With a single colour
    // in the list, the first vertex can only come out red.
    surf->overriders = {rainbow};
    surf->clearColors = false;
    rainbow->OnValidate();  // finds the sweep through the renderer
    EXPECT_EQ(surf->channels[0].count, 4);
    EXPECT_EQ(surf->mesh.colors[0], Color::Red());
    MaterialPropertyBlock b = Block(rainbow->surfaceRenderer.Get());
    EXPECT_EQ(b.GetVector("_MainTex_ST"), Vec4(2, 3, 0, 0));
    EXPECT_FLOAT_EQ(b.GetFloat("_Shininess"), 0.12f);
    rainbow->Clear();
    EXPECT_FALSE(rainbow->surfaceRenderer->HasAnyOverrides());

    // The tube gets a node of its own, so that its three sweeps are not mixed with the one already
    // under the fixture's node. No renderer is assigned to it; it has to find them.
    SceneObject* tubeNode = engine.CreateObject("tube");
    SplineMesh* parts[3] = {SweptChild("shell", tubeNode), SweptChild("rings", tubeNode), SweptChild("top", tubeNode)};
    auto* tube = tubeNode->AddComponent<TrackTubeRingMeshModifier>();
    tube->colorA = Color(1, 1, 0);
    tube->surfaceNormalTiling = Vec2(4, 2);
    tube->OnValidate();
    EXPECT_EQ(Block(parts[0]->GetComponent<MeshRenderer>()).GetVector("_MainTex_ST"), Vec4(4, 2, 0, 0));
    EXPECT_EQ(Block(parts[1]->GetComponent<MeshRenderer>()).GetColor("_ColorA"), Color(1, 1, 0));
    EXPECT_FALSE(Block(parts[2]->GetComponent<MeshRenderer>()).Has("_MainTex_ST"));
}

TEST(ParticleDistanceEmiiter, TruncatesWholeParticlesAndTracksPosition) {
    Engine engine;
    SceneObject* o = engine.CreateObject("sparks");
    auto* ps = o->AddComponent<ParticleSystem>();
    // With the system's own emission off, the particles counted below come from distance alone.
    ps->emissionEnabled = false;
    auto* e = o->AddComponent<ParticleDistanceEmiiter>();
    e->ps = ps;
    e->rateOverDistance = 3;
    engine.RunFrames(1);  // start: previous position = local position
    EXPECT_EQ(e->previousPosition, Vec3(0.0f));
    e->SetPosition(Vec3(0.3f, 0, 0), true);  // 0.9 particles -> none
    EXPECT_EQ(ps->ParticleCount(), 0);
    // The position moves on although nothing was emitted, so the 0.9 is dropped, not carried over.
    // The next count could not show this, since 3.9 would also truncate to 3.
    EXPECT_EQ(e->previousPosition, Vec3(0.3f, 0, 0));
    EXPECT_EQ(o->GetTransform().LocalPosition(), Vec3(0.3f, 0, 0));
    e->SetPosition(Vec3(0.3f, 0, 1.0f), true);  // 1 m -> 3
    EXPECT_EQ(ps->ParticleCount(), 3);
    // Emitting over these 9 m would have added 27 particles. The stored position must still
    // advance, or the next emitting move would fill the skipped gap.
    e->SetPosition(Vec3(0.3f, 0, 10.0f), false);  // moved without emitting
    EXPECT_EQ(ps->ParticleCount(), 3);
    EXPECT_EQ(e->previousPosition, Vec3(0.3f, 0, 10.0f));
}

TEST(CrowdPP, HalfCircleOfProps) {
    Engine engine;
    auto* c = engine.CreateObject("crowd")->AddComponent<CrowdPP>();
    c->sampleBarMesh = TrackSampleMeshes::Bar();
    c->segment = 6;
    c->OnValidate();
    // An assertion that ends the test, because the lines below dereference the mesh.
    ASSERT_TRUE(c->mesh);
    // One copy of the bar per segment, with no extra copy to close the arc.
    EXPECT_EQ(c->mesh->positions.size(), 6 * TrackSampleMeshes::Bar()->positions.size());
    // Only the z >= 0 half of the circle is used.
    for (const Vec3& p : c->mesh->positions) EXPECT_GT(p.z, -1.0f);
}
