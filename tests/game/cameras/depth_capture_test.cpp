// The depth capture and the depth buffer on a small fixture (two boxes standing in water,
// one registered), read back through the GL renderer; when the capture draws at all; the
// per-layer culling distances; the water presets of the render quality on a real track;
// the reflection probe's sky image.
#include <gtest/gtest.h>

#include "../../engine/render/GLTestContext.h"
#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/SkyDome.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraCullingDistances.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/ReflectionSetup.h"
#include "game/cameras/RenderToDepthBuffer.h"
#include "game/cameras/ShadowSettings.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackLevel.h"
#include "engine/physics/RigidBody.h"
#include "game/water/OceanCollison.h"
#include "game/water/OceanRendering.h"

using namespace vantor;

namespace {

// The lens image the depth textures are derived from: with a divisor of 2 the capture's texture
// comes out 160 wide, which the first render test checks against kW / 2.
constexpr int kW = 320, kH = 180;

// A small scene around one lens at (0, 4, -12) that looks at the origin, with a box on each side
// at equal distance. As x = -3 and x = +3 mirror each other, any difference between the two in the
// depth image comes from registration or movement, not from perspective. The raw pointers come
// from the engine and are usable only while the fixture lives.
struct Fixture {
    Engine engine;
    Renderer* renderer = nullptr;
    Camera* lens = nullptr;
    SceneObject* registered = nullptr;  // box at x = -3
    SceneObject* other = nullptr;       // box at x = +3, never registered
    MaterialPtr water = std::make_shared<Material>(ShaderKind::Lit, "water");

