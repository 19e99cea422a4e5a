#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "content/builders/LevelBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/spline/MeshOps.h"
#include "engine/spline/SplineMesh.h"
#include "engine/time/Engine.h"
#include "game/session/LandingPlatform.h"
#include "game/session/StartLanding.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackLevel.h"
#include "game/trackdevices/AmbientMovers.h"
#include "game/trackdevices/CarBoosterPlantform.h"
#include "game/trackdevices/CarVolumeCheckPoint.h"
#include "game/trackdevices/RotateTrigger.h"
#include "game/trackdevices/SpinningLauncher.h"
#include "game/trackmesh/CrowdPP.h"
#include "game/trackmesh/MPCTrackControllers.h"
#include "game/trackmesh/MaterialPropertyControl.h"

using namespace vantor;

TEST(GameLevels, AllFourteenLoadWithoutErrors) {
    std::vector<std::string> errors;
    TrackDataManager m = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder(), &errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_EQ(m.Count(), 14);
    // Difficulty grows: respawns and diamonds never fall from one level to the next.
    for (int n = 2; n <= 14; ++n) {
        EXPECT_GE(m.Track(n)->resetCount, m.Track(n - 1)->resetCount) << n;
        EXPECT_GT(m.Track(n)->rewardDiamond, m.Track(n - 1)->rewardDiamond) << n;
    }
}

// Each case builds its shipped track as the game does: the file, a physics world, the builder.
class LevelBuild : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        data = tracks.Track(GetParam());
        ASSERT_NE(data, nullptr);
        engine.AddSystem<PhysicsWorld>();
        b = BuildLevel(engine, *data);
    }
    TrackDataManager tracks = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = nullptr;
    Engine engine;
    BuiltLevel b;
};

TEST_P(LevelBuild, BuildsTrackWithCollidersPlatformsAndVolumes) {
    ASSERT_NE(b.root, nullptr);
    EXPECT_EQ(b.common->resetCount, data->resetCount);
    ASSERT_TRUE(b.level->startLanding);
    ASSERT_TRUE(b.level->landingPlatform);
    ASSERT_NE(b.finishVolume, nullptr);
    // The finish platform is the finish volume's grandparent.
    EXPECT_EQ(b.finishVolume->GetTransform().Parent()->Parent()->Owner().GetComponent<LandingPlatform>(),
              b.level->landingPlatform.Get());
    EXPECT_EQ(b.checkpoints.size(), data->checkpoints.size());
    EXPECT_EQ(b.level->GetCheckPoints<BoxCollider>().size(), data->checkpoints.size());
    EXPECT_EQ(static_cast<bool>(b.level->ocean), !data->environment.sky);
    EXPECT_EQ(static_cast<bool>(b.level->falloutGroup), !data->falloutPlanes.empty());

    // Every colliding sweep has a mesh on its collider, on the track layer.
    const int track = Layers::FromName("Track");
    ASSERT_GE(track, 0);
    int colliders = 0;
    for (SplineMesh* s : b.sweeps) {
        EXPECT_GT(s->VertexCount(), 0u) << s->Owner().name;
        EXPECT_EQ(s->Owner().Layer(), track);
        auto* r = s->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        // Drawn: the sweep itself or its thinner copy; every drawn vertex one of the sweep's,
        // so the picture lies exactly on the collider.
        const std::vector<Vec3>& drawn = r->mesh->Data().positions;
        EXPECT_GT(drawn.size(), 0u) << s->Owner().name;
        EXPECT_LE(drawn.size(), s->VertexCount()) << s->Owner().name;
        std::set<std::tuple<float, float, float>> built;
        for (const Vec3& p : s->mesh.positions) built.insert({p.x, p.y, p.z});
        size_t stray = 0;
        for (const Vec3& p : drawn) stray += built.count({p.x, p.y, p.z}) == 0;
        EXPECT_EQ(stray, 0u) << s->Owner().name;
        if (auto* mc = s->GetComponent<MeshCollider>()) {
            ASSERT_TRUE(mc->mesh) << s->Owner().name;
            EXPECT_EQ(mc->mesh->positions.size(), s->VertexCount());
            ++colliders;
        }
    }
    EXPECT_GE(colliders, static_cast<int>(data->pieces.size()));
    EXPECT_GT(b.triangleCount, 1000u);

    // A ray straight down just ahead of the platform finds the track.
    engine.RunFrames(1);
    RaycastHit hit;
    const Vec3 probe = data->pieces.front().points.empty() ? Vec3(0) : data->pieces.front().points[1].position;
    EXPECT_TRUE(PhysicsWorld::Get()->Raycast(probe + Vec3(0, 5, 0), Vector3::down, hit, 10.0f, 1u << track));
}

