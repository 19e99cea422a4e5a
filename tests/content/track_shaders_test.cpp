#include <gtest/gtest.h>

#include <set>

#include "../engine/render/GLTestContext.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"

using namespace vantor;

namespace {
const char* kPrograms[] = {"track_asphalt",     "track_asphalt_side",   "track_wall",           "track_wall_cap",
                           "track_metal",       "track_metal_rainbow",  "track_tube_ring",      "track_tube_shell",
                           "track_dot",         "track_gutter",         "platform_metal",       "platform_target_ring",
                           "platform_target_band", "arrow",            "car_paint"};

// A box drawn with a library program, one- or two-sided, in the two colours most programs read.
MeshRenderer* ProgramBox(Engine& engine, const std::shared_ptr<Mesh>& mesh, const char* program, bool twoSided,
                         const Color& a, const Color& b) {
    auto* r = engine.CreateObject(program)->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    auto mat = std::make_shared<Material>(ShaderKind::Lit, program);
    mat->program = program;
    mat->doubleSided = twoSided;
    mat->SetColor("_ColorA", a);
    mat->SetColor("_ColorB", b);
    mat->SetVector("_MainTex_ST", Vec4(1, 1, 0, 0));
    r->materials = {mat};
    return r;
}

void CompileAll(bool gles) {
    std::vector<std::string> errors;
    ASSERT_GE(ShaderLibrary::LoadFolder(ContentDir::Path("shaders"), &errors), 14);
    EXPECT_TRUE(errors.empty());
    rendertest::GLTarget gl;
    if (!gl.Make(64, 64, gles)) GTEST_SKIP() << gl.why;
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(64, 64);
    engine.CreateObject("cam")->AddComponent<Camera>();
    engine.CreateObject("sun")->AddComponent<DirectionalLight>()->GetTransform().SetRotation(Math::Euler(50, 0, 0));
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(4.0f), Color::White());
    auto mesh = std::make_shared<Mesh>(b.data);
    // Each program drawn one-sided and two-sided: a two-sided material's program lights back
    // faces with light of their own, compiled in only for it.
    for (const char* name : kPrograms)
        for (bool twoSided : {false, true})
            ProgramBox(engine, mesh, name, twoSided, Color(1, 0, 0), Color(0, 0, 1))->GetTransform().SetPosition(Vec3(0, 0, 6));
    LogCapture log;
    // Without and with the shadow map: the lookup is compiled in only for the second.
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;
    engine.RunFrames(1);
    QualitySettings::shadows = ShadowQuality::All;
    engine.RunFrames(1);
    QualitySettings::Reset();
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}
}  // namespace

TEST(TrackShaders, LibraryReadsTheFolder) {
    ASSERT_GE(ShaderLibrary::LoadFolder(ContentDir::Path("shaders")), 14);
    for (const char* name : kPrograms) {
        const ShaderProgramSource* s = ShaderLibrary::Find(name);
        ASSERT_NE(s, nullptr) << name;
        // Every fragment body gets the shared lighting in front of it.
        EXPECT_NE(s->fragment.find("vec3 Shade("), std::string::npos) << name;
        EXPECT_NE(s->vertex.find("uViewProjection"), std::string::npos) << name;
    }
    std::vector<std::string> errors;
    EXPECT_EQ(ShaderLibrary::LoadFolder("/nonexistent/shaders", &errors), 0);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(TrackShaders, CompileOnDesktopGL) { CompileAll(false); }

// The track programs light a pixel from what the vertex stage worked out (Lit); the picture
// must be the one the full lighting per pixel gives (Fog(Shade(...))): the sun's side and
// the shade's side of a box, its faces seen from inside where both sides are drawn, near and
// deep in the fog.
TEST(TrackShaders, TheVertexLitPathDrawsWhatTheFullLightingDraws) {
    ASSERT_GE(ShaderLibrary::LoadFolder(ContentDir::Path("shaders")), 14);
    const ShaderProgramSource* wall = ShaderLibrary::Find("track_wall");
    ASSERT_NE(wall, nullptr);
    std::string reference = wall->fragment;
    const std::string fast = "Lit(albedo, 0.05, 1.0)";
    const size_t at = reference.find(fast);
    ASSERT_NE(at, std::string::npos);
    reference.replace(at, fast.size(), "Fog(Shade(albedo, SurfaceNormal(), 0.05), 1.0)");
    ShaderLibrary::Register("track_wall_reference", wall->vertex, reference);

    rendertest::GLTarget gl;
    if (!gl.Make(160, 90, false)) GTEST_SKIP() << gl.why;
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(160, 90);
    renderer->fog.start = 10.0f;
    renderer->fog.end = 60.0f;
    auto* cam = engine.CreateObject("cam")->AddComponent<Camera>();
    cam->GetTransform().SetPositionAndRotation(Vec3(0, 0, 0), Math::Euler(0, 20, 0));
    engine.CreateObject("sun")->AddComponent<DirectionalLight>()->GetTransform().SetRotation(Math::Euler(40, 60, 0));
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(4.0f), Color::White());
    auto mesh = std::make_shared<Mesh>(b.data);
    struct Shot {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
    };
    auto draw = [&](const char* program, bool twoSided) {
        std::vector<SceneObject*> made;
        // A box ahead, one far in the fog, and one round the camera (seen from inside where
        // both sides are drawn: it then fills the picture).
        for (const Vec3& p : {Vec3(-2, -1, 14), Vec3(9, 1, 34), Vec3(0, 0, 0)}) {
            SceneObject& o = ProgramBox(engine, mesh, program, twoSided, Color(0.8f, 0.3f, 0.2f), Color(0.9f, 0.9f, 0.7f))->Owner();
            o.GetTransform().SetPositionAndRotation(p, Math::Euler(15, 35, 0));
            made.push_back(&o);
        }
        engine.RunFrames(1);
        Shot s;
        EXPECT_TRUE(renderer->ReadScreen(s.w, s.h, s.px));
        for (SceneObject* o : made) engine.DestroyImmediate(o);
        return s;
    };
    LogCapture log;
    // The game's default: no shadow map (with it both paths light per pixel).
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;
    for (bool twoSided : {false, true}) {
        const Shot fastShot = draw("track_wall", twoSided), slow = draw("track_wall_reference", twoSided);
        ASSERT_EQ(fastShot.px.size(), slow.px.size());
        ASSERT_FALSE(fastShot.px.empty());
        int worst = 0;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < fastShot.px.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(fastShot.px[i + c]) - int(slow.px[i + c])));
            worst = std::max(worst, d);
            colours.insert(uint32_t(slow.px[i]) << 16 | uint32_t(slow.px[i + 1]) << 8 | slow.px[i + 2]);
        }
        // They could part only where the sun's angle changes sign inside a triangle (a box has
        // none): a few levels of rounding at most.
        EXPECT_LE(worst, 6) << (twoSided ? "two-sided" : "one-sided");
        EXPECT_GT(colours.size(), 20u) << "lit faces and fog in the picture";
    }
    QualitySettings::Reset();
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}
TEST(TrackShaders, CompileOnGLES3) { CompileAll(true); }