    // With no backend given, the capture still decides each frame whether to draw, so tests of
    // that decision need no window; tests that read pixels pass a GL backend.
    explicit Fixture(std::unique_ptr<RenderBackend> backend = nullptr) {
        // Layer names are static and outlive the fixture, so slot 10 is named only when no layer
        // is called "Depth" yet; a later fixture finds the name already there.
        if (Layers::FromName("Depth") < 0) Layers::SetName(10, "Depth");
        renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
        renderer->SetScreenSize(kW, kH);
        renderer->fog.enabled = false;
        SceneObject* cam = engine.CreateObject("Lens");
        cam->GetTransform().SetPosition(Vec3(0, 4, -12));
        cam->GetTransform().SetRotation(Math::LookRotation(Vec3(0, -4, 12)));
        lens = cam->AddComponent<Camera>();
        registered = Box(Vec3(-3, 0, 0), true);
        other = Box(Vec3(3, 0, 0), false);
    }
    // A 2 m box half under the water line (y = 0); the registered one is static scenery.
    SceneObject* Box(const Vec3& at, bool isStatic) {
        SceneObject* o = engine.CreateObject("box");
        o->GetTransform().SetPosition(at);
        MeshBuilder b;
        // The mesh is built around its own origin and spans -1 to +1 on each axis, so the
        // transform alone places it. A box at z = 0 has its face towards the lens at z = -1, which
        // is where the tests probe.
        b.Box(Vec3(0.0f), Vec3(2.0f), Color::White());
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = std::make_shared<Mesh>(b.data);
        r->materials = {std::make_shared<Material>()};
        r->isStatic = isStatic;
        return o;
    }
    CameraDepthCapture* AddCapture() {
        SceneObject* o = engine.CreateObject("DepthCamera");
        // Kept inactive while it is put together, so that the capture is first switched on with
        // its camera, material and divisor already set. The box is registered only after that,
        // through Add.
        o->SetActive(false);
        o->AddComponent<Camera>();
        auto* c = o->AddComponent<CameraDepthCapture>();
        c->registerMaterials = {water};
        c->resolutionDownSample = 2;
        o->SetActive(true);
        c->Add(registered);
        return c;
    }
    // Depth image as grey levels (255: nothing drawn), top row first.
    std::vector<uint8_t> ReadDepth(const RenderTargetPtr& depth) {
        static bool registeredProgram = false;
        // The flag is static because the shader registry is shared too: the program is registered
        // once for the whole process, however many fixtures read a depth image.
        if (!registeredProgram) {
            // The vertex stage needs no vertex data. Vertex ids 0, 1 and 2 give p = (0,0), (2,0)
            // and (0,2), so the corners lie at (-1,-1), (3,-1) and (-1,3): one triangle that
            // covers the whole image, with vUV running from 0 to 1 across the visible part.
            ShaderLibrary::Register("test_depth_view",
                                    "out vec2 vUV;\nvoid main() {\n vec2 p = vec2(float((gl_VertexID << 1) & 2), "
                                    "float(gl_VertexID & 2));\n vUV = p;\n gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n",
                                    "in vec2 vUV;\nuniform sampler2D _CameraDepth;\nout vec4 fragColor;\nvoid main() {\n float "
                                    "d = texture(_CameraDepth, vUV).r;\n fragColor = vec4(d, d, d, 1.0);\n}\n");
            registeredProgram = true;
        }
        Material view(ShaderKind::Unlit, "depth view");
        view.program = "test_depth_view";
        auto out = std::make_shared<RenderTarget>(depth->Width(), depth->Height(), false);
        renderer->Blit(*depth, out.get(), &view);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        renderer->Backend().ReadPixels(out.get(), w, h, px);
        return px;
    }
    // Grey level of the depth image where a world point falls (image the size of depth).
    static int At(const std::vector<uint8_t>& px, const RenderTargetPtr& depth, const Camera& cam, const Vec3& p) {
        const Vec3 s = cam.WorldToScreenPoint(p, depth->Width(), depth->Height());
        // Screen y counts up from the bottom while the rows run from the top, hence the flip: in
        // an image 90 high, y = 0 is row 89. The clamp keeps the index in range, so a point
        // outside the picture reads the nearest edge pixel instead.
        const int x = std::clamp(int(s.x), 0, depth->Width() - 1), y = std::clamp(depth->Height() - 1 - int(s.y), 0, depth->Height() - 1);
        // Four bytes per pixel, of which the red one is returned; green and blue hold the same
        // value. In an image 160 wide, x = 10 and y = 2 start at byte (2 * 160 + 10) * 4 = 1320.
        return px[(size_t(y) * size_t(depth->Width()) + size_t(x)) * 4];
    }
};

// The window goes back through the reference because the GL backend draws with its context: the
// caller must keep it alive longer than the fixture that takes the backend. Null means no window
// could be made, and the tests then skip.
std::unique_ptr<RenderBackend> GL(std::unique_ptr<Window>& window) {
    std::string why;
    window = rendertest::MakeTestWindow(kW, kH, false, why);
    return window ? CreateGLRenderBackend(false) : nullptr;
}

}  // namespace

TEST(DepthCaptureRender, DrawsOnlyTheRegisteredObjects) {
    std::unique_ptr<Window> window;
    auto backend = GL(window);
    if (!backend) GTEST_SKIP() << "no GL context";
    // The water depth settings are static, so a divisor left by another test would otherwise
    // decide whether this capture runs.
    WaterDepthSettings::Reset();
    Fixture f(std::move(backend));
    CameraDepthCapture* capture = f.AddCapture();
    f.engine.RunFrames(2);
    ASSERT_TRUE(capture->CapturedLastFrame());
    ASSERT_TRUE(capture->depthTexture);
    EXPECT_EQ(capture->depthTexture->Width(), kW / 2);
    const auto px = f.ReadDepth(capture->depthTexture);
    ASSERT_FALSE(px.empty());
    // The probe lies on the upper half of the box's front face. The limit of 250 rather than 255
    // asks for a clear difference from the empty background.
    EXPECT_LT(Fixture::At(px, capture->depthTexture, *f.lens, Vec3(-3, 0.5f, -1)), 250) << "the registered box";
    EXPECT_EQ(Fixture::At(px, capture->depthTexture, *f.lens, Vec3(3, 0.5f, -1)), 255) << "the other box is not drawn";
    EXPECT_EQ(Fixture::At(px, capture->depthTexture, *f.lens, Vec3(0, 0, 6)), 255) << "nothing between them";
    EXPECT_EQ(f.registered->Layer(), 0) << "back in its own layer after the capture";
    // The sea's material got the image, marked fresh.
    EXPECT_NE(f.water->GetTargetTexture("_CameraDepthTexture"), nullptr);
    EXPECT_EQ(f.water->GetFloat("_ShoreFoam"), 1.0f);
}

