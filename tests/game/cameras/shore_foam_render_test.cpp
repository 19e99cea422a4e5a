// Shore foam on the real tracks, drawn by the GL renderer: a lens low over the sea looking
// at the foot of a pillar sees white water round it with the depth capture on, and the
// same open water either way. With VANTOR_TEST_SHOTS=DIR the pictures are written there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../engine/render/GLTestContext.h"
#include "tests/content/TrackRenderScene.h"
#include "content/builders/LevelRun.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackLevel.h"
#include "game/water/OceanRendering.h"

using namespace vantor;

namespace {

// A picture read back from the renderer, four bytes to a pixel with the top row first. An empty
// shot keeps w and h at 0, and then Patch finds no pixels and returns 0.
struct Shot {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Mean brightness (0..1) of a square of pixels round (x, y), y from the bottom.
    float Patch(int x, int y, int r) const {
        // Summed in double and divided once at the end, so the mean keeps its precision over many
        // pixels. The square has 2r + 1 pixels to a side: r = 6 averages up to 169 of them.
        double s = 0;
        int n = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx) {
                // Pixels off the picture are left out of both the sum and the count, so a square
                // hanging over the edge is not darkened by it. A square wholly outside gives 0.
                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                // Turns y from the bottom into a row from the top. In a 640 x 360 picture (0, 0)
                // is row 359, so its bytes start at 359 * 640 * 4 = 919040.
                const size_t i = (size_t(h - 1 - yy) * size_t(w) + size_t(xx)) * 4;
                // The three colours add up to at most 765, which the divisor brings to 1. Alpha
                // takes no part.
                s += (rgba[i] + rgba[i + 1] + rgba[i + 2]) / (3.0 * 255.0);
                ++n;
            }
        return n ? float(s / n) : 0.0f;
    }
};

// Reads the current screen and, when the environment variable is set, also writes it as a PNG. An
// empty read is returned as it is, and the caller has to check for it.
Shot Grab(Renderer& r, const std::string& name) {
    Shot s;
    r.ReadScreen(s.w, s.h, s.rgba);
    if (const char* dir = std::getenv("VANTOR_TEST_SHOTS"); dir && !s.rgba.empty())
        WritePng(std::string(dir) + "/" + name + ".png", s.w, s.h, s.rgba);
    return s;
}

// The foot of the pillar nearest the start platform: the lowest corners of the pillars'
// mesh lie two metres under the sea.
bool PillarFoot(SceneObject& root, float sea, const Vec3& near, Vec3& foot) {
    // Looks only at the root's direct children and decides on the first one called Pillars:
    // without a mesh there the search ends in failure and does not go on to the next child.
    for (Transform* c : root.GetTransform().Children()) {
        if (c->Owner().name != "Pillars") continue;
        auto* r = c->Owner().GetComponent<MeshRenderer>();
        if (!r || !r->mesh) return false;
        float best = 1e9f;
        // Vertices are compared with the sea level and the start position directly, without the
        // object's transform, so the mesh must hold its positions in world space. The one metre
        // margin keeps the corners at two metres' depth and drops those at or above the surface.
        for (const Vec3& p : r->mesh->Data().positions)
            if (p.y < sea - 1.0f && Math::Magnitude(p - near) < best) {
                best = Math::Magnitude(p - near);
                foot = p;
            }
        // Still the starting value when no vertex lay deep enough. The foot argument is then
        // unchanged and must not be used.
        return best < 1e9f;
    }
    return false;
}

}  // namespace

