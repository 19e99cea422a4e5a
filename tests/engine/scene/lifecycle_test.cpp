/*
 * Checks when the engine calls each component hook, and in what order, by comparing a journal of
 * strings with the expected sequence. A recording component appends a line per hook and can run a
 * callback from inside a tick, which lets a test destroy or create objects in the middle of a
 * frame. The tests usually clear the journal after a warm-up frame, so that the comparison covers
 * just the step under test. The last tests leave the journal aside and check hierarchy lookups,
 * tags and layers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {

using Journal = std::vector<std::string>;

// Writes "<object>.<hook>" for every lifecycle call.
class Recorder : public Component {
public:
    // The ticks flag silences only the per-step hooks; create, enable, start, disable and destroy
    // are journaled either way.
    explicit Recorder(Journal* j, bool ticks = false) : journal(j), logTicks(ticks) {}
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnPhysicsStep() override {
        if (logTicks) Note("physics");
        // The note is written before the callback runs, so whatever the callback causes appears
        // after this hook's own line.
        if (onPhysics) onPhysics();
    }
    void OnFrame() override {
        if (logTicks) Note("frame");
        if (onFrame) onFrame();
    }
    void OnAfterFrame() override {
        if (logTicks) Note("after");
    }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

    // Empty by default; a test sets them to act from inside a pass.
    std::function<void()> onFrame, onPhysics;
    int marker = 0;
    // Stays -1 until OnCreate runs, then holds the marker as it was at that moment.
    int markerAtCreate = -1;

private:
    void Note(const char* what) {
        if (std::string(what) == "create") markerAtCreate = marker;
        // The name is read at each call, so two recorders on one object write identical lines.
        journal->push_back(Name() + "." + what);
    }
    // Borrowed: the journal must outlive the component, because OnDestroy still writes to it.
    Journal* journal;
    bool logTicks;
};

// Gives each test a new engine and an empty journal.
class LifecycleTest : public ::testing::Test {
protected:
    // One 0.02 s physics step per 0.02 s frame.
    LifecycleTest() : engine(EngineConfig{0.02f, 8}) {}
    Journal journal;  // outlives the engine, whose teardown still writes to it
    Engine engine;
};

TEST_F(LifecycleTest, OrderThroughTheFirstFrames) {
    SceneObject* o = engine.CreateObject("a");
    o->AddComponent<Recorder>(&journal, true);
    // Adding to an active object runs create and enable inside AddComponent; start waits for the
    // first frame.
    EXPECT_EQ(journal, (Journal{"a.create", "a.enable"}));
    engine.RunFrames(2);
    EXPECT_EQ(journal, (Journal{"a.create", "a.enable", "a.start", "a.physics", "a.frame", "a.after", "a.physics",
                                "a.frame", "a.after"}));
}

TEST_F(LifecycleTest, SeveralPhysicsStepsComeBeforeTheFrame) {
    SceneObject* o = engine.CreateObject("a");
    o->AddComponent<Recorder>(&journal, true);
    journal.clear();
    engine.Frame(0.05f);  // two 0.02 s steps; the rest waits for the next frame
    EXPECT_EQ(journal, (Journal{"a.start", "a.physics", "a.physics", "a.frame", "a.after"}));
    journal.clear();
    engine.Frame(0.03f);  // 0.01 left over plus 0.03: two more
    EXPECT_EQ(journal, (Journal{"a.physics", "a.physics", "a.frame", "a.after"}));
    journal.clear();
    // With time stopped no physics step falls due, yet the frame and after-frame hooks still run.
    engine.GetTime().timeScale = 0.0f;
    engine.Frame(0.05f);
    EXPECT_EQ(journal, (Journal{"a.frame", "a.after"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    SceneObject* o = engine.CreateObject("a");
    SceneObject* kid = engine.CreateObject("kid", &o->GetTransform());
    auto* r = o->AddComponent<Recorder>(&journal, true);
    // Logs no ticks, so the kid appears in the journal only when it is disabled and destroyed.
    kid->AddComponent<Recorder>(&journal);
    Ref<SceneObject> handle(o);
    Ref<Recorder> comp(r);
    engine.RunFrames(1);
    journal.clear();
    // The request comes in the middle of the frame pass, so a.after is still expected before
    // a.disable.
    r->onFrame = [&] {
        engine.Destroy(o);
        EXPECT_TRUE(handle);  // still there for the rest of the frame
        EXPECT_TRUE(o->IsDestroyRequested());
    };
    engine.RunFrames(1);
    EXPECT_FALSE(handle);
    // The component handle empties along with its object, so neither handle is left dangling.
    EXPECT_FALSE(comp);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 0u);
    // The whole tree is disabled first, then destroyed.
    EXPECT_EQ(journal, (Journal{"a.physics", "a.frame", "a.after", "a.disable", "kid.disable", "a.destroy",
                                "kid.destroy"}));
}

TEST_F(LifecycleTest, DelayedDestroy) {
    SceneObject* o = engine.CreateObject("a");
    Ref<SceneObject> handle(o);
    engine.Destroy(o, 0.1f);
    // Four frames of 0.02 s make 0.08 s, short of the 0.1 s delay; two more make 0.12 s. The exact
    // boundary at five frames is avoided, as float rounding could tip it either way.
    engine.RunFrames(4);
    EXPECT_TRUE(handle);
    engine.RunFrames(2);
    EXPECT_FALSE(handle);
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheOthers) {
    SceneObject* o = engine.CreateObject("a");
    auto* first = o->AddComponent<Recorder>(&journal);
    auto* second = o->AddComponent<Recorder>(&journal, true);
    engine.RunFrames(1);
    journal.clear();
    engine.Destroy(first);
    EXPECT_EQ(o->GetComponent<Recorder>(), second);  // a component being destroyed is not found
    engine.RunFrames(1);
    // Both recorders write as "a": the ticks come from the second, the closing disable and destroy
    // from the first, which logs no ticks.
    EXPECT_EQ(journal, (Journal{"a.physics", "a.frame", "a.after", "a.disable", "a.destroy"}));
    EXPECT_EQ(o->Components().size(), 1u);
    EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnables) {
    SceneObject* o = engine.CreateObject("a");
    SceneObject* kid = engine.CreateObject("kid", &o->GetTransform());
    o->AddComponent<Recorder>(&journal, true);
    kid->AddComponent<Recorder>(&journal);
    engine.RunFrames(1);
    journal.clear();
    // Disables the whole tree at once, parent first. The kid's own flag stays true, which is why
    // reactivating the parent is enough to enable it again.
    o->SetActive(false);
    EXPECT_FALSE(kid->ActiveInHierarchy());
    EXPECT_TRUE(kid->ActiveSelf());
    engine.RunFrames(1);
    o->SetActive(true);
    engine.RunFrames(1);
    // No start again, and nothing ticks while inactive.
    EXPECT_EQ(journal, (Journal{"a.disable", "kid.disable", "a.enable", "kid.enable", "a.physics", "a.frame",
                                "a.after"}));
    EXPECT_EQ(engine.Find("kid"), kid);
    // Find skips inactive objects, so the kid that was found a line earlier is now missed.
    kid->SetActive(false);
    EXPECT_EQ(engine.Find("kid"), nullptr);
}

TEST_F(LifecycleTest, DisabledComponentStopsTicking) {
    SceneObject* o = engine.CreateObject("a");
    auto* r = o->AddComponent<Recorder>(&journal, true);
    // Disabled before its first frame, so start has not run yet. It is owed rather than lost: the
    // first frame after enabling delivers it ahead of the physics step.
    r->SetEnabled(false);
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.create", "a.enable", "a.disable"}));
    journal.clear();
    r->SetEnabled(true);
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.enable", "a.start", "a.physics", "a.frame", "a.after"}));
}

TEST_F(LifecycleTest, ComponentOnAnInactiveObjectIsCreatedWhenActivated) {
    SceneObject* o = engine.CreateObject("a");
    o->SetActive(false);
    // On an inactive object even OnCreate is held back, so the journal stays empty through the two
    // frames below.
    auto* r = o->AddComponent<Recorder>(&journal, true);
    r->marker = 7;  // fields set before activation are seen by OnCreate
    engine.RunFrames(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    // Passing true includes inactive objects in the search.
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(true), r);
    o->SetActive(true);
    // Checked before any frame runs: SetActive itself calls OnCreate, which sees the 7 set
    // earlier.
    EXPECT_EQ(r->markerAtCreate, 7);
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.create", "a.enable", "a.start", "a.physics", "a.frame", "a.after"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsNextFrame) {
    SceneObject* o = engine.CreateObject("a");
    auto* r = o->AddComponent<Recorder>(&journal);
    engine.RunFrames(1);
    journal.clear();
    bool added = false;
    r->onFrame = [&] {
        // The callback runs again in the second frame; without this guard it would create another
        // "b" and spoil the expected journal.
        if (added) return;
        added = true;
        engine.CreateObject("b")->AddComponent<Recorder>(&journal, true);
    };
    engine.RunFrames(1);
    // Create and enable run at once inside the frame, but b gets no start or tick until the next
    // one.
    EXPECT_EQ(journal, (Journal{"b.create", "b.enable"}));
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"b.create", "b.enable", "b.start", "b.physics", "b.frame", "b.after"}));
}

TEST_F(LifecycleTest, DestroyImmediateFromInsideTheFrame) {
    SceneObject* a = engine.CreateObject("a");
    SceneObject* b = engine.CreateObject("b");
    auto* ra = a->AddComponent<Recorder>(&journal, true);
    b->AddComponent<Recorder>(&journal, true);
    engine.RunFrames(1);
    journal.clear();
    // Here b is removed while the frame pass is still under way and before its turn, so b.frame
    // and b.after must not appear. Its physics line is there because that pass had already
    // finished.
    ra->onFrame = [&] { engine.DestroyImmediate(b); };
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.physics", "b.physics", "a.frame", "b.disable", "b.destroy", "a.after"}));
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

// Components with no per-step hooks of their own (skipped once found plain) among ticking
// ones, some destroyed (the list compacted), some added: every pass still calls the ticking
// ones in the order they were added.
TEST_F(LifecycleTest, PassesKeepTheOrderAmongPlainComponentsThroughDestroysAndAdds) {
    struct Plain : Component {};
    std::vector<SceneObject*> objs;
    auto add = [&](const std::string& name) {
        SceneObject* o = engine.CreateObject(name);
        // A plain component on each side of the recorder puts skipped entries between all the
        // ticking ones.
        o->AddComponent<Plain>();
        o->AddComponent<Recorder>(&journal, true);
        o->AddComponent<Plain>();
        objs.push_back(o);
        return o;
    };
    for (const char* n : {"a", "b", "c", "d"}) add(n);
    engine.RunFrames(2);
    journal.clear();
    engine.Destroy(objs[1]);  // b: gone at the end of this frame, the slots compacted
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.physics", "b.physics", "c.physics", "d.physics", "a.frame", "b.frame", "c.frame",
                                "d.frame", "a.after", "b.after", "c.after", "d.after", "b.disable", "b.destroy"}));
    // Added after the compaction, so e must tick last and not take over b's old place. The clear
    // below drops its create and enable lines.
    add("e");
    journal.clear();
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"e.start", "a.physics", "c.physics", "d.physics", "e.physics", "a.frame", "c.frame",
                                "d.frame", "e.frame", "a.after", "c.after", "d.after", "e.after"}));
    // Nothing is erased from objs, so index 2 is still c even though b is gone. The disable line
    // this writes is cleared before the frame.
    objs[2]->GetComponent<Recorder>()->SetEnabled(false);
    journal.clear();
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"a.physics", "d.physics", "e.physics", "a.frame", "d.frame", "e.frame", "a.after",
                                "d.after", "e.after"}));
}

TEST_F(LifecycleTest, ChildLookupsAndFindByType) {
    SceneObject* root = engine.CreateObject("root");
    SceneObject* mid = engine.CreateObject("mid", &root->GetTransform());
    SceneObject* leaf = engine.CreateObject("leaf", &mid->GetTransform());
    auto* onLeaf = leaf->AddComponent<Recorder>(&journal);
    auto* onRoot = root->AddComponent<Recorder>(&journal);
    // The search starts at the object itself, so root finds its own recorder before the leaf's.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), onRoot);
    EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), onLeaf);
    EXPECT_EQ(mid->GetComponentInParent<Recorder>(), onRoot);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
    // An inactive object in the middle hides the leaf below it from lookups, unless inactive ones
    // are asked for.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, TagsAndLayers) {
    SceneObject* o = engine.CreateObject("car");
    SceneObject* part = engine.CreateObject("wheel", &o->GetTransform());
    Layers::SetName(9, "Vehicle");
    o->SetLayerRecursively(Layers::FromName("Vehicle"));
    EXPECT_EQ(part->Layer(), 9);
    // An unknown name adds no bit, so only bit 9 is set and the mask is 512.
    EXPECT_EQ(Layers::Mask({"Vehicle", "Nope"}), 1u << 9);
    EXPECT_EQ(Layers::FromName(""), -1);
    EXPECT_TRUE(o->CompareTag("Untagged"));
}

}  // namespace
}  // namespace vantor
