// The map's track pictures rendered by the real GL renderer inside the home scene: made on
// the first visit, read back on the next, made again when a level file changes or its
// cached picture is damaged. A car frame goes the same way.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "../../../engine/render/GLTestContext.h"
#include "content/builders/frontend/HomeScene.h"
#include "content/builders/frontend/PictureStudio.h"
#include "engine/core/ContentDir.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/core/SceneIndex.h"
#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/FrontEndServices.h"
#include "game/ui/UIBuildingBlocks.h"
#include "game/frontend/HomeSceneController.h"
#include "game/frontend/MapUIController.h"
#include "game/session/TrackDataManager.h"
#include "game/vehicle/Velk_CarBuilder.h"

using namespace vantor;

// Three visits share one picture folder and differ only in what happened to the files between
// them. The pair of rendered and reused counts then tells which pictures the cache accepted.
TEST(PictureStudio, TrackPicturesAreMadeOnceAndRemadeWhenTheirSourceChanges) {
    rendertest::GLTarget gl;
    // Real rendering needs a GL context; a machine that cannot give one skips the test and reports
    // the reason.
    if (!gl.Make(640, 360)) GTEST_SKIP() << gl.why;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"));
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders/fx"));
    QualitySettings::Reset();
    QualitySettings::shadows = ShadowQuality::Disable;

    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("vantor_studio_" + std::to_string(::getpid()));
    // Leftovers from an earlier run with the same process id would be read back and spoil the
    // first count of three rendered.
    std::filesystem::remove_all(root);
    const std::filesystem::path levels = root / "levels", pictures = root / "pictures";
    std::filesystem::create_directories(levels);
    // Works on copies because a level file is modified further down.
    for (const char* f : {"01.json", "02.json", "03.json"})
        std::filesystem::copy_file(std::filesystem::path(TrackDataManager::DefaultFolder()) / f, levels / f);

    UserData::Unload();
    UserData::Load(false);
    ArchiveAssetCollection::Reset();
    HomeSceneController::ResetProcessFlags();
    FrontEndServices::ResetRemoteFlags();
    Engine engine;
    engine.AddSystem<InputSystem>();
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    // The backend moves into the renderer here, so later code reaches it through
    // renderer->Backend().
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(640, 360);
    UISystem& ui = UISystem::Ensure(engine);
    ui.SetScreenSize(640, 360);
    renderer->SetUIDrawSource(&ui);
    HomeScene home;
    engine.RegisterScene(SceneIndex::garageSceneIndex, [&](Engine& e) {
        HomeSceneOptions o;
        o.music = false;
        o.picturesDir = pictures;
        // Reads the folder anew on each call, which is how a later visit notices the changed level
        // file.
        o.tracks = [&] { return std::make_shared<TrackDataManager>(TrackDataManager::LoadFolder(levels.string())); };
        home = BuildHomeScene(e, o);
    });

    // Opens the map in a fresh home scene and lets the studio finish.
    auto visit = [&] {
        // Runs the scene builder registered above, which replaces home. The counts read at the end
        // therefore belong to this visit alone.
        engine.LoadSceneNow(SceneIndex::garageSceneIndex);
        engine.RunFrames(5);
        home.menu->Play();
        // Idle alone is not enough, since the studio is also idle before the cards have asked for
        // anything; three finished pictures must be counted too. The limit of 200 frames keeps a
        // stuck studio from hanging the test.
        for (int i = 0; i < 200 && !(home.pictures->Idle() && home.pictures->Rendered() + home.pictures->Reused() >= 3); ++i)
            engine.RunFrames(1);
        EXPECT_TRUE(home.pictures->Idle());
        for (TrackViewUIController* card : home.map->trackViews) {
            // Shown through the card's rounded shape: the image's own material carries it.
            auto* mask = card->image->Owner().GetComponent<AlphaMaskUIComponent>();
            if (!mask) {
                // The fatal ASSERT macros need a function returning void, and this lambda returns
                // a pair, so the failure is recorded and the card skipped.
                ADD_FAILURE() << card->Owner().name << " has no mask";
                continue;
            }
            EXPECT_NE(mask->texture, nullptr) << card->Owner().name;
            EXPECT_EQ(card->image->material, mask->RuntimeMaterial()) << card->Owner().name;
            EXPECT_EQ(card->image->material->values.GetTexture("_ColorTex"), mask->texture) << card->Owner().name;
        }
        return std::pair{home.pictures->Rendered(), home.pictures->Reused()};
    };
    auto cached = [&](int n) {
        // Cache names start with the track, a dot and then more, so "track_02." selects one track.
        // Returning all matches lets the caller see a stale picture left beside a new one.
        std::vector<std::filesystem::path> files;
        for (const auto& f : std::filesystem::directory_iterator(pictures))
            if (f.path().filename().string().rfind("track_0" + std::to_string(n) + ".", 0) == 0) files.push_back(f.path());
        return files;
    };

    EXPECT_EQ(visit(), (std::pair{3, 0})) << "first run: every card rendered";
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(cached(n).size(), 1u) << n;
    // A rendered picture is the level, not a blank: it has sky and sea and track in it.
    {
        PictureCache cache(pictures);
        const TrackDataManager list = TrackDataManager::LoadFolder(levels.string());
        const LevelData* d = list.Track(1);
        ASSERT_NE(d, nullptr);
        auto p = cache.Find("track_01", PictureStudio::TrackKey(*d, renderer->Backend().Name()), PictureStudio::trackWidth,
                            PictureStudio::trackHeight);
        ASSERT_TRUE(p);
        int lo = 255, hi = 0;
        // Averages red, green and blue per pixel and skips alpha. A picture of one flat colour
        // gives a spread of 0, while a bright pixel of 220 and a dark one of 70 give 150, well
        // over the 60 required.
        for (size_t i = 0; i < p->rgba.size(); i += 4) {
            const int v = (p->rgba[i] + p->rgba[i + 1] + p->rgba[i + 2]) / 3;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GT(hi - lo, 60) << "a picture with something in it";
    }
    EXPECT_EQ(visit(), (std::pair{0, 3})) << "second run: all read back";

    // Track 2's file changes, track 3's picture is damaged: both are made again.
    { std::ofstream(levels / "02.json", std::ios::app) << "\n"; }
    // Both paths are taken before the next visit, which replaces the pictures.
    const std::filesystem::path old2 = cached(2).front(), damaged = cached(3).front();
    { std::ofstream(damaged, std::ios::trunc) << "scribbled over"; }
    // Tracks 2 and 3 are rendered and track 1 is reused. The added newline leaves the level's JSON
    // values as they were, so the key must follow the file and not just its parsed content.
    EXPECT_EQ(visit(), (std::pair{2, 1}));
    ASSERT_EQ(cached(2).size(), 1u);
    EXPECT_NE(cached(2).front(), old2) << "a new key, the old picture gone";
    ASSERT_EQ(cached(3).size(), 1u);
    // The scribble is only 14 bytes long, so a file above 1000 bytes must have been written again.
    EXPECT_GT(std::filesystem::file_size(cached(3).front()), 1000u);

    // A car frame: rendered once, then read back.
    for (int pass = 0; pass < 2; ++pass) {
        TexturePtr got;
        // The counter already holds the last visit's renders, so each pass looks at the
        // difference: 1 on the first, 0 on the second.
        const int before = home.pictures->Rendered();
        home.pictures->RequestCar(0, [&](TexturePtr t) { got = t; });
        for (int i = 0; i < 20 && !got; ++i) engine.RunFrames(1);
        ASSERT_NE(got, nullptr) << pass;
        EXPECT_EQ(home.pictures->Rendered() - before, pass == 0 ? 1 : 0) << pass;
    }
    home = HomeScene{};
    // The renderer was given the UI system's address, so it is cleared before the engine is torn
    // down.
    renderer->SetUIDrawSource(nullptr);
    UserData::Unload();
    ArchiveAssetCollection::Reset();
    std::filesystem::remove_all(root);
}
