// The sea and the camera effects drawn by the real GL renderer on track 1: the chase view
// over the water, a car sinking (the view under the surface), the boost flash and the
// wasted look. Each picture is checked against the plain one; with VANTOR_TEST_SHOTS=DIR
// the pictures are also written there as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../engine/render/GLTestContext.h"
#include "tests/content/TrackRenderScene.h"
#include "content/builders/LevelRun.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraFXController.h"
#include "game/cameras/VelkCamera.h"
#include "game/session/TrackDataManager.h"

using namespace vantor;

namespace {
struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Color Mean() const {
        double s[3] = {0, 0, 0};
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c) s[c] += rgba[i + size_t(c)];
        const double n = double(rgba.size() / 4) * 255.0;
        return Color(float(s[0] / n), float(s[1] / n), float(s[2] / n), 1.0f);
    }
};

Picture Grab(Renderer& r, const char* name) {
    Picture p;
    r.ReadScreen(p.w, p.h, p.rgba);
    if (const char* dir = std::getenv("VANTOR_TEST_SHOTS"); dir && !p.rgba.empty())
        WritePng(std::string(dir) + "/" + name + ".png", p.w, p.h, p.rgba);
    return p;
}
}  // namespace

TEST(SeaRender, ChaseViewSinkingBoostAndWasted) {
    rendertest::GLTarget gl;
    if (!gl.Make(640, 360)) GTEST_SKIP() << gl.why;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"));
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders/fx"));
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;

    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    rendertest::TrackRenderScene scene(*data, std::move(gl.backend), 640, 360, true);
    ASSERT_TRUE(scene.run->Ok()) << scene.error;
    Engine& engine = scene.engine;
    Renderer* renderer = scene.renderer;
    LevelRun& run = *scene.run;
    VelkCamera* chase = run.AddChaseCamera();
    ASSERT_NE(chase, nullptr);
    LogCapture log;
    engine.RunFrames(150);
    const Picture plain = Grab(*renderer, "sea_chase");
    ASSERT_FALSE(plain.rgba.empty());

    CameraFXController* fx = CameraFXController::Current();
    ASSERT_NE(fx, nullptr);
    fx->TriggerBoosted();
    engine.RunFrames(12);  // near the flash's peak
    const Picture boost = Grab(*renderer, "boost_flash");
    const Color pb = plain.Mean(), bb = boost.Mean();
    EXPECT_GT(bb.r + bb.g + bb.b, pb.r + pb.g + pb.b + 0.03f) << "the flash brightens the picture";
    engine.RunFrames(80);
    EXPECT_FALSE(fx->Enabled());

    fx->SetWastedEnabled(true);
    engine.RunFrames(2);
    const Picture wasted = Grab(*renderer, "wasted");
    const Color w = wasted.Mean();
    // Grey: the channels close together, unlike the blue sky and sea.
    EXPECT_LT(std::abs(w.b - w.r), std::abs(pb.b - pb.r) * 0.6f);
    fx->SetWastedEnabled(false);

    // Into the sea beside the track: the camera follows the car under.
    RigidBody* body = run.car->GetComponent<RigidBody>();
    const Vec3 at = data->start.position + Vec3(40.0f, 0.0f, 30.0f);
    body->GetTransform().SetPosition(Vec3(at.x, data->environment.seaLevel + 2.0f, at.z));
    body->SetVelocity(Vec3(0.0f, -3.0f, 8.0f));
    chase->ResetState();
    bool wentUnder = false;
    for (int f = 0; f < 240 && !wentUnder; ++f) {
        engine.RunFrames(1);
        wentUnder = fx->isUnderWaterEnabled;
    }
    ASSERT_TRUE(wentUnder) << "the camera never came within a metre of the surface";
    engine.RunFrames(20);
    const Picture under = Grab(*renderer, "sinking_underwater");
    const Color u = under.Mean();
    EXPECT_GT(u.g + u.b, 2.0f * u.r) << "the water's colour";
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
}
