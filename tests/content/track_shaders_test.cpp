#include <gtest/gtest.h>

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
    for (const char* name : kPrograms) {
        auto* r = engine.CreateObject(name)->AddComponent<MeshRenderer>();
        r->GetTransform().SetPosition(Vec3(0, 0, 6));
        r->mesh = mesh;
        auto mat = std::make_shared<Material>(ShaderKind::Lit, name);
        mat->program = name;
        mat->SetColor("_ColorA", Color(1, 0, 0));
        mat->SetColor("_ColorB", Color(0, 0, 1));
        mat->SetVector("_MainTex_ST", Vec4(1, 1, 0, 0));
        r->materials = {mat};
    }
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
TEST(TrackShaders, CompileOnGLES3) { CompileAll(true); }
