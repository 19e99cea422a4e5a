/*
 * Draws small scenes through a real GL backend and judges them by the colours of pixels read back.
 * One scene is drawn with desktop GL and again with GL ES, going to the screen, to an off-screen
 * target and to a PNG; another draws one program in each combination of its switches. The GL
 * target is declared before the engine in both, so the window is destroyed after the renderer that
 * draws into it. Without a GL context the tests skip.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "GLTestContext.h"
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"

using namespace vantor;

namespace {

// Expects tightly packed rows of w pixels, four bytes each: at width 160, pixel (80, 45) starts at
// byte (45 * 160 + 80) * 4 = 29120. The stored alpha is ignored and 1 returned. Nothing checks the
// range, so x and y must lie inside the image.
Color Pixel(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
}

// A red cube ahead of the camera over the sky, read back from the screen.
void RenderCubeScene(bool gles) {
    rendertest::GLTarget gl;
    if (!gl.Make(160, 90, gles)) GTEST_SKIP() << gl.why;
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(160, 90);
    // Fog would blend its own colour into the cube and blur the colour checks.
    renderer->fog.enabled = false;
    auto* cam = engine.CreateObject("cam")->AddComponent<Camera>();
    SceneObject* sun = engine.CreateObject("sun");
    sun->GetTransform().SetRotation(Math::Euler(50, 20, 0));
    sun->AddComponent<DirectionalLight>();
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(2.0f), Color::White());
    auto* r = engine.CreateObject("cube")->AddComponent<MeshRenderer>();
    r->GetTransform().SetPosition(Vec3(0, 0, 6));
    r->mesh = std::make_shared<Mesh>(b.data);
    auto mat = std::make_shared<Material>();
    mat->SetColor("_Color", Color(1, 0, 0, 1));
    r->materials = {mat};
    (void)cam;
    engine.RunFrames(1);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(renderer->ReadScreen(w, h, px));
    ASSERT_EQ(w, 160);
    // The limits are loose because the light scales the material's red; only the hue is being
    // tested.
    Color centre = Pixel(px, w, 80, 45);
    EXPECT_GT(centre.r, 0.3f);
    EXPECT_LT(centre.g, 0.2f);
    Color top = Pixel(px, w, 80, 2);  // sky above: blue dominates
    EXPECT_GT(top.b, top.r);
    EXPECT_GT(top.b, 0.5f);

    // Off-screen target read back the same way, and a PNG written.
    auto target = std::make_shared<RenderTarget>(32, 32);
    // The same camera now draws into the texture. ReadPixels overwrites w and h with the target's
    // size, so (16, 16) is the centre of the 32 by 32 image.
    cam->targetTexture = target;
    engine.RunFrames(1);
    std::vector<uint8_t> tpx;
    ASSERT_TRUE(renderer->Backend().ReadPixels(target.get(), w, h, tpx));
    EXPECT_GT(Pixel(tpx, w, 16, 16).r, 0.3f);
    cam->targetTexture = nullptr;
    std::string path = ::testing::TempDir() + "vantor_gl_test.png";
    // The request is only noted here; the frame that follows writes the file, so the result can be
    // asked for after it.
    renderer->RequestScreenshot(path);
    engine.RunFrames(1);
    EXPECT_TRUE(renderer->LastScreenshotWritten());
    std::remove(path.c_str());
}

}  // namespace

TEST(GLRender, DesktopCoreDrawsCubeSkyAndScreenshot) { RenderCubeScene(false); }
TEST(GLRender, SameShadersCompileAsGlslEs3) { RenderCubeScene(true); }

// A program's optional work is compiled in per combination of switches: a material keyword
// tested with #ifdef, and RECEIVE_SHADOWS where the shadow map is drawn. The same program
// must draw each way, switching back and forth between frames.
TEST(GLRender, KeywordsAndShadowsCompileIntoTheirOwnVariants) {
    rendertest::GLTarget gl;
    if (!gl.Make(64, 64)) GTEST_SKIP() << gl.why;
    // The colour tells which variant ran: BLUE_TINT swaps red for blue and RECEIVE_SHADOWS sets
    // green to 1. With neither it is (1, 0, 0), with both (0, 1, 1). The shadow lookup is
    // multiplied by 0, so the sampler is used but its value does not change the green.
    ShaderLibrary::Register("test_switches", R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)",
                            R"(
uniform sampler2DShadow uShadowMap;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = vec3(1.0, 0.0, 0.0);
#if defined(BLUE_TINT)
    c = vec3(0.0, 0.0, 1.0);
#endif
#ifdef RECEIVE_SHADOWS
    c.g = 1.0 + 0.0 * texture(uShadowMap, vec3(0.5));
#endif
    fragColor = vec4(c, 1.0);
}
)");
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(64, 64);
    renderer->fog.enabled = false;
    engine.CreateObject("cam")->AddComponent<Camera>();
    engine.CreateObject("sun")->AddComponent<DirectionalLight>()->GetTransform().SetRotation(Math::Euler(50, 0, 0));
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(4.0f), Color::White());
    auto* r = engine.CreateObject("box")->AddComponent<MeshRenderer>();
    r->GetTransform().SetPosition(Vec3(0, 0, 6));
    r->mesh = std::make_shared<Mesh>(b.data);
    auto mat = std::make_shared<Material>(ShaderKind::Lit, "switches");
    mat->program = "test_switches";
    r->materials = {mat};
    // The settings are static and outlive the test, so they are put back to defaults before and
    // after the cases.
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;
    // Lines logged while the cases run are reported as failures at the end, so a complaint from
    // the renderer is noticed even when the colours come out right.
    LogCapture log;
    // Uses EXPECT because ASSERT returns nothing and cannot stand in a lambda that returns a
    // colour. An empty read gives black, which matches none of the cases.
    auto centre = [&]() {
        engine.RunFrames(1);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_TRUE(renderer->ReadScreen(w, h, px));
        return px.empty() ? Color::Black() : Pixel(px, w, 32, 32);
    };
    // The third case flips both switches at once, and the last repeats the first to show that an
    // earlier variant is found again after the others.
    struct Case {
        bool keyword, shadows;
        float r, g, b;
    } cases[] = {{false, false, 1, 0, 0}, {true, false, 0, 0, 1}, {false, true, 1, 1, 0}, {true, true, 0, 1, 1},
                 {false, false, 1, 0, 0}};
    for (const Case& c : cases) {
        if (c.keyword) mat->EnableKeyword("BLUE_TINT");
        else mat->DisableKeyword("BLUE_TINT");
        QualitySettings::shadows = c.shadows ? ShadowQuality::All : ShadowQuality::Disable;
        const Color got = centre();
        EXPECT_NEAR(got.r, c.r, 0.05f) << "keyword " << c.keyword << " shadows " << c.shadows;
        EXPECT_NEAR(got.g, c.g, 0.05f) << "keyword " << c.keyword << " shadows " << c.shadows;
        EXPECT_NEAR(got.b, c.b, 0.05f) << "keyword " << c.keyword << " shadows " << c.shadows;
    }
    QualitySettings::Reset();
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}