TEST(DepthBufferRender, StaticMeshesKeepTheirPlaceDynamicOnesFollow) {
    std::unique_ptr<Window> window;
    auto backend = GL(window);
    if (!backend) GTEST_SKIP() << "no GL context";
    Fixture f(std::move(backend));
    SceneObject* o = f.engine.CreateObject("DepthBuffer");
    o->SetActive(false);
    auto* buffer = o->AddComponent<RenderToDepthBuffer>();
    buffer->dontDestroyOnLoad = false;
    buffer->registerMaterials = {f.water};
    // The lists are filled before the object is switched on, so the static box is recorded where
    // it stands now, at z = 0. Its later move must not show in the depth image.
    buffer->staticMeshFilters = {f.registered->GetComponent<MeshRenderer>()};
    buffer->dynamicMeshFilters = {f.other->GetComponent<MeshRenderer>()};
    o->SetActive(true);
    // The buffer is driven from the lens: this callback sits on the camera's own object and links
    // that camera's rendering to the buffer.
    auto* cb = f.lens->Owner().AddComponent<CameraPreRendererCallback>();
    cb->renderToDepthBuffer = buffer;
    // Both move 2 m towards the lens after the buffer was made: only the dynamic one follows.
    f.registered->GetTransform().SetPosition(Vec3(-3, 0, -2));
    f.other->GetTransform().SetPosition(Vec3(3, 0, -2));
    f.engine.RunFrames(1);
    ASSERT_TRUE(buffer->DrewLastFrame());
    const auto px = f.ReadDepth(buffer->depthTexture);
    const int staticFace = Fixture::At(px, buffer->depthTexture, *f.lens, Vec3(-3, 0.5f, -1));
    // The mirror point of the static box's front face: the dynamic box now stands 2 m nearer.
    const int dynamicFace = Fixture::At(px, buffer->depthTexture, *f.lens, Vec3(3, 0.5f, -1));
    EXPECT_LT(staticFace, 255);
    // Had neither box moved, the two mirrored probes would read the same grey. The dynamic box now
    // spans z = -3 to -1, so the ray through its probe meets a surface closer to the lens and
    // reads darker.
    EXPECT_LT(dynamicFace, staticFace) << "the moved dynamic box is nearer the lens; the static one stayed";
    // Below the static box's old outline, where only a box that had moved nearer would show.
    EXPECT_EQ(Fixture::At(px, buffer->depthTexture, *f.lens, Vec3(-3, -1.4f, -2.9f)), 255);
    // This point is on the moved box's front face, just above its lower edge at y = -1. The same
    // ray is already down at about y = -2 when it reaches z = -1, under where the box stood
    // before, so only a box that has moved can cover this pixel.
    EXPECT_LT(Fixture::At(px, buffer->depthTexture, *f.lens, Vec3(3, -0.9f, -3)), 255);

    // Entries are removed by the id of the scene object, not of its renderer. This empties both
    // lists, so the next frame has nothing to draw and the water's foam flag must fall back to 0.
    buffer->RemoveStaticRenderer(RenderToDepthBuffer::IdOf(*f.registered));
    buffer->RemoveDynamicRenderer(RenderToDepthBuffer::IdOf(*f.other));
    f.engine.RunFrames(1);
    EXPECT_FALSE(buffer->DrewLastFrame()) << "an empty list draws nothing";
    EXPECT_EQ(f.water->GetFloat("_ShoreFoam"), 0.0f);
}

