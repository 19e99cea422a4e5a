/*
 * Tests the renderer by its frame counters instead of pixels, with no backend passed in, so no
 * window is needed. The fixture supplies a camera and cubes that share a mesh and a material; a
 * test places them, runs a frame and reads Stats. The remaining tests call cameras, particles,
 * skid marks, mesh data and procedural textures directly and compare the results with values
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/math/Random.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"

using namespace vantor;

namespace {

// The camera clears to a solid colour because a sky would add a draw call to the counts.
class RendererTest : public ::testing::Test {
protected:
    Engine engine;
    // Members are initialised in the order declared, so engine has to stay above this line.
    Renderer* renderer = engine.AddSystem<Renderer>(engine);
    Camera* camera = nullptr;
    MaterialPtr material = std::make_shared<Material>();
    MeshPtr cube;

    void SetUp() override {
        camera = engine.CreateObject("cam")->AddComponent<Camera>();
        camera->clearFlags = CameraClear::SolidColor;
        MeshBuilder b;
        b.Box(Vec3(0.0f), Vec3(1.0f), Color::White());
        cube = std::make_shared<Mesh>(b.data);
    }
    // Sharing the mesh and material lets static cubes fall into one batch. Shadows are off so that
    // draw calls count visible geometry alone; a test that wants something else changes the
    // returned renderer before running a frame.
    MeshRenderer* AddCube(const Vec3& p, bool isStatic = false, int layer = 0) {
        SceneObject* o = engine.CreateObject("cube");
        o->GetTransform().SetPosition(p);
        o->SetLayer(layer);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = cube;
        r->materials = {material};
        r->isStatic = isStatic;
        r->castShadows = false;
        return r;
    }
};

}  // namespace

TEST(CameraProjection, ZGoesIntoTheScreenAndXToTheRight) {
    Engine engine;
    Camera* c = engine.CreateObject("cam")->AddComponent<Camera>();
    // A point on the axis lands in the middle, (640, 360). The z that comes back is the distance
    // ahead in world units, here 10, and is negative for a point behind the camera.
    Vec3 ahead = c->WorldToScreenPoint(Vec3(0, 0, 10), 1280, 720);
    EXPECT_NEAR(ahead.x, 640.0f, 0.01f);
    EXPECT_NEAR(ahead.y, 360.0f, 0.01f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    EXPECT_GT(c->WorldToScreenPoint(Vec3(2, 0, 10), 1280, 720).x, 640.0f);
    EXPECT_GT(c->WorldToScreenPoint(Vec3(0, 2, 10), 1280, 720).y, 360.0f);
    EXPECT_LT(c->WorldToScreenPoint(Vec3(0, 0, -10), 1280, 720).z, 0.0f);
    // Depth of a point ahead is inside -1..1 clip between the planes.
    Vec4 clip = c->ProjectionMatrix(16.f / 9.f) * Vec4(0, 0, 500, 1);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
}

TEST_F(RendererTest, FrustumLayerMaskAndLayerDistanceCull) {
    AddCube(Vec3(0, 0, 10));                 // visible
    AddCube(Vec3(0, 0, -10));                // behind
    AddCube(Vec3(200, 0, 10));               // far off to the side
    AddCube(Vec3(0, 0, 50), false, 3);       // beyond its layer's distance
    AddCube(Vec3(0, 0, 20), false, 4);       // layer masked out
    camera->layerCullDistances[3] = 30.0f;
    camera->cullingMask = Layers::All & ~(1u << 4);
    engine.RunFrames(1);
    EXPECT_EQ(renderer->Stats().visibleRenderers, 1);
    // Each of the other four cubes fails for a different reason, the one on layer 3 because its
    // distance of 50 exceeds the limit of 30.
    EXPECT_EQ(renderer->Stats().culledRenderers, 4);
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().triangles, 12);
    camera->layerCullDistances[3] = 0.0f;  // 0: the far plane decides
    engine.RunFrames(1);
    EXPECT_EQ(renderer->Stats().visibleRenderers, 2);
}

TEST_F(RendererTest, StaticGeometryBatchesPerMaterialAndKeepsOverriddenRenderersApart) {
    for (int i = 0; i < 10; ++i) AddCube(Vec3(float(i) * 2.0f, 0, 10), true);
    auto other = std::make_shared<Material>();
    MeshRenderer* odd = AddCube(Vec3(0, 3, 10), true);
    odd->materials = {other};
    MeshRenderer* tinted = AddCube(Vec3(0, -3, 10), true);
    MaterialPropertyBlock b;
    b.SetColor("_Color", Color::Red());
    tinted->SetPropertyBlock(b);
    engine.RunFrames(1);
    // The ten plain cubes form one batch and the cube with the other material a second. The tinted
    // one shares the plain material, but its override colour applies to it alone, so it is drawn
    // by itself. Triangles are 12 cubes times 12.
    EXPECT_EQ(renderer->Stats().staticBatches, 2);
    EXPECT_EQ(renderer->Stats().drawCalls, 3);  // two batches + the overridden cube
    EXPECT_EQ(renderer->Stats().triangles, 12 * 12);
    // A renderer that goes away rebuilds the batches.
    engine.Destroy(&odd->Owner());
    engine.RunFrames(2);
    EXPECT_EQ(renderer->Stats().staticBatches, 1);
}

TEST_F(RendererTest, ShadowCastersCountAsDrawCalls) {
    MeshRenderer* r = AddCube(Vec3(0, 0, 10));
    r->castShadows = true;
    SceneObject* sun = engine.CreateObject("sun");
    sun->GetTransform().SetRotation(Math::Euler(50, 30, 0));
    sun->AddComponent<DirectionalLight>();
    camera->clearFlags = CameraClear::Sky;
    engine.RunFrames(1);
    // The shadow draw is counted here and once more in the total below.
    EXPECT_EQ(renderer->Stats().shadowDrawCalls, 1);
    EXPECT_EQ(renderer->Stats().drawCalls, 3);  // shadow, cube, sky
}

TEST_F(RendererTest, ImagePassesChainToTheFinalOutput) {
    AddCube(Vec3(0, 0, 10));
    std::vector<RenderTarget*> destinations;
    auto target = std::make_shared<RenderTarget>(64, 32);
    camera->targetTexture = target;
    for (int i = 0; i < 2; ++i)
        camera->AddImagePass([&](RenderTarget& src, RenderTarget* dst, Renderer& r) {
            // A pass cannot read the image it is writing, so source and destination must differ.
            EXPECT_NE(&src, dst);
            EXPECT_EQ(src.Width(), 64);
            destinations.push_back(dst);
            r.Blit(src, dst);
        });
    engine.RunFrames(1);
    ASSERT_EQ(destinations.size(), 2u);
    // The first pass writes to an image in between; the last one writes to the camera's own
    // target.
    EXPECT_NE(destinations[0], target.get());
    EXPECT_EQ(destinations[1], target.get());
}

TEST_F(RendererTest, NullBackendScreenshotFailsCleanly) {
    renderer->RequestScreenshot("/nonexistent-dir/x.png");
    engine.RunFrames(1);
    EXPECT_FALSE(renderer->LastScreenshotWritten());
    // A failed request is dropped too, so it is not tried again on the next frame.
    EXPECT_FALSE(renderer->ScreenshotPending());
}

TEST(ParticleSystemTest, EmitPlayStopAndEmissionSwitch) {
    Engine engine;
    auto* p = engine.CreateObject("fx")->AddComponent<ParticleSystem>();
    p->emissionRate = 100.0f;
    p->startLifetime = 0.5f;
    p->Emit(5);
    EXPECT_EQ(p->ParticleCount(), 5);
    p->Simulate(0.1f);
    EXPECT_EQ(p->ParticleCount(), 5);  // not playing: no emission
    p->Play();
    p->Simulate(0.1f);
    // 100 per second over 0.1 s adds 10 to the 5 already there.
    EXPECT_EQ(p->ParticleCount(), 15);
    p->emissionEnabled = false;
    p->Simulate(0.1f);
    EXPECT_EQ(p->ParticleCount(), 15);
    p->emissionEnabled = true;
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    // The youngest particles came in the second step and have aged at least 0.1 s since, so they
    // reach 0.55 s, past the lifetime of 0.5. Ageing goes on while the system is stopped.
    p->Simulate(0.45f);  // everything dies of age
    EXPECT_EQ(p->ParticleCount(), 0);
    p->maxParticles = 3;
    p->Emit(10);
    EXPECT_EQ(p->ParticleCount(), 3);
    // With true the particles go at once, without another Simulate.
    p->Stop(true);
    EXPECT_EQ(p->ParticleCount(), 0);
}

// Particles are only drawn where there is a window; their scatter must leave the game's
// shared generator alone, or a replay in a window would draw other numbers than headless.
TEST(ParticleSystemTest, ScatterLeavesTheSharedGeneratorAlone) {
    // The first value after the seed is noted and the seed set again. Had Emit drawn even one
    // number from Random, the last line would get a later value of the sequence. Speed and radius
    // are given scatter so that Emit has something to randomise.
    Random::Seed(42);
    const float expected = Random::Value();
    Random::Seed(42);
    Engine engine;
    auto* p = engine.CreateObject("fx")->AddComponent<ParticleSystem>();
    p->startSpeedRandom = 1.0f;
    p->emitterRadius = 0.5f;
    p->Emit(50);
    EXPECT_EQ(p->ParticleCount(), 50);
    EXPECT_EQ(Random::Value(), expected);
}

TEST(SkidMarksTest, StripsFadeAndWrap) {
    Engine engine;
    auto* s = engine.CreateObject("skid")->AddComponent<SkidMarks>();
    s->maxSegments = 8;
    s->fadeDelay = 1.0f;
    s->fadeDuration = 1.0f;
    int last = -1;
    // An index of -1 starts a new strip; passing back the index returned joins the next point to
    // it.
    last = s->AddSkidMark(Vec3(0, 0, 0), Vector3::up, 1.0f, last);
    EXPECT_EQ(s->AddSkidMark(Vec3(0, 0, 0.01f), Vector3::up, 1.0f, last), last);  // too close
    for (int i = 1; i <= 3; ++i) last = s->AddSkidMark(Vec3(0, 0, float(i)), Vector3::up, 0.5f, last);
    // Four points, at z 0 to 3, make three segments of two triangles each.
    EXPECT_EQ(s->SegmentCount(), 3);
    s->Advance(0.0f);
    EXPECT_EQ(s->GetMesh().TriangleCount(0), 6u);
    EXPECT_FLOAT_EQ(s->SegmentAlpha(last), 0.5f);
    s->Advance(1.5f);
    // After 1.5 s the delay of 1 s is over and half of the 1 s fade has passed, so 0.5 drops to
    // 0.25. One more second goes beyond the 2 s total and the segments vanish.
    EXPECT_NEAR(s->SegmentAlpha(last), 0.25f, 1e-5f);
    s->Advance(1.0f);
    EXPECT_EQ(s->SegmentCount(), 0);
    EXPECT_EQ(s->GetMesh().TriangleCount(0), 0u);
    // A new strip after the ring wraps around never joins onto overwritten points.
    last = -1;
    for (int i = 0; i < 20; ++i) last = s->AddSkidMark(Vec3(float(i), 0, 0), Vector3::up, 1.0f, last);
    // The ring keeps the last 8 of the 20 points. The oldest one left has lost its predecessor, so
    // 7 segments remain.
    EXPECT_EQ(s->SegmentCount(), 7);
}

TEST(MeshDataTest, NormalsFollowClockwiseFrontAndAppendTransforms) {
    MeshBuilder b;
    b.Plane(Vec3(0.0f), 2, 2, Color::White());
    MeshData d = b.data;
    d.RecalculateNormals();
    EXPECT_NEAR(d.normals[0].y, 1.0f, 1e-5f);
    MeshData m;
    m.Append(d, Math::TRS(Vec3(10, 0, 0), Math::Identity(), Vec3(1.0f)));
    m.Append(d);
    EXPECT_EQ(m.VertexCount(), 8u);
    EXPECT_EQ(m.TriangleCount(), 4u);
    // The plane reaches from -1 to 1 in x and its moved copy from 9 to 11, so the bounds run from
    // -1 to 11.
    Bounds bb = m.RecalculateBounds();
    EXPECT_NEAR(bb.Max().x, 11.0f, 1e-5f);
    EXPECT_NEAR(bb.Min().x, -1.0f, 1e-5f);
    // The first copy fills indices 0 to 5 and has 4 vertices, so entry 6 is the second copy's
    // index 0 plus 4.
    EXPECT_EQ(m.submeshes[0][6], 4u);  // second copy's indices are offset
}

TEST(TextureTest, ProceduralPatterns) {
    // Two cells across 8 pixels are 4 pixels each, so the colour changes at x = 4 and changes back
    // one cell further along the diagonal.
    auto c = Texture::Checker(8, 2, Color::White(), Color::Black());
    EXPECT_EQ(c->GetPixel(0, 0), Color::White());
    EXPECT_EQ(c->GetPixel(4, 0), Color::Black());
    EXPECT_EQ(c->GetPixel(4, 4), Color::White());
    // Four stripes across 8 pixels are 2 wide: x = 1 is still in the first and x = 2 begins the
    // second.
    auto s = Texture::Stripes(8, 4, Color::White(), Color::Black());
    EXPECT_EQ(s->GetPixel(1, 5), Color::White());
    EXPECT_EQ(s->GetPixel(2, 5), Color::Black());
    auto n1 = Texture::Noise(16, 4, Color::Black(), Color::White(), 7);
    auto n2 = Texture::Noise(16, 4, Color::Black(), Color::White(), 7);
    EXPECT_EQ(n1->Pixels(), n2->Pixels());
    bool varied = false;
    // Equal seeds giving equal pixels would also hold for a flat image, so one row is checked for
    // some variation.
    for (int x = 1; x < 16; ++x) varied |= n1->GetPixel(x, 3) != n1->GetPixel(0, 3);
    EXPECT_TRUE(varied);
}
