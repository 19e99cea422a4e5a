// The tube of "Tube Reef" as the chase camera sees it from inside, rendered off-screen: the
// shell's grid must read as calm glass down the tube, not as a shimmering moire.
#include <gtest/gtest.h>

#include <cmath>

#include "../engine/render/GLTestContext.h"
#include "tests/content/TrackRenderScene.h"
#include "content/builders/LevelRun.h"
#include "engine/core/ContentDir.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/time/Engine.h"
#include "game/session/TrackDataManager.h"

using namespace vantor;

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    float Luma(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f;
    }
    // Mean brightness step between neighbouring pixels in a band of rows: what a moire of
    // sub-pixel lines shows as.
    float Grain(int y0, int y1) const {
        double sum = 0.0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 1; x < w; ++x, ++n) sum += std::fabs(Luma(x, y) - Luma(x - 1, y));
        return n ? static_cast<float>(sum / n) : 0.0f;
    }
};

}  // namespace

TEST(TubeLook, InsideReadsCleanlyDownTheTube) {
    ASSERT_GE(ShaderLibrary::LoadFolder(ContentDir::Path("shaders")), 14);
    rendertest::GLTarget gl;
    if (!gl.Make(320, 180)) GTEST_SKIP() << gl.why;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(5);
    ASSERT_NE(data, nullptr);
    rendertest::TrackRenderScene scene(*data, std::move(gl.backend), 320, 180, false);
    ASSERT_TRUE(scene.run->Ok()) << scene.error;
    Engine& engine = scene.engine;
    Renderer* renderer = scene.renderer;
    // Where the chase camera rides at the tube's mouth, looking down its straight part.
    SceneObject* cam = engine.CreateObject("TubeCamera");
    cam->GetTransform().SetPosition(Vec3(0.0f, 22.5f, 182.0f));
    cam->GetTransform().SetRotation(Math::LookRotation(Vec3(0.0f, -0.08f, 1.0f)));
    cam->AddComponent<Camera>()->depth = 10;
    engine.RunFrames(2);
    Shot s;
    ASSERT_TRUE(renderer->ReadScreen(s.w, s.h, s.px));
    ASSERT_EQ(s.w, 320);
    if (const char* p = std::getenv("TUBE_PNG")) WritePng(p, s.w, s.h, s.px);
    // The far floor and walls (the lower middle of the picture, tens of metres away).
    const float far = s.Grain(s.h / 2 + 4, s.h / 2 + 40);
    EXPECT_LT(far, 0.02f) << "the tube's far floor shimmers";
}