// The first case meets every condition; the others break one: the view of the sea, the box in
// view, its height over the water, or the quality switch. The foam flag must follow the decision,
// or the sea would read an image that was not refreshed.
TEST(DepthCapture, DrawsOnlyWhenFoamCanShow) {
    struct Case {
        const char* name;
        Vec3 lookAt;          // from (0, 4, -12)
        Vec3 boxAt;           // the registered box
        int downSample;       // the quality's divisor
        bool expectCapture;
    } cases[] = {
        {"boxes in view over the sea", Vec3(0, 0, 0), Vec3(-3, 0, 0), 4, true},
        {"looking up at the sky", Vec3(0, 30, 0), Vec3(-3, 0, 0), 4, false},
        {"the registered box behind the lens", Vec3(0, 0, 0), Vec3(0, 0, -30), 4, false},
        {"the registered box high above the water", Vec3(0, 4, 12), Vec3(-3, 4, 12), 4, false},
        {"switched off by the quality", Vec3(0, 0, 0), Vec3(-3, 0, 0), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaterDepthSettings::captureDownSample = c.downSample;
        Fixture f;  // null renderer
        // lookAt is a point, so the lens position is subtracted to get a direction: (0, 30, 0)
        // becomes (0, 26, 12), steeply upwards, and (0, 4, 12) becomes (0, 0, 24), level.
        f.lens->GetTransform().SetRotation(Math::LookRotation(c.lookAt - Vec3(0, 4, -12)));
        f.registered->GetTransform().SetPosition(c.boxAt);
        CameraDepthCapture* capture = f.AddCapture();
        // AddCapture set a divisor of 2 on the component; 0 leaves the choice to the shared
        // quality setting, so 4 lets the first case draw and 0 switches the last one off.
        capture->resolutionDownSample = 0;
        f.engine.RunFrames(1);
        EXPECT_EQ(capture->CapturedLastFrame(), c.expectCapture);
        EXPECT_EQ(f.water->GetFloat("_ShoreFoam"), c.expectCapture ? 1.0f : 0.0f);
        // Switched off with the camera (a sky level): the sea stops reading the image.
        capture->Owner().SetActive(false);
        EXPECT_EQ(f.water->GetFloat("_ShoreFoam"), 0.0f);
        EXPECT_EQ(capture->gameObjects.size(), 1u) << "registered objects stay registered";
    }
    WaterDepthSettings::Reset();
}

TEST(CameraCullingDistances, EachMaskSetsItsHighestLayer) {
    struct Case {
        uint32_t mask;
        float distance;
        int layer;
    } cases[] = {{1u << 11, 450.0f, 11}, {(1u << 3) | (1u << 9), 80.0f, 9}, {0u, 20.0f, 31}, {0x80000001u, 5.0f, 31}};
    // Only the highest set bit counts: layers 3 and 9 together give the distance to 9 alone, and
    // bits 0 and 31 give it to 31. An empty mask also lands on 31. The remaining layers stay at 0.
    for (const Case& c : cases) {
        const auto d = CameraCullingDistances::Distances({{c.mask, c.distance}});
        for (int i = 0; i < Layers::Count; ++i) EXPECT_EQ(d[size_t(i)], i == c.layer ? c.distance : 0.0f) << "mask " << c.mask << " layer " << i;
    }
}

TEST(CameraCullingDistances, FarThingsOfALayerAreNotDrawn) {
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine);
    renderer->fog.enabled = false;
    SceneObject* cam = engine.CreateObject("cam");
    cam->SetActive(false);
    // The far plane lies well beyond everything in the scene, so a thing that goes missing was
    // dropped by its layer's distance and not by the camera's range.
    cam->AddComponent<Camera>()->farClipPlane = 2000.0f;
    cam->AddComponent<CameraCullingDistances>()->datas = {{1u << 11, 450.0f}};
    cam->SetActive(true);
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(2.0f), Color::White());
    auto mesh = std::make_shared<Mesh>(b.data);
    // (layer, distance ahead): props near and far, track far.
    const std::pair<int, float> things[] = {{11, 100.0f}, {11, 800.0f}, {8, 800.0f}};
    for (auto [layer, z] : things) {
        SceneObject* o = engine.CreateObject("thing");
        o->GetTransform().SetPosition(Vec3(0, 0, z));
        o->SetLayer(layer);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->materials = {std::make_shared<Material>()};
    }
    engine.RunFrames(1);
    // The prop at 100 m is within its layer's 450 m and the one at 800 m is not. The track piece
    // at 800 m stays, because layer 8 has no distance of its own and a 0 there does not cull.
    EXPECT_EQ(renderer->Stats().visibleRenderers, 2);
    EXPECT_EQ(renderer->Stats().culledRenderers, 1) << "only the far prop";
}