// Each road carries its asphalt colour in a colour controller on the piece, which is what the
// surface shows; each tube carries the tube's controller.
TEST_P(LevelBuild, RoadsAndTubesCarryTheirMaterialControllers) {
    size_t roads = 0, tubes = 0;
    for (const PieceData& p : data->pieces) {
        roads += p.kind == PieceKind::Road || p.kind == PieceKind::WalledRoad;
        tubes += p.kind == PieceKind::Tube;
    }
    const auto colours = b.root->GetComponentsInChildren<MaterialColorControl>();
    EXPECT_EQ(colours.size(), roads);
    for (MaterialColorControl* c : colours) {
        ASSERT_EQ(c->renderers.size(), 1u);
        MeshRenderer* surf = c->renderers[0].Get();
        ASSERT_NE(surf, nullptr);
        EXPECT_EQ(surf->Owner().name, "surf");
        EXPECT_EQ(surf->GetTransform().Parent(), &c->GetTransform()) << "the piece's own surface";
        MaterialPropertyBlock block;
        surf->GetPropertyBlock(block);
        EXPECT_EQ(block.GetColor("_Color"), c->color) << c->Owner().name;
        EXPECT_TRUE(block.Has("_MainTex_ST")) << c->Owner().name << ": the tiling stays beside it";
    }
    EXPECT_EQ(b.root->GetComponentsInChildren<MPCMetalTubeTrack>().size(), tubes);
}