TEST(ShoreFoamRender, FoamRoundPillarsNotInOpenWater) {
    std::string why;
    auto window = rendertest::MakeTestWindow(640, 360, false, why);
    // A machine without a GL context skips the test and shows the reason, so it does not count as
    // a failure.
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"));
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders/fx"));
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    for (int level : {1, 3, 5}) {
        SCOPED_TRACE("track " + std::to_string(level));
        const LevelData* data = tracks.Track(level);
        ASSERT_NE(data, nullptr);
        // Made anew for each track, because the scene takes the backend over by move.
        auto backend = CreateGLRenderBackend(false);
        if (!backend) GTEST_SKIP() << "GL backend unavailable";
        // The settings are static and the end of each pass has the capture switched off. Resetting
        // here as well covers a run in which a fatal assertion left an earlier test before its own
        // reset.
        WaterDepthSettings::Reset();
        rendertest::TrackRenderScene scene(*data, std::move(backend), 640, 360, false);
        ASSERT_TRUE(scene.run->Ok()) << scene.error;
        Engine& engine = scene.engine;
        Renderer* renderer = scene.renderer;
        LevelRun& run = *scene.run;
        const float sea = data->environment.seaLevel;
        Vec3 foot;
        ASSERT_TRUE(PillarFoot(*run.built.root, sea, data->start.position, foot));
        // Lifts the point from the pillar's buried corner to the waterline, so that the aim and
        // both sample points below refer to the surface.
        foot.y = sea;
        // Low over the water, a little off the pillar's face.
        SceneObject* lens = engine.CreateObject("Lens");
        // Nine metres off along both x and z puts the lens about 12.7 m away over the water and
        // 3.5 m above it, a flat view in which the waterline stays in sight.
        const Vec3 eye = foot + Vec3(9.0f, 3.5f, -9.0f);
        lens->GetTransform().SetPosition(eye);
        lens->GetTransform().SetRotation(Math::LookRotation(foot + Vec3(0, 1.0f, 0) - eye));
        auto* cam = lens->AddComponent<Camera>();
        cam->farClipPlane = 1500.0f;
        cam->depth = 5;
        ConnectOceanToCamera(*run.built.level, *lens);
        if (auto* ocean = run.built.level->GetOceanRendering<OceanRendering>(); ocean && ocean->material)
            ocean->material->SetFloat("_Glitter", 0.0f);  // sparkles would move between the two pictures
        engine.RunFrames(3);
        CameraDepthCapture* capture = CameraDepthCapture::Current();
        ASSERT_NE(capture, nullptr);
        // Proves that the first picture was really taken with the capture on. Without this a
        // capture that never ran would show up only as missing foam.
        EXPECT_TRUE(capture->CapturedLastFrame());
        const Shot with = Grab(*renderer, "shore_foam_" + std::to_string(level));
        // Zero switches the capture off, which the check after the next frames confirms.
        // Everything else in the scene stays, so the difference between the pictures comes from
        // the capture.
        WaterDepthSettings::captureDownSample = 0;
        engine.RunFrames(2);
        EXPECT_FALSE(capture->CapturedLastFrame());
        const Shot without = Grab(*renderer, "shore_plain_" + std::to_string(level));
        ASSERT_FALSE(with.rgba.empty());

        // Where the pillar meets the water, and a patch of open water well to its side.
        const Vec3 at = cam->WorldToScreenPoint(foot, 640, 360);
        const Vec3 open = cam->WorldToScreenPoint(foot + Vec3(-6.0f, 0, -14.0f), 640, 360);
        // Screen y counts from the bottom, as Patch expects, so taking 4 off moves the square down
        // from the waterline onto the water in front of the pillar.
        const float foamGain = with.Patch(int(at.x), int(at.y) - 4, 6) - without.Patch(int(at.x), int(at.y) - 4, 6);
        const float openGain = with.Patch(int(open.x), int(open.y), 6) - without.Patch(int(open.x), int(open.y), 6);
        // A gain of 0.08 is about 20 of 255 brightness steps, while the open patch may drift by
        // fewer than 8 either way. The two limits together tell foam at the pillar from a sea that
        // became brighter everywhere.
        EXPECT_GT(foamGain, 0.08f) << "white water where the pillar stands";
        EXPECT_LT(std::abs(openGain), 0.03f) << "open water unchanged";
        WaterDepthSettings::Reset();
    }
}

TEST(ShoreFoamRender, AFloatingCarRingsItselfWithFoam) {
    rendertest::GLTarget gl;
    if (!gl.Make(640, 360)) GTEST_SKIP() << gl.why;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"));
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;
    WaterDepthSettings::Reset();
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = tracks.Track(1);
    ASSERT_NE(data, nullptr);
    rendertest::TrackRenderScene scene(*data, std::move(gl.backend), 640, 360, false);
    ASSERT_TRUE(scene.run->Ok()) << scene.error;
    Engine& engine = scene.engine;
    Renderer* renderer = scene.renderer;
    LevelRun& run = *scene.run;
    const float sea = data->environment.seaLevel;
    // Sixty metres to the side of the start platform. Only x and z are used from here on, as the
    // heights are taken from the sea level.
    const Vec3 at = data->start.position + Vec3(60.0f, 0.0f, 0.0f);
    SceneObject* lens = engine.CreateObject("Lens");
    const Vec3 eye(at.x - 10.0f, sea + 5.0f, at.z - 4.0f);
    lens->GetTransform().SetPosition(eye);
    lens->GetTransform().SetRotation(Math::LookRotation(Vec3(at.x, sea, at.z) - eye));
    auto* cam = lens->AddComponent<Camera>();
    cam->farClipPlane = 1500.0f;
    cam->depth = 5;
    ConnectOceanToCamera(*run.built.level, *lens);
    auto* ocean = run.built.level->GetOceanRendering<OceanRendering>();
    ASSERT_TRUE(ocean && ocean->material);
    ocean->material->SetFloat("_Glitter", 0.0f);
    RigidBody* body = run.car->GetComponent<RigidBody>();
    // Dropped from 1.5 m above the surface with a small downward speed, so the car enters the
    // water by itself. The 90 frames let it fall and float before the picture is taken.
    body->GetTransform().SetPosition(Vec3(at.x, sea + 1.5f, at.z));
    body->SetVelocity(Vec3(0.0f, -1.0f, 0.0f));
    engine.RunFrames(90);
    const Shot with = Grab(*renderer, "floating_car_foam");
    ASSERT_FALSE(with.rgba.empty());
    // The same moment without either foam: the capture and the churn switched off.
    WaterDepthSettings::captureDownSample = 0;
    ocean->material->DisableKeyword("FOAM");
    // A single frame is enough for both switches and leaves the car and the waves almost where
    // they were, so the pictures stay comparable.
    engine.RunFrames(1);
    const Shot without = Grab(*renderer, "floating_car_plain");
    ocean->material->EnableKeyword("FOAM");
    WaterDepthSettings::Reset();
    // Water round the car, a little in front of it.
    const Vec3 p = cam->WorldToScreenPoint(body->Position() + Vec3(-2.2f, 0.0f, 0.0f) + Vec3(0, sea - body->Position().y, 0), 640, 360);
    // A lower bar than at the pillars: 0.015 is about 4 of 255 brightness steps, averaged over a
    // square of 17 x 17 pixels.
    EXPECT_GT(with.Patch(int(p.x), int(p.y), 8) - without.Patch(int(p.x), int(p.y), 8), 0.015f) << "white water round the car";
}
