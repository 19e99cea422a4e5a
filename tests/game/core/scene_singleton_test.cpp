/*
 * Checks how a component type keeps one instance per engine run: found in the scene if present,
 * created on request if not, and defended against duplicates. Asking for the instance can create
 * an object, while asking whether it exists does not. The instance survives scene loads unless its
 * flag says otherwise, so the tests load small registered scenes to see what remains.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"
#include "game/core/SceneSingleton.h"

namespace vantor {

class TestSingletonPanel : public SceneSingleton<TestSingletonPanel> {
public:
    // Counts the creation hook's runs, so a repeated lookup or a rejected duplicate that ran it on
    // the survivor would show.
    int created = 0;

protected:
    void OnSingletonCreate() override { ++created; }
};

// The singletonName member replaces the type name as the name of the created object.
class TestNamedSingleton : public SceneSingleton<TestNamedSingleton> {
public:
    static constexpr const char* singletonName = "Named Service";
};

namespace {

class SceneSingletonTest : public ::testing::Test {
protected:
    // Scene 0 adds nothing, which shows what survives a load by itself; scene 1 brings a second
    // panel to collide with a kept one.
    SceneSingletonTest() {
        engine.RegisterScene(0, [](Engine&) {});
        engine.RegisterScene(1, [](Engine& e) {
            SceneObject* o = e.CreateObject("SecondPanel");
            o->AddComponent<TestSingletonPanel>();
        });
    }
    Engine engine;
};

TEST_F(SceneSingletonTest, InstanceCreatesAnObjectNamedAfterTheType) {
    EXPECT_FALSE(TestSingletonPanel::IsInstanceExisting());
    TestSingletonPanel* p = TestSingletonPanel::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Owner().name, "TestSingletonPanel");
    EXPECT_TRUE(TestSingletonPanel::IsInstanceExisting());
    EXPECT_EQ(TestSingletonPanel::Instance(), p);
    EXPECT_EQ(p->created, 1);
    EXPECT_TRUE(p->Owner().KeptAcrossLoads());
    EXPECT_EQ(TestNamedSingleton::Instance()->Owner().name, "Named Service");
}

TEST_F(SceneSingletonTest, InstanceFindsOneAlreadyInTheScene) {
    SceneObject* o = engine.CreateObject("AuthoredPanel");
    // Inactive while the component is added, so that dontDestroyOnLoad is already false when the
    // object is activated.
    o->SetActive(false);
    auto* p = o->AddComponent<TestSingletonPanel>();
    p->dontDestroyOnLoad = false;
    o->SetActive(true);
    EXPECT_EQ(TestSingletonPanel::Instance(), p);
    EXPECT_FALSE(o->KeptAcrossLoads());
    // One object means the lookup returned the authored panel and did not create another beside
    // it.
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

// The first panel is kept across the load by default, so the panel of scene 1 arrives as the
// second one, logs and removes its whole object, while the first stays the instance.
TEST_F(SceneSingletonTest, DuplicateInANewSceneDestroysItself) {
    SceneObject* first = engine.CreateObject("FirstPanel");
    auto* p = first->AddComponent<TestSingletonPanel>();
    LogCapture log;
    auto load = engine.LoadSceneAsync(1);
    engine.RunFrames(3);
    ASSERT_TRUE(load->isDone);
    EXPECT_TRUE(log.Contains("Duplicate Singleton: Destroy SecondPanel"));
    EXPECT_EQ(engine.Find("SecondPanel"), nullptr);
    EXPECT_EQ(TestSingletonPanel::Instance(), p);
    EXPECT_EQ(p->created, 1);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

// After the load the stale instance must not be reported, and the next request builds a new object
// named after the type and not "LocalPanel".
TEST_F(SceneSingletonTest, InstanceNotKeptDiesWithItsScene) {
    SceneObject* o = engine.CreateObject("LocalPanel");
    o->SetActive(false);
    o->AddComponent<TestSingletonPanel>()->dontDestroyOnLoad = false;
    o->SetActive(true);
    engine.LoadSceneNow(0);
    EXPECT_FALSE(TestSingletonPanel::IsInstanceExisting());
    TestSingletonPanel* fresh = TestSingletonPanel::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Owner().name, "TestSingletonPanel");
}

TEST(SingletonTypeName, StripsNamespaces) {
    EXPECT_EQ(TestSingletonPanel::TypeName(), "TestSingletonPanel");
    // Compares the first 12 characters, the length of "basic_string", because the template
    // arguments that follow differ between standard libraries.
    EXPECT_EQ(SingletonTypeName(typeid(std::string).name()).substr(0, 12), "basic_string");
}

}  // namespace
}  // namespace vantor
