/*
 * Checks how the engine swaps scenes, builds objects from templates, tracks the current engine and
 * tears itself down. The fixture registers two small scenes as builder callbacks and adds a probe
 * system that records finished loads, so a test requests a load, runs frames and looks at what
 * exists. LoadSceneNow takes effect before it returns, while LoadSceneAsync returns a shared
 * handle whose state changes as frames run. The later tests make engines of their own, since they
 * check what happens while systems are being called or an engine is going away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {

// Copies value during OnCreate, so a test can tell the order of events: -1 means OnCreate has not
// run, 0 that it ran before the field was set, and 5 that the template's value was already there.
struct Marker : Component {
    int value = 0;
    int valueAtCreate = -1;
    void OnCreate() override { valueAtCreate = value; }
};

class SystemProbe : public EngineSystem {
public:
    std::vector<int> loaded;
    void OnSceneLoaded(int index) override { loaded.push_back(index); }
};

class SceneLoadTest : public ::testing::Test {
protected:
    SceneLoadTest() {
        engine.RegisterScene(0, [](Engine& e) { e.CreateObject("home"); });
        engine.RegisterScene(1, [](Engine& e) {
            SceneObject* track = e.CreateObject("track");
            e.CreateObject("checkpoint", &track->GetTransform());
        });
        probe = engine.AddSystem<SystemProbe>();
    }
    Engine engine;
    SystemProbe* probe = nullptr;
};

TEST_F(SceneLoadTest, LoadCompletesOnALaterFrame) {
    engine.LoadSceneNow(0);
    EXPECT_EQ(engine.ActiveSceneIndex(), 0);
    ASSERT_NE(engine.Find("home"), nullptr);
    bool completed = false;
    auto load = engine.LoadSceneAsync(1);
    // The callback can be attached after the request because nothing completes before the next
    // frame runs.
    load->completed = [&] { completed = true; };
    EXPECT_FALSE(load->isDone);
    EXPECT_NE(engine.Find("home"), nullptr);
    engine.RunFrames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(load->progress, 1.0f);
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
    EXPECT_EQ(engine.Find("home"), nullptr);
    EXPECT_NE(engine.Find("checkpoint"), nullptr);
    // Both kinds of load report through OnSceneLoaded, in order: 0 from the immediate load, 1 from
    // the async one.
    EXPECT_EQ(probe->loaded, (std::vector<int>{0, 1}));
}

TEST_F(SceneLoadTest, RequestedInsideAFrameLoadsOnTheNextOne) {
    struct Loader : Component {
        std::shared_ptr<SceneLoad> load;
        void OnFrame() override {
            // The handle doubles as a once-only guard. OnFrame runs again in the second frame, and
            // without the check it could request the scene again and replace the handle tested
            // below.
            if (!load) load = GetEngine().LoadSceneAsync(1);
        }
    };
    auto* loader = engine.CreateObject("loader")->AddComponent<Loader>();
    // The loader must outlive the load it asks for, or the last check would read the handle
    // through a destroyed component.
    engine.KeepAcrossLoads(&loader->Owner());
    engine.RunFrames(1);
    ASSERT_TRUE(loader->load);
    EXPECT_FALSE(loader->load->isDone);
    engine.RunFrames(1);
    EXPECT_TRUE(loader->load->isDone);
}

TEST_F(SceneLoadTest, KeptObjectsSurviveWithTheirChildren) {
    engine.LoadSceneNow(0);
    SceneObject* keeper = engine.CreateObject("keeper");
    SceneObject* kid = engine.CreateObject("kid", &keeper->GetTransform());
    engine.KeepAcrossLoads(kid);  // marks the whole root
    Ref<SceneObject> k(keeper), c(kid);
    engine.LoadSceneAsync(1);
    engine.RunFrames(2);
    EXPECT_TRUE(k);
    EXPECT_TRUE(c);
    EXPECT_TRUE(kid->KeptAcrossLoads());
    // Children do not count as roots: kid sits under keeper and checkpoint under track, and home
    // left with scene 0.
    EXPECT_EQ(engine.RootObjects().size(), 2u);  // keeper and track
}

TEST_F(SceneLoadTest, ActivationCanBeHeldBack) {
    engine.LoadSceneNow(0);
    auto load = engine.LoadSceneAsync(1);
    load->allowSceneActivation = false;
    engine.RunFrames(3);
    EXPECT_FALSE(load->isDone);
    // While activation is held back, progress waits at 0.9 and the old scene stays in place,
    // however many frames run.
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_NE(engine.Find("home"), nullptr);
    load->allowSceneActivation = true;
    engine.RunFrames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(engine.Find("home"), nullptr);
}

TEST_F(SceneLoadTest, UnknownSceneLogsAndLeavesAnEmptyScene) {
    LogCapture log;
    engine.LoadSceneNow(0);
    engine.LoadSceneNow(7);
    EXPECT_TRUE(log.Contains("no scene registered with index 7"));
    // Scene 0's home is gone as well, so an unknown index still unloads what was there.
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(SceneLoadTest, TemplatesBuildFreshTreesWithFieldsSetBeforeCreation) {
    engine.GetTemplates().Register("Cone", [](SceneObject& root) {
        // The root is handed to the builder inactive, which is why OnCreate has not run yet when
        // the next line sets value.
        EXPECT_FALSE(root.ActiveSelf());
        root.AddComponent<Marker>()->value = 5;
        SceneObject* tip = root.GetEngine().CreateObject("tip", &root.GetTransform());
        tip->GetTransform().SetLocalPosition(Vec3(0, 1, 0));
    });
    EXPECT_TRUE(engine.GetTemplates().Has("Cone"));
    SceneObject* a = engine.Instantiate("Cone", Vec3(3, 0, 0), Math::Euler(0, 90, 0));
    SceneObject* b = engine.Instantiate("Cone");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(a->name, "Cone");
    EXPECT_EQ(a->GetComponent<Marker>()->valueAtCreate, 5);
    Transform* tip = a->GetTransform().Find("tip");
    ASSERT_NE(tip, nullptr);
    // A quarter turn about y does not move an offset that lies along y, so the tip's world height
    // stays 0 + 1 = 1.
    EXPECT_NEAR(tip->Position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(a->GetTransform().Position().x, 3.0f, 1e-5f);
    // Each instance has its own components.
    a->GetComponent<Marker>()->value = 9;
    EXPECT_EQ(b->GetComponent<Marker>()->value, 5);
    SceneObject* parented = engine.Instantiate("Cone", &a->GetTransform());
    EXPECT_EQ(parented->GetTransform().Parent(), &a->GetTransform());

    LogCapture log;
    EXPECT_EQ(engine.Instantiate("Nope"), nullptr);
    EXPECT_TRUE(log.Contains("no template named Nope"));
}

TEST(EngineCurrent, FollowsTheNewestLiveEngine) {
    // Holds only if no earlier test in the process has left an engine alive.
    EXPECT_EQ(Engine::Current(), nullptr);
    {
        Engine outer;
        EXPECT_EQ(Engine::Current(), &outer);
        {
            Engine inner;
            EXPECT_EQ(Engine::Current(), &inner);
            // The static call acts on the current engine, here inner, and a negative scale ends up
            // as 0.
            Time::SetTimeScale(-1.0f);
            EXPECT_FLOAT_EQ(inner.GetTime().timeScale, 0.0f);
        }
        EXPECT_EQ(Engine::Current(), &outer);
    }
    EXPECT_EQ(Engine::Current(), nullptr);
    // Torn down out of order, the survivor becomes current again.
    auto first = std::make_unique<Engine>();
    auto second = std::make_unique<Engine>();
    first.reset();
    EXPECT_EQ(Engine::Current(), second.get());
    second.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

struct LateSystem : EngineSystem {
    int inputs = 0;
    void OnInput(float) override { ++inputs; }
};
struct SpawningSystem : EngineSystem {
    Engine* engine = nullptr;
    void OnInput(float) override {
        // A system hook that brings in another system (as the first tween does).
        if (!engine->GetSystem<LateSystem>()) engine->AddSystem<LateSystem>();
    }
};

TEST(EngineSystems, AddedDuringASystemHookJoinTheSamePass) {
    Engine engine;
    for (int i = 0; i < 3; ++i) engine.AddSystem<SystemProbe>();
    engine.AddSystem<SpawningSystem>()->engine = &engine;
    engine.RunFrames(2);
    ASSERT_NE(engine.GetSystem<LateSystem>(), nullptr);
    // The system is added in the middle of the first input pass and still gets its call in that
    // pass, so two frames give 2, not 1.
    EXPECT_EQ(engine.GetSystem<LateSystem>()->inputs, 2);
}

// Raises the shared counter for the debris it creates while being destroyed; the debris lowers it
// again in its own OnDestroy.
struct Spawner : Component {
    int* spawnedAlive = nullptr;
    struct Child : Component {
        int* counter = nullptr;
        void OnDestroy() override { --*counter; }
    };
    void OnDestroy() override {
        // An effect left behind on destruction, even while the engine itself is going away.
        auto* c = GetEngine().CreateObject("debris")->AddComponent<Child>();
        c->counter = spawnedAlive;
        ++*spawnedAlive;
    }
};

TEST(EngineTeardown, ObjectsCreatedByOnDestroyAreTornDownToo) {
    // Declared outside the engine's scope because OnDestroy writes to it through a pointer while
    // the engine is being destroyed.
    int alive = 0;
    {
        Engine engine;
        for (int i = 0; i < 50; ++i) engine.CreateObject("spawner")->AddComponent<Spawner>()->spawnedAlive = &alive;
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace vantor
