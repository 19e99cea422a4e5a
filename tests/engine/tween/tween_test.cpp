/*
 * Checks easing shapes, tweens that move a value over time, sequences that place tweens on one
 * timeline, and easings read from JSON. A tween reads its start through a getter and writes
 * through a setter; the current engine advances it as frames run, and the returned handle
 * configures, pauses or ends it. Tests run a chosen number of frames and compare the value with
 * the easing worked out by hand. Getters, setters and callbacks capture test variables by
 * reference, so those variables must outlive the frames in which their tween runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace vantor {
namespace {

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

TEST(Easing, KnownValues) {
    // Some rows worked out: InOutQuad at 0.25 is 2 × 0.25² = 0.125, InExpo at 0.5 is 2^-5 =
    // 0.03125, and OutBounce at 0.2 is 7.5625 × 0.2² = 0.3025. The Back shapes leave the 0 to 1
    // range on purpose. The last two rows pass a t outside 0 to 1, which is clamped: -1 gives the
    // value at 0, and 2 the value at 1.
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f, 0.5f},        {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},    {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 0.5f, 0.7071068f}, {Ease::InOutSine, 0.5f, 0.5f},     {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},   {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutBounce, 0.2f, 0.3025f},
        {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutQuad, -1.0f, 0.0f},      {Ease::OutQuad, 2.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f) << Easing::Name(c.ease) << " at " << c.t;
}

TEST(Easing, EveryShapeStartsAtZeroAndEndsAtOne) {
    // Relies on the enumerators running from 0 without gaps and on InOutBounce being the last; a
    // shape added after it would not be covered.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(Easing::Evaluate(e, 0.0f), 0.0f, 1e-6f) << Easing::Name(e);
        EXPECT_NEAR(Easing::Evaluate(e, 1.0f), 1.0f, 1e-6f) << Easing::Name(e);
        Ease back;
        // An ASSERT, because back has no value to compare if the lookup fails.
        ASSERT_TRUE(Easing::FromName(Easing::Name(e), back));
        EXPECT_EQ(back, e);
    }
    Ease out;
    EXPECT_FALSE(Easing::FromName("OutWobble", out));
    EXPECT_FALSE(Easing::FromName(nullptr, out));
}

// Frames of 0.1 s make the expected tween times easy to read.
class TweenTest : public ::testing::Test {
protected:
    TweenTest() : engine(EngineConfig{0.1f, 8}) {}
    // Sets no easing, so a test that adds none gets the default. The lambdas capture this and work
    // on the fixture's value.
    Tween FloatTween(float end, float duration) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    Engine engine;
    float value = 0.0f;
};

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCompletesOnce) {
    int completed = 0, updates = 0;
    Tween t = FloatTween(1.0f, 1.0f).OnComplete([&] { ++completed; }).OnUpdate([&] { ++updates; });
    engine.RunFrames(5);
    // Half way through, OutQuad gives 1 - (1 - 0.5)² = 0.75; a linear default would give 0.5.
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    EXPECT_TRUE(t.IsActive());
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(completed, 1);
    // One update for each of the ten frames, the finishing one included.
    EXPECT_EQ(updates, 10);
    EXPECT_FALSE(t.IsActive());
    engine.RunFrames(3);
    EXPECT_EQ(completed, 1);
    // Calls on a finished handle do nothing.
    t.SetDelay(3.0f).Kill(true);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Tween t = FloatTween(10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(t.HasStarted());
    value = 5.0f;  // moved by something else before the tween begins
    engine.RunFrames(7);  // 0.5 s into the tween
    EXPECT_TRUE(t.HasStarted());
    // Ten frames make 1.0 s, less the 0.5 s delay, so the tween is half way from 5 to 10: 5 + 0.5
    // × 5 = 7.5. A start value read at creation would give 5.
    EXPECT_NEAR(value, 7.5f, 1e-3f);
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RestartLoops) {
    int loopsSeen = 0, completed = 0;
    FloatTween(1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3).OnLoop([&] { ++loopsSeen; }).OnComplete([&] {
        ++completed;
    });
    engine.RunFrames(15);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    EXPECT_EQ(loopsSeen, 1);
    engine.RunFrames(15);
    EXPECT_FLOAT_EQ(value, 1.0f);
    // OnLoop fires between loops, so three loops give two calls; the end of the last one is
    // reported by OnComplete instead.
    EXPECT_EQ(loopsSeen, 2);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, YoyoLoopsRunBack) {
    FloatTween(1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    engine.RunFrames(12);
    // At 1.2 s the tween is 0.2 s into its way back: 1 - 0.2 = 0.8.
    EXPECT_NEAR(value, 0.8f, 1e-3f);
    engine.RunFrames(8);
    // With an even number of yoyo loops the tween finishes on its start value, not its end value.
    EXPECT_NEAR(value, 0.0f, 1e-5f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    bool completed = false;
    Tween t = FloatTween(1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { completed = true; });
    engine.RunFrames(103);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(completed);
    // 103 frames are 10.3 s: ten full loops and 0.3 of the eleventh.
    EXPECT_NEAR(value, 0.3f, 1e-3f);
    // Completing an endless tween ends its current loop.
    t.Complete();
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    int completed = 0;
    Tween a = FloatTween(1.0f, 1.0f).OnComplete([&] { ++completed; });
    engine.RunFrames(2);
    float held = value;
    // A plain Kill leaves the value where it is and skips OnComplete.
    a.Kill();
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(value, held);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(a.IsActive());

    Tween b = FloatTween(4.0f, 1.0f).OnComplete([&] { ++completed; });
    engine.RunFrames(2);
    // With true, the tween first jumps to its end value and calls OnComplete, then goes away.
    b.Kill(true);
    EXPECT_FLOAT_EQ(value, 4.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillByTargetReachesIntoSequences) {
    int owner = 0, other = 0;
    float a = 0, b = 0, c = 0;
    Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).SetTarget(&owner);
    Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).SetTarget(&other);
    TweenSequence s = Tweens::MakeSequence();
    s.Append(Tweens::To([&] { return c; }, [&](float v) { c = v; }, 1.0f, 1.0f).SetTarget(&owner));
    engine.RunFrames(2);
    // Counts both the free tween and the one inside the sequence, although only the sequence runs
    // at the top level.
    EXPECT_EQ(Tweens::Kill(&owner), 2);
    float heldA = a, heldC = c;
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(a, heldA);
    EXPECT_FLOAT_EQ(c, heldC);
    // a and b moved in step until the kill, so b being ahead now shows that the other target's
    // tween kept running.
    EXPECT_GT(b, heldA);
    EXPECT_TRUE(s.IsActive());  // the sequence goes on without its killed element
    EXPECT_EQ(Tweens::Kill(&owner), 0);
    // A null target matches nothing, even though s is still active and was never given a target
    // here.
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(TweenTest, SpeedAndTimeScale) {
    float fast = 0, scaled = 0, real = 0;
    Tweens::To([&] { return fast; }, [&](float v) { fast = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetSpeed(2.0f);
    Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // SetUpdate(true) makes this tween follow unscaled time, so it alone keeps moving once the
    // time scale drops to 0.
    Tweens::To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    engine.RunFrames(2);
    // Speed multiplies elapsed time: 0.2 s × 2 = 0.4 s of a one-second tween.
    EXPECT_NEAR(fast, 0.4f, 1e-4f);
    EXPECT_NEAR(scaled, 0.2f, 1e-4f);
    EXPECT_NEAR(real, 0.2f, 1e-4f);
    engine.GetTime().timeScale = 0.0f;
    engine.RunFrames(3);
    EXPECT_NEAR(scaled, 0.2f, 1e-4f);
    // 0.2 from before the pause plus three more real frames of 0.1 s.
    EXPECT_NEAR(real, 0.5f, 1e-4f);
}

TEST_F(TweenTest, UnscaledSwitchAffectsOnlyNewTweens) {
    float before = 0, during = 0, after = 0;
    Tween old = Tweens::To([&] { return before; }, [&](float v) { before = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // The default is taken when a tween is made: existing tweens keep their clock, and switching
    // back later does not change those made in between. It is set back here so that it does not
    // affect tweens made afterwards.
    Tweens::SetUnscaledByDefault(true);
    Tween fresh = Tweens::To([&] { return during; }, [&](float v) { during = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::SetUnscaledByDefault(false);
    Tween later = Tweens::To([&] { return after; }, [&](float v) { after = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    EXPECT_FALSE(old.UsesUnscaledTime());
    EXPECT_TRUE(fresh.UsesUnscaledTime());
    EXPECT_FALSE(later.UsesUnscaledTime());
    engine.GetTime().timeScale = 0.0f;
    engine.RunFrames(4);
    EXPECT_FLOAT_EQ(before, 0.0f);
    EXPECT_NEAR(during, 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(after, 0.0f);
}

TEST_F(TweenTest, CurveEasingCanRiseAndFallBack) {
    Curve flash;
    flash.AddKey(0.0f, 0.0f);
    flash.AddKey(0.5f, 1.0f);
    flash.AddKey(1.0f, 0.0f);
    bool done = false;
    // The curve's output takes the place of the eased fraction: 0 at the start, 1 at 0.5 s and 0
    // again at the end.
    FloatTween(10.0f, 1.0f).SetEase(flash).OnComplete([&] { done = true; });
    engine.RunFrames(5);
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    engine.RunFrames(5);
    // The tween completes where its curve ends. The last key is 0, so the value is back at its
    // start rather than at 10.
    EXPECT_NEAR(value, 0.0f, 1e-4f);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, RotationColourAndVectorTweens) {
    Quat q = Math::Identity();
    Color c = Color::Black();
    Vec3 v(0.0f);
    Tweens::To([&] { return q; }, [&](const Quat& r) { q = r; }, Math::Euler(0, 90, 0), 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return c; }, [&](const Color& k) { c = k; }, Color::White(), 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return v; }, [&](const Vec3& k) { v = k; }, Vec3(2, 4, 6), 1.0f).SetEase(Ease::OutBack);
    engine.RunFrames(5);
    // Half of the 90 degree turn about y.
    EXPECT_NEAR(Math::EulerAngles(q).y, 45.0f, 1e-2f);
    EXPECT_NEAR(c.g, 0.5f, 1e-4f);
    EXPECT_NEAR(c.a, 1.0f, 1e-6f);
    // Out-back overshoots: the vector passes its end value on the way.
    EXPECT_GT(v.x, 2.0f);
    engine.RunFrames(5);
    EXPECT_NEAR(v.y, 4.0f, 1e-5f);
}

TEST_F(TweenTest, ValueTweenAndDelayedCall) {
    std::vector<float> seen;
    int calls = 0;
    // 0.2 s take two frames, so the setter is called twice: with 2 + 0.5 × 2 = 3, then with the
    // exact end value 4.
    Tweens::Value(2.0f, 4.0f, 0.2f, [&](float u) { seen.push_back(u); }).SetEase(Ease::Linear);
    Tweens::DelayedCall(0.3f, [&] { ++calls; });
    engine.RunFrames(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0], 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(seen[1], 4.0f);
    // Two frames are 0.2 s, short of the 0.3 s delay; the third frame reaches it, and the call is
    // not repeated.
    EXPECT_EQ(calls, 0);
    engine.RunFrames(1);
    EXPECT_EQ(calls, 1);
    engine.RunFrames(3);
    EXPECT_EQ(calls, 1);
}

struct Fader : Component {
    float alpha = 1.0f;
};

TEST_F(TweenTest, LinkedTweenDiesWithItsObject) {
    SceneObject* o = engine.CreateObject("fader");
    Fader* f = o->AddComponent<Fader>();
    Ref<Fader> alive(f);
    int writesAfterDeath = 0;
    bool completed = false;
    // The setter holds a Ref beside the raw pointer. A write after the component's death is
    // counted instead of touching freed memory, so a broken link shows up as a failed check, not a
    // crash.
    Tween t = Tweens::To([f] { return f->alpha; },
                         [f, alive, &writesAfterDeath](float a) {
                             if (!alive) ++writesAfterDeath;
                             else f->alpha = a;
                         },
                         0.0f, 1.0f)
                  .SetLink(*f)
                  .OnComplete([&] { completed = true; });
    // SetLink also makes the component the tween's target, without a call to SetTarget.
    EXPECT_EQ(t.Target(), f);
    engine.RunFrames(2);
    engine.Destroy(o);
    engine.RunFrames(20);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(writesAfterDeath, 0);
    // Losing the linked object ends the tween like a plain Kill, with no completion callback.
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, TransformTweensTargetTheTransform) {
    SceneObject* o = engine.CreateObject("mover");
    Transform& tr = o->GetTransform();
    Tweens::LocalMove(tr, Vec3(0, 0, 10), 1.0f).SetEase(Ease::Linear);
    Tweens::Scale(tr, Vec3(2.0f), 1.0f).SetEase(Ease::Linear);
    engine.RunFrames(5);
    EXPECT_NEAR(tr.LocalPosition().z, 5.0f, 1e-3f);
    // Scale starts at 1, so half way to 2 is 1.5.
    EXPECT_NEAR(tr.LocalScale().x, 1.5f, 1e-3f);
    // Both tweens were given the transform as their target by the functions that made them, so one
    // call ends the two.
    EXPECT_EQ(Tweens::Kill(&tr), 2);
    engine.RunFrames(2);
    EXPECT_NEAR(tr.LocalPosition().z, 5.0f, 1e-3f);
}

TEST_F(TweenTest, TweensMadeInCallbacksWaitForTheNextFrame) {
    float second = 0.0f;
    // Declared out here because the callback fills it in and the checks read it after the callback
    // has returned.
    Tween inner;
    FloatTween(1.0f, 0.1f).OnComplete([&] {
        inner = Tweens::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 0.2f).SetEase(Ease::Linear);
    });
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_TRUE(inner.IsActive());
    // The new tween is registered at once but not advanced in the pass that created it, so it has
    // not moved yet.
    EXPECT_FLOAT_EQ(second, 0.0f);
    engine.RunFrames(1);
    // One frame of 0.1 s out of 0.2 s.
    EXPECT_NEAR(second, 0.5f, 1e-4f);
}

TEST_F(TweenTest, KillingItselfFromItsOwnUpdate) {
    // The handle exists before the tween so that the callback can capture it by reference; it is
    // assigned before any frame runs.
    Tween t;
    int updates = 0;
    t = FloatTween(1.0f, 1.0f).OnUpdate([&] {
        if (++updates == 2) t.Kill(true);
    });
    engine.RunFrames(5);
    // Completing from inside the update callback must not call that callback again, or the count
    // would reach 3.
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
    int starts = 0;
    Tween t = FloatTween(1.0f, 1.0f).SetEase(Ease::Linear).OnStart([&] { ++starts; });
    engine.RunFrames(3);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(t.IsActive());
    engine.RunFrames(4);
    // The four paused frames add nothing: three frames of progress are kept, and two more after
    // Play make 0.5.
    EXPECT_NEAR(value, 0.3f, 1e-4f);
    t.Play();
    engine.RunFrames(2);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    // Play carries on with the same run, so OnStart is not called a second time.
    EXPECT_EQ(starts, 1);
}

TEST(TweenWithoutEngine, HandlesAreInactive) {
    // The rest means nothing if an engine from another test is still alive, hence the ASSERT.
    ASSERT_EQ(Engine::Current(), nullptr);
    float v = 0;
    // With no engine to own the tween, To returns an inactive handle that still accepts chained
    // calls, so callers need no check of their own.
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::InQuad);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(Tweens::MakeSequence().Append(t).IsActive());
    EXPECT_EQ(Tweens::KillAll(), 0);
}

// ---- sequences ----

class TweenSequenceTest : public TweenTest {
protected:
    // Captures the slot by reference and sets linear easing, so the value is simply end × elapsed
    // / duration when starting from 0.
    Tween Track(float& slot, float end, float duration) {
        return Tweens::To([&slot] { return slot; }, [&slot](float v) { slot = v; }, end, duration).SetEase(Ease::Linear);
    }
    float a = 0, b = 0, c = 0;
    std::vector<std::string> log;
};

TEST_F(TweenSequenceTest, AppendJoinIntervalAndCallback) {
    TweenSequence s = Tweens::MakeSequence();
    s.Append(Track(a, 1.0f, 1.0f).OnComplete([&] { log.push_back("a"); }))
        .Join(Track(b, 2.0f, 0.5f).OnComplete([&] { log.push_back("b"); }))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("cb"); })
        .Append(Track(c, 1.0f, 1.0f).OnComplete([&] { log.push_back("c"); }))
        .OnComplete([&] { log.push_back("seq"); });
    // Join starts b together with a, so a runs from 0 to 1 s and b from 0 to 0.5 s. The interval
    // lasts until 1.5 s, where the callback sits, and c runs from 1.5 to 2.5 s.
    EXPECT_NEAR(s.Duration(), 2.5f, 1e-5f);
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // the parts run inside the sequence
    engine.RunFrames(5);
    EXPECT_NEAR(a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    engine.RunFrames(10);  // 1.5 s
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "cb"}));
    // At exactly 1.5 s the callback has fired, but c is only at its own start.
    EXPECT_NEAR(c, 0.0f, 1e-3f);
    engine.RunFrames(5);
    EXPECT_NEAR(c, 0.5f, 1e-3f);
    engine.RunFrames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "cb", "c", "seq"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, NestedSequencesAndPrepend) {
    TweenSequence inner = Tweens::MakeSequence();
    inner.Append(Track(b, 1.0f, 0.5f)).Append(Track(c, 1.0f, 0.5f));
    TweenSequence outer = Tweens::MakeSequence();
    // Prepend pushes what is already there back by 0.5 s: a runs from 0 to 0.5 s, b to 1 s and c
    // to 1.5 s.
    outer.Append(inner).Prepend(Track(a, 1.0f, 0.5f));
    EXPECT_NEAR(outer.Duration(), 1.5f, 1e-5f);
    engine.RunFrames(3);
    EXPECT_NEAR(a, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // Eight frames are 0.8 s; b began at 0.5 s, so it is 0.3 / 0.5 = 0.6 of the way.
    EXPECT_NEAR(b, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(c, 0.0f);
    // A sequence cannot be put inside itself or its own part.
    outer.Append(outer);
    inner.Append(outer);
    // The unchanged duration shows that both calls were refused; a sequence that contained itself
    // would have no finite length.
    EXPECT_NEAR(outer.Duration(), 1.5f, 1e-5f);
    engine.RunFrames(7);
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FLOAT_EQ(c, 1.0f);
}

TEST_F(TweenSequenceTest, LoopingSequenceRestartsFromItsStartValues) {
    int callbacks = 0;
    TweenSequence s = Tweens::MakeSequence();
    s.Append(Track(a, 1.0f, 1.0f)).AppendCallback([&] { ++callbacks; }).SetLoops(3);
    engine.RunFrames(15);
    // 1.5 s is half way through the second loop. The part goes back to its first start value of 0;
    // reading a again at the loop would find 1 and leave nothing to move.
    EXPECT_NEAR(a, 0.5f, 1e-3f);
    EXPECT_EQ(callbacks, 1);
    engine.RunFrames(15);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // The callback sits at the end of the timeline and fires once in each of the three loops.
    EXPECT_EQ(callbacks, 3);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, KillingASequenceStopsItsParts) {
    TweenSequence s = Tweens::MakeSequence();
    // Stays a free tween until Append takes it over, which is allowed because no frame has run it
    // yet.
    Tween part = Track(a, 1.0f, 1.0f);
    s.Append(part).Append(Track(b, 1.0f, 1.0f));
    engine.RunFrames(3);
    s.Kill();
    float held = a;
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(a, held);
    EXPECT_FALSE(s.IsActive());
    // Completing a sequence runs all its parts to their ends in order.
    TweenSequence t = Tweens::MakeSequence();
    t.Append(Track(b, 3.0f, 1.0f)).Append(Track(c, 5.0f, 1.0f)).OnComplete([&] { log.push_back("done"); });
    engine.RunFrames(1);
    // Only 0.1 s has passed and c has not begun, yet it still has to land on its end value.
    t.Complete();
    EXPECT_FLOAT_EQ(b, 3.0f);
    EXPECT_FLOAT_EQ(c, 5.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"done"}));
}

TEST_F(TweenSequenceTest, ARunningTweenCannotJoinLater) {
    Tween running = Track(a, 1.0f, 1.0f);
    engine.RunFrames(2);
    LogCapture capture;
    TweenSequence s = Tweens::MakeSequence();
    s.Append(running);
    EXPECT_TRUE(capture.Contains("already running"));
    // The running tween was refused, so the sequence is still empty.
    EXPECT_FLOAT_EQ(s.Duration(), 0.0f);
    engine.RunFrames(8);
    // The refusal leaves the tween itself alone: 2 + 8 frames bring it to its end on its own.
    EXPECT_FLOAT_EQ(a, 1.0f);
}

}  // namespace
}  // namespace vantor

#include <nlohmann/json.hpp>

#include "engine/tween/EaseSpec.h"

namespace vantor {
namespace {

// An easing in content is either a string with a shape's name or a list of [time, value] pairs
// forming a curve.
TEST(EaseSpec, NamesAndCurvesFromContent) {
    EaseSpec spec;
    std::string error;
    ASSERT_TRUE(ReadEase(nlohmann::json("InOutCubic"), spec, error)) << error;
    EXPECT_NEAR(spec.Evaluate(0.25f), 0.0625f, 1e-6f);
    ASSERT_TRUE(ReadEase(nlohmann::json::parse("[[0, 0], [1, 1]]"), spec, error)) << error;
    ASSERT_TRUE(spec.curve.has_value());
    EXPECT_NEAR(spec.Evaluate(0.5f), 0.5f, 1e-6f);
    // Past the last key the curve holds its final value.
    EXPECT_NEAR(spec.Evaluate(3.0f), 1.0f, 1e-6f);

    // Starts out valid and is then passed to three reads that fail; the checks at the end show
    // that a failed read leaves the spec as it was.
    EaseSpec kept{Ease::Linear, std::nullopt};
    EXPECT_FALSE(ReadEase(nlohmann::json("OutWobble"), kept, error));
    EXPECT_NE(error.find("unknown easing \"OutWobble\""), std::string::npos);
    // A bare number is neither a name nor a list of keys.
    EXPECT_FALSE(ReadEase(nlohmann::json(3), kept, error));
    EXPECT_FALSE(ReadEase(nlohmann::json::parse("[[1, 0], [0, 1]]"), kept, error));
    EXPECT_NE(error.find("times must increase"), std::string::npos);
    EXPECT_EQ(kept.ease, Ease::Linear);
    EXPECT_FALSE(kept.curve.has_value());
}

TEST_F(TweenTest, EaseSpecOnATween) {
    EaseSpec spec{Ease::InQuad, std::nullopt};
    Tween t = FloatTween(1.0f, 1.0f);
    spec.ApplyTo(t);
    engine.RunFrames(5);
    // InQuad gives 0.5² = 0.25 here, so the spec has replaced the default easing, which would give
    // 0.75.
    EXPECT_NEAR(value, 0.25f, 1e-4f);
}

}  // namespace
}  // namespace vantor
