// The road's own program seen from above, rendered off-screen: white edge lines, a dashed
// centre line and a grey with grain in between. A road drawn in one flat colour (a program
// that lost its markings) must not pass.
#include <gtest/gtest.h>

#include <cmath>

#include "../engine/render/GLTestContext.h"
#include "content/builders/AsphaltGrain.h"
#include "engine/core/ContentDir.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/time/Engine.h"

using namespace vantor;

TEST(RoadLook, EdgeLinesDashesAndGrainFromAbove) {
    ASSERT_GE(ShaderLibrary::LoadFolder(ContentDir::Path("shaders")), 14);
    rendertest::GLTarget gl;
    const int w = 320, h = 180;
    if (!gl.Make(w, h)) GTEST_SKIP() << gl.why;
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(w, h);
    renderer->fog.enabled = false;
    engine.CreateObject("sun")->AddComponent<DirectionalLight>()->GetTransform().SetRotation(Math::Euler(60, 30, 0));

    // A road 10 m wide and 40 m long, u across (0..1), v along in metres, as the sweeps lay it.
    MeshData road;
    road.submeshes.resize(1);
    for (float z : {0.0f, 40.0f})
        for (float x : {-5.0f, 5.0f}) {
            road.positions.push_back(Vec3(x, 0, z));
            road.normals.push_back(Vec3(0, 1, 0));
            road.uv[0].push_back(Vec2((x + 5.0f) / 10.0f, z));
        }
    road.submeshes[0] = {0, 2, 1, 1, 2, 3};
    auto* r = engine.CreateObject("road")->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(road);
    auto mat = std::make_shared<Material>(ShaderKind::Lit, "track_asphalt");
    mat->program = "track_asphalt";
    mat->doubleSided = true;  // whichever way the quad winds seen from above
    mat->SetColor("_Color", Color(0.36f, 0.37f, 0.41f));
    mat->SetVector("_MainTex_ST", Vec4(1, 1, 0, 0));
    mat->SetTexture("_GrainTex", AsphaltGrainTexture());
    r->materials = {mat};

    // Straight down from 8 m over the middle, the road running up the picture.
    SceneObject* cam = engine.CreateObject("cam");
    cam->GetTransform().SetPosition(Vec3(0, 8, 20));
    cam->GetTransform().SetRotation(Math::LookRotation(Vec3(0, -1, 0), Vec3(0, 0, 1)));
    cam->AddComponent<Camera>();
    engine.RunFrames(1);
    std::vector<uint8_t> px;
    int sw = 0, sh = 0;
    ASSERT_TRUE(renderer->ReadScreen(sw, sh, px));
    ASSERT_EQ(sw, w);
    auto luma = [&](int x, int y) {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f;
    };
    // Metres across the picture at the road's depth: 8 m up with a 60 degree lens.
    const float pxPerMetre = float(h) / (2.0f * 8.0f * std::tan(30.0f * Math::Deg2Rad));
    auto column = [&](float xMetres) { return int(std::lround(w / 2.0f + xMetres * pxPerMetre)); };

    // The edge lines lie 0.15-0.35 m in from each side: bright the whole way along.
    for (float side : {-1.0f, 1.0f}) {
        const int x = column(side * 4.75f);
        int bright = 0;
        for (int y = 0; y < h; ++y) bright += luma(x, y) > 0.7f;
        EXPECT_GT(bright, h * 9 / 10) << "edge line at x " << x;
    }
    // The centre line: 2 m dashes and 2 m gaps, so both show along the middle.
    int dash = 0, gap = 0;
    for (int y = 0; y < h; ++y) {
        const float l = luma(w / 2, y);
        dash += l > 0.7f;
        gap += l < 0.55f;
    }
    EXPECT_GT(dash, h / 4) << "centre dashes";
    EXPECT_GT(gap, h / 4) << "gaps between the dashes";
    // Between the lines: grey asphalt whose grain varies from spot to spot.
    double sum = 0.0, sq = 0.0;
    int n = 0;
    for (int y = 10; y < h - 10; ++y)
        for (int x = column(-3.5f); x < column(-1.0f); ++x, ++n) {
            const float l = luma(x, y);
            sum += l;
            sq += double(l) * l;
        }
    ASSERT_GT(n, 0);
    const double mean = sum / n, spread = std::sqrt(std::max(0.0, sq / n - mean * mean));
    EXPECT_GT(mean, 0.15) << "lit grey";
    EXPECT_LT(mean, 0.6) << "lit grey";
    EXPECT_GT(spread, 0.008) << "the asphalt's grain";
}