TEST(RenderQualityWater, EachPresetPicksItsCaptureOnARealTrack) {
    struct Case {
        RenderQuality quality;
        bool capture;  // the depth camera is on
        bool buffer;   // the fixed depth list exists
        int downSample;
    } cases[] = {{RenderQuality::Low, false, true, 8}, {RenderQuality::Default, true, false, 4}, {RenderQuality::High, true, false, 2}};
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(RenderQualityName(c.quality));
        // Applied before the level is built, because the preset shows in what the build produces:
        // the fixed depth buffer exists only under Low, and the depth camera is active only under
        // the other two.
        ApplyRenderQuality(c.quality);
        Engine engine;
        engine.AddSystem<PhysicsWorld>();
        engine.AddSystem<Renderer>(engine);
        std::string error;
        LevelRun run(engine, *data, "car_1", false, error);
        ASSERT_TRUE(run.Ok()) << error;
        engine.RunFrames(1);
        SceneObject* cam = nullptr;
        SceneObject* pillars = nullptr;
        for (Transform* t : run.built.root->GetTransform().Children()) {
            if (t->Owner().name == "DepthCamera") cam = &t->Owner();
            if (t->Owner().name == "Pillars") pillars = &t->Owner();
        }
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(pillars, nullptr);
        EXPECT_EQ(cam->ActiveSelf(), c.capture);
        auto* capture = cam->GetComponent<CameraDepthCapture>();
        ASSERT_NE(capture, nullptr);
        bool listed = false;
        // Under Low the pillars must be missing from the capture's list, since the fixed buffer
        // does the work there.
        for (auto& o : capture->gameObjects) listed |= o.Get() == pillars;
        EXPECT_EQ(listed, c.capture) << "the pillars stand in the sea";
        RenderToDepthBuffer* buffer = engine.FindObjectOfType<RenderToDepthBuffer>();
        EXPECT_EQ(buffer != nullptr, c.buffer);
        if (buffer) {
            // The divisor column is checked in two places: 8 for Low on the buffer itself, 4 and 2
            // for the others in the shared capture setting.
            EXPECT_EQ(buffer->resolutionDownsample, c.downSample);
            EXPECT_FALSE(buffer->staticRenderDatas.empty());
        }
        if (c.capture) {
            EXPECT_EQ(WaterDepthSettings::captureDownSample, c.downSample);
        }
    }
    // Quality settings are shared by the whole process; without this the last case's High would
    // carry over into later tests.
    ApplyRenderQuality(RenderQuality::Default);
    QualitySettings::Reset();
    WaterDepthSettings::Reset();
}

