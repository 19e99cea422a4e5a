#include <gtest/gtest.h>

#include <cstdio>

#include "GLTestContext.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"

using namespace vantor;

namespace {

Color Pixel(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
}

// A red cube ahead of the camera over the sky, read back from the screen.
void RenderCubeScene(bool gles) {
    std::string why;
    auto window = rendertest::MakeTestWindow(160, 90, gles, why);
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    auto backend = CreateGLRenderBackend(gles);
    if (!backend) GTEST_SKIP() << "GL backend unavailable";
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
    renderer->SetScreenSize(160, 90);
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
    Color centre = Pixel(px, w, 80, 45);
    EXPECT_GT(centre.r, 0.3f);
    EXPECT_LT(centre.g, 0.2f);
    Color top = Pixel(px, w, 80, 2);  // sky above: blue dominates
    EXPECT_GT(top.b, top.r);
    EXPECT_GT(top.b, 0.5f);

    // Off-screen target read back the same way, and a PNG written.
    auto target = std::make_shared<RenderTarget>(32, 32);
    cam->targetTexture = target;
    engine.RunFrames(1);
    std::vector<uint8_t> tpx;
    ASSERT_TRUE(renderer->Backend().ReadPixels(target.get(), w, h, tpx));
    EXPECT_GT(Pixel(tpx, w, 16, 16).r, 0.3f);
    cam->targetTexture = nullptr;
    std::string path = ::testing::TempDir() + "vantor_gl_test.png";
    renderer->RequestScreenshot(path);
    engine.RunFrames(1);
    EXPECT_TRUE(renderer->LastScreenshotWritten());
    std::remove(path.c_str());
}

}  // namespace

TEST(GLRender, DesktopCoreDrawsCubeSkyAndScreenshot) { RenderCubeScene(false); }
TEST(GLRender, SameShadersCompileAsGlslEs3) { RenderCubeScene(true); }