// Behind the finish ring stand tiers of spectators: on the far side from the run-in, clear of
// the ring a car lands on, with nothing a car could hit, and drawn only near enough.
TEST_P(LevelBuild, CrowdStandsRiseBehindTheFinishRing) {
    SceneObject* platform = &b.level->landingPlatform->Owner();
    Transform* stands = platform->GetTransform().Find("CrowdStands");
    ASSERT_NE(stands, nullptr);
    EXPECT_EQ(stands->Owner().GetComponentsInChildren<CrowdPP>().size(), 3u) << "three tiers";
    EXPECT_TRUE(stands->Owner().GetComponentsInChildren<Collider>().empty());
    const Vec3 centre = data->finish.position;
    const Vec3 last = data->pieces.back().points.back().position;
    const Vec3 in = Math::Normalize(Vec3(centre.x - last.x, 0, centre.z - last.z));
    size_t vertices = 0;
    for (MeshRenderer* r : stands->Owner().GetComponentsInChildren<MeshRenderer>()) {
        EXPECT_EQ(r->Owner().Layer(), Layers::FromName("Props"));
        for (const Vec3& p : r->mesh->Data().positions) {
            const Vec3 w = r->GetTransform().TransformPoint(p) - centre;
            ++vertices;
            EXPECT_GE(glm::length(Vec2(w.x, w.z)), data->finish.radius) << "clear of the ring";
            EXPECT_GE(glm::dot(Vec3(w.x, 0, w.z), in), -0.5f) << "behind the ring, seen from the run-in";
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(vertices, 1000u);
}

// A checkpoint's sign pops up on its spring as the checkpoint fires and settles back to
// where it was built; a reset puts it straight back.
TEST(LevelBuildCheckpoints, TheSignSpringsUpWhenTheCheckpointFires) {
    TrackDataManager m = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    const LevelData* data = m.Track(1);
    ASSERT_NE(data, nullptr);
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    BuiltLevel b = BuildLevel(engine, *data);
    ASSERT_FALSE(b.checkpoints.empty());
    auto* cp = b.checkpoints[0]->GetComponent<CarVolumeCheckPoint>();
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(cp->signSpring);
    Transform& sign = cp->signRenderer->GetTransform();
    engine.RunFrames(30);
    EXPECT_EQ(sign.LocalPosition(), Vec3(0.0f)) << "at rest where it was built";
    cp->OnTriggerred();
    float highest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        engine.RunFrames(1);
        highest = std::max(highest, sign.LocalPosition().y);
    }
    EXPECT_GT(highest, 0.2f);
    engine.RunFrames(120);
    EXPECT_LT(glm::length(sign.LocalPosition()), 0.01f) << "settled back";
    cp->OnTriggerred();
    engine.RunFrames(3);
    cp->ResetState();
    EXPECT_EQ(sign.LocalPosition(), Vec3(0.0f));
    engine.RunFrames(10);
    EXPECT_EQ(sign.LocalPosition(), Vec3(0.0f)) << "no swing left over after a reset";
}

// Every device a file names is laid, with its authored values and a trigger to enter it;
// a launcher's landing area lies on the piece it names.
TEST_P(LevelBuild, LaysTheDevicesOfItsFile) {
    const LevelDevices& d = data->devices;
    auto boosters = b.root->GetComponentsInChildren<CarBoosterPlantform>();
    ASSERT_EQ(boosters.size(), d.boosters.size());
    for (size_t i = 0; i < boosters.size(); ++i) {
        EXPECT_FLOAT_EQ(boosters[i]->velocityMul, d.boosters[i].velocityMul);
        EXPECT_TRUE(boosters[i]->audioSource);
        auto* box = boosters[i]->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
    }
    auto rotators = b.root->GetComponentsInChildren<RotateTrigger>();
    ASSERT_EQ(rotators.size(), d.rotators.size());
    for (size_t i = 0; i < rotators.size(); ++i) {
        EXPECT_EQ(dynamic_cast<RotateTriggerRoll*>(rotators[i]) != nullptr, d.rotators[i].roll);
        EXPECT_FLOAT_EQ(rotators[i]->totalAngleRotate, d.rotators[i].totalAngleRotate);
        EXPECT_TRUE(rotators[i]->targetDirectionTransform);
    }
    auto launchers = b.root->GetComponentsInChildren<SpinningController>();
    ASSERT_EQ(launchers.size(), d.launchers.size());
    for (size_t i = 0; i < launchers.size(); ++i) {
        EXPECT_EQ(static_cast<int>(launchers[i]->spinType), d.launchers[i].spinType);
        ASSERT_TRUE(launchers[i]->dropPlane);
        EXPECT_EQ(static_cast<bool>(launchers[i]->dropPlane->againstCollider), !d.launchers[i].dropPlane.againstPiece.empty());
        EXPECT_TRUE(launchers[i]->dropPlane->CheckDropPoint(d.launchers[i].dropPlane.position));
    }
    EXPECT_EQ(b.root->GetComponentsInChildren<SpinningTrigger>().size(), d.launchers.size());
    size_t turbines = 0;
    for (const auto& deco : d.decorations) turbines += deco.kind == "wind_turbine";
    EXPECT_EQ(b.root->GetComponentsInChildren<WindTurbine>().size(), turbines);
    // The new tracks each carry their devices and some moving dressing.
    if (GetParam() >= 7) {
        EXPECT_FALSE(d.boosters.empty() && d.rotators.empty() && d.launchers.empty()) << data->name;
        EXPECT_FALSE(d.decorations.empty()) << data->name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelBuild, ::testing::Range(1, 15));

// The launcher's three modes, both rotators and the sky world all appear in the new tracks.
TEST(GameLevels, NewTracksCoverEveryDeviceAndASkyWorld) {
    TrackDataManager m = TrackDataManager::LoadFolder(TrackDataManager::DefaultFolder());
    std::set<int> spinTypes;
    bool roll = false, yaw = false, booster = false, sky = false;
    for (int n = 7; n <= 14; ++n) {
        const LevelData* d = m.Track(n);
        ASSERT_NE(d, nullptr);
        for (const auto& l : d->devices.launchers) spinTypes.insert(l.spinType);
        for (const auto& r : d->devices.rotators) (r.roll ? roll : yaw) = true;
        booster |= !d->devices.boosters.empty();
        if (d->environment.sky) {
            sky = true;
            EXPECT_GE(d->falloutPlanes.size(), 1u);
        }
    }
    EXPECT_EQ(spinTypes, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(roll && yaw && booster && sky);
}

TEST(LoopShape, EllipseRunsStraightInAndOutWithNormalsToTheInside) {
    LoopShape loop;
    loop.entry = Vec3(0, 20, 100);
    loop.radius = 10;
    loop.sideShift = 12;
    loop.leadIn = 15;
    loop.stretch = 1.5f;
    auto pts = LoopPoints(loop);
    ASSERT_GE(pts.size(), 10u);
    EXPECT_EQ(pts.front().position, Vec3(0, 20, 85));
    EXPECT_NEAR(glm::distance(pts.back().position, Vec3(12, 20, 115)), 0.0f, 1e-4f);
    // Bottom points face up, the top point faces down from 2 radii up.
    EXPECT_NEAR(pts[1].normal.y, 1.0f, 1e-5f);
    const LevelPoint& top = pts[pts.size() / 2];
    EXPECT_NEAR(top.position.y, 40.0f, 1e-3f);
    EXPECT_NEAR(top.normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(top.position.x, 6.0f, 1e-3f);  // half the shift at the top
    // Stretched: the quarter point, the one furthest ahead, lies 1.5 radii ahead of the entry.
    float ahead = -1e9f;
    for (const LevelPoint& p : pts) ahead = std::max(ahead, p.position.z);
    EXPECT_NEAR(ahead, 100.0f + 15.0f, 1e-3f);
    // Dense enough, straights included, that the spline through them bends no sharper than
    // the ellipse: no long step from the lead-in into the ring.
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_LT(glm::distance(pts[i - 1].position, pts[i].position), 2.5f) << "between points " << i - 1 << " and " << i;
}