TEST(ReflectionProbe, SkyImageLooksLikeTheSkyItWasBakedFrom) {
    SkySettings sky;
    sky.cloudCover = 0.0f;
    const Vec3 sun = Math::Normalize(Vec3(0.3f, -0.8f, 0.5f));
    const TexturePtr t = BakeSkyReflection(sky, sun, Color::White(), 64, 32);
    ASSERT_EQ(t->Width(), 64);
    // Straight up, straight down, close to the horizon and one slanted direction. The last two are
    // not unit length, so they are normalised for SkyColor, while ReflectionUV gets them as they
    // are.
    for (const Vec3& d : {Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(1, 0.05f, 0), Vec3(-0.4f, 0.3f, -0.8f)}) {
        const Vec2 uv = ReflectionUV(d);
        // A uv of exactly 1 would give column 64 or row 32, one past the end, so both are held to
        // the last texel.
        const Color got = t->GetPixel(std::min(63, int(uv.x * 64)), std::min(31, int(uv.y * 32)));
        const Color want = SkyColor(sky, Math::Normalize(d), sun, Color::White());
        EXPECT_NEAR(got.r, want.r, 0.08f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(got.b, want.b, 0.08f) << d.x << " " << d.y << " " << d.z;
    }
    Engine engine;
    SceneObject* o = engine.CreateObject("probe");
    o->SetActive(false);
    auto* probe = o->AddComponent<ReflectionProbe>();
    auto* setup = o->AddComponent<ReflectionSetup>();
    setup->reflectionPrope = probe;
    setup->reflectionMap = t;
    // Filling in the setup's fields changes nothing yet; the probe receives the map when the
    // object is switched on.
    EXPECT_EQ(probe->texture, nullptr);
    o->SetActive(true);
    EXPECT_EQ(probe->texture, t);
}

TEST(DepthCapture, AFloatingCarIsCapturedAndChurnsFoamUntilTheReset) {
    WaterDepthSettings::Reset();
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    engine.AddSystem<Renderer>(engine);
    std::string error;
    LevelRun run(engine, *data, "car_1", false, error);
    ASSERT_TRUE(run.Ok()) << error;
    const float sea = data->environment.seaLevel;
    const Vec3 at = data->start.position + Vec3(60.0f, 0.0f, 0.0f);
    SceneObject* lens = engine.CreateObject("Lens");
    // The lens stands 12 m to the side and 6 m above the sea, and the direction (12, -6, 0) points
    // it exactly at the water surface where the car will come down.
    lens->GetTransform().SetPosition(Vec3(at.x - 12.0f, sea + 6.0f, at.z));
    lens->GetTransform().SetRotation(Math::LookRotation(Vec3(12.0f, -6.0f, 0.0f)));
    lens->AddComponent<Camera>();
    ConnectOceanToCamera(*run.built.level, *lens);
    OceanCollison* trigger = run.built.level->GetOceanCollision<OceanCollison>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_TRUE(trigger->waterFoamCapture && trigger->foamParticles);
    CameraDepthCapture* capture = CameraDepthCapture::Current();
    ASSERT_NE(capture, nullptr);
    engine.RunFrames(1);
    // The count before the car touches the water is the baseline: it must grow while the car
    // floats and return to exactly this number after the restart.
    const size_t standing = capture->gameObjects.size();
    EXPECT_GE(standing, 1u) << "the pillars";
    EXPECT_FALSE(trigger->waterFoamCapture->Owner().ActiveSelf()) << "nothing floats yet";

    RigidBody* body = run.car->GetComponent<RigidBody>();
    // Released 2 m above the sea at 2 m/s downwards, the body's origin needs roughly half a second
    // under this gravity to reach the surface, so several frames must run before the water can
    // react.
    body->GetTransform().SetPosition(Vec3(at.x, sea + 2.0f, at.z));
    body->SetVelocity(Vec3(0.0f, -2.0f, 0.0f));
    engine.RunFrames(40);
    ASSERT_EQ(trigger->HandlerCount(), 1);
    EXPECT_GT(capture->gameObjects.size(), standing) << "the car's parts are registered";
    EXPECT_TRUE(capture->CapturedLastFrame());
    WaterFoamCapture* foam = trigger->waterFoamCapture.Get();
    EXPECT_TRUE(foam->Owner().ActiveSelf());
    EXPECT_TRUE(foam->oceanMaterial->IsKeywordEnabled("FOAM"));
    EXPECT_GT(trigger->foamParticles->ParticleCount(), 0);
    // The two masks complement each other: the foam camera sees the WaterFoam layer and nothing
    // else, and the lens leaves that layer out.
    EXPECT_EQ(foam->GetComponent<Camera>()->cullingMask, 1u << Layers::FromName("WaterFoam"));
    EXPECT_EQ(lens->GetComponent<Camera>()->cullingMask & (1u << Layers::FromName("WaterFoam")), 0u)
        << "the churn is drawn only into the foam image";

    // The restart must undo everything the water did for the car: its parts leave the capture
    // list, the foam camera goes off and the ocean material loses its FOAM keyword, while the
    // pillars stay registered.
    run.Restart();
    engine.RunFrames(2);
    EXPECT_EQ(capture->gameObjects.size(), standing) << "the reset lets go of the car";
    EXPECT_FALSE(foam->Owner().ActiveSelf());
    EXPECT_FALSE(foam->oceanMaterial->IsKeywordEnabled("FOAM"));
}
