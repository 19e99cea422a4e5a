/*
 * Checks coroutine sequences run by components: when each kind of wait resumes, how nested
 * sequences hand control back, and what ends a sequence early. Runner's coroutines append to a
 * shared journal or store the frame number at which they resumed, and the tests compare that with
 * the expected order. StartSequence runs a body straight away up to its first wait; after that the
 * engine resumes it as frames go by. The fixture's frames last 0.1 s, so seconds convert directly
 * into frame counts.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {

using Journal = std::vector<std::string>;

class StepProbe : public EngineSystem {
public:
    explicit StepProbe(Journal* j) : journal(j) {}
    void OnPhysicsStep(float) override { journal->push_back("step"); }
    Journal* journal;
};

// Counts its own destruction, which shows from outside when a coroutine's locals are freed.
struct Tracker {
    int* destroyed;
    ~Tracker() { ++*destroyed; }
};

class Runner : public Component {
public:
    Journal* journal = nullptr;
    bool logFrames = false;
    // -1 stands for "not resumed yet"; frame numbers seen by resumed sequences start at 1.
    int64_t resumedAt = -1;
    int64_t realResumedAt = -1;
    int cleanedUp = 0;
    bool flag = false;

    void OnFrame() override {
        if (logFrames) journal->push_back("frame");
    }
    void OnAfterFrame() override {
        if (logFrames) journal->push_back("after");
    }

    Sequence WaitScaled(float seconds) {
        co_await WaitSeconds(seconds);
        resumedAt = Time::FrameCount();
    }
    Sequence WaitReal(float seconds) {
        co_await WaitRealSeconds(seconds);
        realResumedAt = Time::FrameCount();
    }
    Sequence AfterEachStep(int count) {
        for (int i = 0; i < count; ++i) {
            co_await WaitPhysicsStep();
            journal->push_back("after step");
        }
    }
    Sequence NextFrames(int count) {
        for (int i = 0; i < count; ++i) {
            co_await NextFrame();
            journal->push_back("resumed " + std::to_string(Time::FrameCount()));
        }
    }
    Sequence UntilFlag() {
        // The predicate reads the member through this at each check, so a test can change flag
        // between frames.
        co_await WaitUntil([this] { return flag; });
        journal->push_back("flag seen " + std::to_string(Time::FrameCount()));
    }
    Sequence Inner(std::string name, int frames) {
        journal->push_back(name + " begins");
        // With frames at 0 the loop never suspends, so both lines are written in one go without
        // waiting for a frame.
        for (int i = 0; i < frames; ++i) co_await NextFrame();
        journal->push_back(name + " ends");
    }
    Sequence Outer() {
        journal->push_back("outer begins");
        // Awaiting a Sequence holds this one until the inner body has finished, then goes on in
        // the same frame.
        co_await Inner("inner", 2);
        journal->push_back("between");
        co_await Middle();
        journal->push_back("outer ends");
    }
    Sequence Middle() {
        co_await Inner("deep", 1);
        co_await Inner("instant", 0);
    }
    Sequence Forever() {
        // Lives in the coroutine's own frame. The loop below has no exit, so the destructor runs
        // only when the suspended sequence is destroyed.
        Tracker t{&cleanedUp};
        for (;;) {
            co_await WaitSeconds(0.05f);
            journal->push_back("tick");
        }
    }
    // Destroying the owner does not cut off the code in progress. The body runs on to its next
    // co_await and is not resumed from there, so "b" is written and "c" is not.
    Sequence DestroyOwner(bool immediate) {
        co_await NextFrame();  // from inside a frame: a deferred destroy lands at its end
        journal->push_back("a");
        if (immediate) GetEngine().DestroyImmediate(&Owner());
        else GetEngine().Destroy(&Owner());
        journal->push_back("b");
        co_await NextFrame();
        journal->push_back("c");
    }
    Sequence Throws() {
        // Waiting first means the throw happens while the engine resumes the sequence, not inside
        // StartSequence.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
};

class SequenceTest : public ::testing::Test {
protected:
    SequenceTest() : engine(EngineConfig{0.1f, 8}) {
        SceneObject* o = engine.CreateObject("runner");
        runner = o->AddComponent<Runner>();
        runner->journal = &journal;
    }
    // Declared before the engine so that it is destroyed after it; components and systems hold
    // pointers to it.
    Journal journal;
    Engine engine;
    Runner* runner = nullptr;
};

TEST_F(SequenceTest, ScaledAndRealWaitsUnderASlowTimeScale) {
    engine.GetTime().timeScale = 0.2f;
    runner->StartSequence(runner->WaitScaled(1.0f));
    runner->StartSequence(runner->WaitReal(1.0f));
    // At scale 0.2 a frame adds 0.1 × 0.2 = 0.02 s of game time, so 60 frames give 6 s real but
    // 1.2 s scaled, enough for both waits to end.
    engine.RunFrames(60);
    EXPECT_EQ(runner->realResumedAt, 10);  // ten real frames of 0.1 s
    EXPECT_EQ(runner->resumedAt, 50);      // one game second is five real ones
}

TEST_F(SequenceTest, PausedTimeHoldsScaledWaitsOnly) {
    engine.GetTime().timeScale = 0.0f;
    runner->StartSequence(runner->WaitScaled(0.01f));
    runner->StartSequence(runner->WaitReal(0.5f));
    runner->StartSequence(runner->NextFrames(1));
    engine.RunFrames(100);
    EXPECT_EQ(runner->resumedAt, -1);
    EXPECT_EQ(runner->realResumedAt, 5);
    // NextFrame counts frames rather than time, so the pause does not hold it.
    EXPECT_EQ(journal, (Journal{"resumed 1"}));
    engine.GetTime().timeScale = 1.0f;
    engine.RunFrames(1);
    // Paused frames still raise the frame count, and a single 0.1 s frame more than covers the
    // 0.01 s wait.
    EXPECT_EQ(runner->resumedAt, 101);
}

TEST_F(SequenceTest, PhysicsStepWaitResumesRightAfterTheStep) {
    engine.AddSystem<StepProbe>(&journal);
    runner->logFrames = true;
    runner->StartSequence(runner->AfterEachStep(2));
    engine.Frame(0.04f);  // two steps of 0.02 s
    // The sequence resumes between the two steps, not once after both, so it can react to each
    // step.
    EXPECT_EQ(journal, (Journal{"step", "after step", "step", "after step", "frame", "after"}));
    journal.clear();
    engine.GetTime().timeScale = 0.0f;
    runner->StartSequence(runner->AfterEachStep(1));
    engine.Frame(0.04f);
    // At scale 0 no physics step runs, and the new sequence stays suspended.
    EXPECT_EQ(journal, (Journal{"frame", "after"}));
}

TEST_F(SequenceTest, NextFrameRunsBetweenFrameAndAfterFrame) {
    runner->logFrames = true;
    runner->StartSequence(runner->NextFrames(2));
    engine.RunFrames(3);
    // The sequence has its turn after OnFrame and before OnAfterFrame. The third frame has no
    // "resumed" line because the loop ended after two.
    EXPECT_EQ(journal, (Journal{"frame", "resumed 1", "after", "frame", "resumed 2", "after", "frame", "after"}));
}

TEST_F(SequenceTest, WaitUntilIsCheckedFromTheNextFrame) {
    runner->flag = true;  // already true: still waits for the next frame
    runner->StartSequence(runner->UntilFlag());
    EXPECT_TRUE(journal.empty());
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"flag seen 1"}));
    journal.clear();
    runner->flag = false;
    runner->StartSequence(runner->UntilFlag());
    engine.RunFrames(3);
    EXPECT_TRUE(journal.empty());
    runner->flag = true;
    engine.RunFrames(1);
    // Frame 1 was used above and frames 2 to 4 ran with the flag down, so it is first seen up in
    // frame 5.
    EXPECT_EQ(journal, (Journal{"flag seen 5"}));
}

TEST_F(SequenceTest, NestedSequencesRunToTheirEnds) {
    runner->StartSequence(runner->Outer());
    EXPECT_EQ(journal, (Journal{"outer begins", "inner begins"}));
    engine.RunFrames(2);
    // The two-frame wait ends in frame 2, and everything up to the next wait follows in that same
    // frame: "inner ends", "between", "deep begins".
    EXPECT_EQ(journal.back(), "deep begins");
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Journal{"outer begins", "inner begins", "inner ends", "between", "deep begins", "deep ends",
                                "instant begins", "instant ends", "outer ends"}));
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, StoppedWhenTheOwnerIsDestroyed) {
    runner->StartSequence(runner->Forever());
    engine.RunFrames(2);
    // The loop waits 0.05 s and a frame lasts 0.1 s, yet there is one tick per frame: a wait begun
    // while resuming is not looked at again until the next frame.
    EXPECT_EQ(journal.size(), 2u);
    engine.Destroy(&runner->Owner());
    engine.RunFrames(1);  // still ticks during its last frame
    engine.RunFrames(5);
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, StoppedWhenTheOwnerIsDeactivatedAndFreesItsLocals) {
    runner->StartSequence(runner->Forever());
    engine.RunFrames(2);
    runner->Owner().SetActive(false);
    EXPECT_EQ(runner->cleanedUp, 1);  // the stopped sequence's locals are destroyed
    runner->Owner().SetActive(true);
    // Activating the object again does not bring back what deactivation stopped, so the journal
    // keeps its two ticks.
    engine.RunFrames(5);
    EXPECT_EQ(journal.size(), 2u);
    // An inactive object cannot start one.
    runner->Owner().SetActive(false);
    LogCapture log;
    // An id of 0 means that no sequence was started.
    EXPECT_EQ(runner->StartSequence(runner->Forever()), 0u);
    EXPECT_TRUE(log.Contains("inactive"));
}

TEST_F(SequenceTest, StopByIdAndStopAll) {
    SequenceId a = runner->StartSequence(runner->Forever());
    runner->StartSequence(runner->Forever());
    EXPECT_EQ(engine.RunningSequenceCount(), 2u);
    runner->StopSequence(a);
    EXPECT_EQ(engine.RunningSequenceCount(), 1u);
    runner->StopAllSequences();
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
    // Both bodies had already reached their first wait, so each had a Tracker to destroy.
    EXPECT_EQ(runner->cleanedUp, 2);
    engine.RunFrames(3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SequenceTest, SequenceThatDestroysItsOwner) {
    for (bool immediate : {false, true}) {
        journal.clear();
        // A new owner for each pass, since the sequence destroys it; the fixture's runner stays
        // untouched.
        Runner* r = engine.CreateObject("self-destructing")->AddComponent<Runner>();
        r->journal = &journal;
        // Tells whether the component is still there without reading through r, which dangles
        // after the destroy.
        Ref<Runner> alive(r);
        r->StartSequence(r->DestroyOwner(immediate));
        engine.RunFrames(3);
        EXPECT_EQ(journal, (Journal{"a", "b"})) << (immediate ? "immediate" : "deferred");
        EXPECT_FALSE(alive);
    }
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, ExceptionEndsTheSequenceWithALogLine) {
    LogCapture log;
    runner->StartSequence(runner->Throws());
    // RunFrames returns normally: the exception goes no further than the sequence, and its message
    // lands in the log.
    engine.RunFrames(2);
    EXPECT_TRUE(log.Contains("sequence stopped by an exception: boom"));
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

}  // namespace
}  // namespace vantor
