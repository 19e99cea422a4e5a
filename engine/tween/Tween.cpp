/*
 * Turns frame time into eased values and callbacks. TweenSystem ticks the top-level cores; Advance
 * adds the scaled step to a core's clock, and Goto does the rest: start, loop crossing, rendering,
 * callbacks and completion. A sequence is itself a core whose rendering calls Goto on its elements
 * at its own position less their start, so time flows down the tree without the elements' own
 * clocks. Handles lock a weak pointer on each call and do nothing once the core is finished. Kills
 * only set a flag; finished or adopted tweens leave the list in Compact, which has to wait until
 * no pass over the list is running.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenSystem.h"

namespace vantor {

namespace {
// Frame times are floats summed in double: a tween of exactly n frames must not need an
// extra frame because the sum came out a hair short.
constexpr double kTimeSlack = 1e-6;

float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }  // also maps NaN to 0

// Counts how deep a core is inside Goto or Rewind, so CompleteNow can tell that it was called from
// one of the core's own callbacks. The destructor keeps the count right on every early return; the
// core must outlive the guard, as it holds a reference into it.
struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
};
}  // namespace

// ---- TweenCore ----

double TweenCore::FullDuration() const {
    // An endless tween counts as one loop here. With delay 0.5, duration 2 and 3 loops the result
    // is 6.5.
    int n = loops < 0 ? 1 : std::max(loops, 1);
    return static_cast<double>(delay) + static_cast<double>(duration) * n;
}

float TweenCore::EaseAt(float f) const {
    // A function wins over a curve and a curve over the named ease, which is why the SetEase
    // overloads clear the settings that would hide the new one. Only the first two get a clamped
    // fraction.
    if (easeFunction) return easeFunction(std::clamp(f, 0.0f, 1.0f));
    if (easeCurve) return easeCurve->Evaluate(std::clamp(f, 0.0f, 1.0f));
    return Easing::Evaluate(ease, f, overshoot);
}

void TweenCore::Goto(double t) {
    if (killed || completed) return;
    // OnTweens tests the links of top-level tweens only, so an element of a sequence whose object
    // has gone is killed here.
    if (LinkDead()) {
        killed = true;
        return;
    }
    if (t + kTimeSlack < delay) return;
    DepthGuard guard(depth);
    if (!started) {
        // Set once and not cleared by Rewind, so a restarted element keeps its first captured
        // start value and does not run onStart again.
        started = true;
        Capture();
        // The getter, the setter and every callback may kill this tween, so the flag is tested
        // again after each of them before going on.
        if (killed) return;
        if (onStart) {
            onStart();
            if (killed) return;
        }
    }
    // The slack above lets t be a hair below delay, which would otherwise give a negative
    // position.
    double p = std::max(0.0, t - delay);
    bool done = false;
    long long loop = 0;
    double pos = 0.0;
    // Without a length there is nothing to divide by, so the tween finishes on the first step that
    // gets past the delay, even when it is endless. With 3 loops, loop becomes 2 and onLoop still
    // runs twice.
    if (duration <= 0.0f) {
        done = true;
        loop = loops > 1 ? loops - 1 : 0;
    } else if (loops < 0) {
        // The slack moves a position just short of a boundary into the next loop, and the max then
        // stops pos from going below 0. With duration 0.5 and p 1.2, loop is 2 and pos 0.2.
        loop = static_cast<long long>(std::floor((p + kTimeSlack) / duration));
        pos = std::max(0.0, p - static_cast<double>(loop) * duration);
    } else {
        int n = std::max(loops, 1);
        // The end is pinned to the last loop at full length. With duration 1, 3 loops and p 3, the
        // division would give loop 3 at position 0, a loop that does not exist; this gives loop 2
        // at position 1.
        if (p + kTimeSlack >= static_cast<double>(duration) * n) {
            done = true;
            loop = n - 1;
            pos = duration;
        } else {
            loop = static_cast<long long>(std::floor((p + kTimeSlack) / duration));
            pos = std::max(0.0, p - static_cast<double>(loop) * duration);
        }
    }
    // The old loop is first shown at its end, so its final value is applied even when the step
    // jumped over it. Going from loop 0 to loop 3 renders the end of loop 0, runs onLoop three
    // times and calls BeginLoop once; loops 1 and 2 are not rendered.
    if (loop > lastLoop) {
        Render(duration, lastLoop);
        if (killed) return;
        long long crossed = loop - lastLoop;
        lastLoop = loop;
        if (onLoop) {
            // A huge time step cannot make a loop callback run unboundedly.
            for (long long i = 0; i < std::min(crossed, 64LL); ++i) {
                onLoop();
                if (killed) return;
            }
        }
        // For a sequence this rewinds the elements. It has to come before the Render below,
        // because Goto ignores elements that are still marked completed.
        BeginLoop();
        if (killed) return;
    }
    Render(pos, loop);
    if (killed) return;
    if (onUpdate) {
        onUpdate();
        if (killed) return;
    }
    if (done) {
        // Set before the callback, so the tween's handle is already inactive inside onComplete and
        // a Kill from there does nothing.
        completed = true;
        if (onComplete) onComplete();
    }
}

void TweenCore::Advance(double dt) {
    elapsed += dt;
    Goto(elapsed);
    // Keep an endless tween's clock small so float precision never wears down.
    if (loops < 0 && duration > 0.0f && Active()) {
        // Two loops make a period, so taking off whole periods keeps loop parity and with it the
        // yoyo direction. The clock and lastLoop drop by the same number of loops, or the next
        // Goto would see a false crossing. With duration 0.5, no delay and elapsed 1025.3, k is
        // 1025: elapsed falls to 0.3 and lastLoop from 2050 to 0.
        double period = 2.0 * duration;
        double p = elapsed - delay;
        if (p > period * 1024.0) {
            double k = std::floor(p / period);
            elapsed -= k * period;
            lastLoop -= 2 * static_cast<long long>(k);
        }
    }
}

void TweenCore::CompleteNow() {
    if (!Active()) return;
    if (depth > 0) {
        // Completing from inside one of its own callbacks: stop where it is.
        killed = true;
        return;
    }
    // Gives an endless tween a last loop, the one it is in, so that Goto has an end to reach. In
    // loop 4, counted from 0, loops becomes 5.
    if (loops < 0) loops = static_cast<int>(std::min<long long>(std::max<long long>(lastLoop + 1, 1), INT_MAX));
    // The target lies past the delay, so a tween that has not begun still captures its start and
    // runs onStart before it ends.
    Goto(FullDuration());
}

void TweenCore::Rewind() {
    if (killed) return;
    // A tween that never started has no captured start value, so nothing is rendered for it.
    if (started) {
        DepthGuard guard(depth);
        Render(0.0, 0);
    }
    completed = false;
    lastLoop = 0;
    elapsed = 0.0;
}

// ---- sequences ----

bool TweenSequenceCore::Add(const std::shared_ptr<TweenCore>& tween, double at) {
    // One parent at most: a tween in two sequences would be driven by two clocks.
    if (!tween || !tween->Active() || tween->parent || tween.get() == this) return false;
    // Refuses an ancestor, since a cycle would make Render and Goto call each other without end.
    for (TweenSequenceCore* p = parent; p; p = p->parent)
        if (p == tween.get()) return false;
    if (tween->started) {
        Log::Warn("tween already running cannot join a sequence");
        return false;
    }
    // This also takes the tween out of the top level: OnTweens skips a core with a parent and
    // Compact erases it.
    tween->parent = this;
    // A sequence needs a finite length, so an endless element plays one loop.
    if (tween->loops < 0) tween->loops = 1;
    at = std::max(0.0, at);
    // Keeps elements sorted by start, which the early break in Render depends on. Equal starts
    // stay in the order they were added: 1 goes into 0, 1, 2 after the existing 1.
    auto it = std::upper_bound(elements.begin(), elements.end(), at,
                               [](double t, const Element& e) { return t < e.start; });
    elements.insert(it, Element{at, tween});
    // The length grows only when the element ends past it. An element of 0.5 at 2 leaves a length
    // of 3 as it is.
    duration = static_cast<float>(std::max<double>(duration, at + tween->FullDuration()));
    return true;
}

// Every start moves by the same amount, so the order holds, and lastAppendStart moves along so
// that a later Join still meets the same element.
void TweenSequenceCore::ShiftAll(double seconds) {
    if (seconds <= 0.0) return;
    for (auto& e : elements) e.start += seconds;
    lastAppendStart += seconds;
    duration = static_cast<float>(duration + seconds);
}

void TweenSequenceCore::Capture() {
    // Elements may have had their delay or loops changed after they were added.
    double length = duration;
    // The length is only raised, never cut. Goto reads duration after Capture, so the new length
    // already counts in the first step.
    for (auto& e : elements) length = std::max(length, e.start + e.tween->FullDuration());
    duration = static_cast<float>(length);
}

void TweenSequenceCore::Render(double pos, long long) {
    double seqPos = pos;
    if (ease != Ease::Linear || easeCurve || easeFunction) {
        // Easing a sequence bends its timeline: with length 4, position 2 and an eased fraction of
        // 0.75, the elements are shown at second 3.
        seqPos = duration > 0.0f ? EaseAt(static_cast<float>(pos / duration)) * static_cast<double>(duration) : pos;
        // Keeps an overshooting ease within the timeline.
        seqPos = std::clamp(seqPos, 0.0, static_cast<double>(duration));
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].start > seqPos + kTimeSlack) break;
        // The copy keeps the element alive while its callbacks run, even if they add elements and
        // the vector reallocates. The index loop is there for the same reason.
        std::shared_ptr<TweenCore> tween = elements[i].tween;
        tween->Goto(seqPos - elements[i].start);
        if (killed) return;
    }
}

void TweenSequenceCore::BeginLoop() {
    // Later elements first, so that the earliest start value wins where several elements
    // drive the same value.
    for (size_t i = elements.size(); i-- > 0;) {
        std::shared_ptr<TweenCore> tween = elements[i].tween;
        // Clears completed so that Goto will play the element again; a killed element stays
        // killed. The call is virtual, so a nested sequence rewinds its own elements too.
        tween->Rewind();
        if (killed) return;
    }
}

void TweenSequenceCore::Rewind() {
    if (killed) return;
    // The elements go first: the base call renders position 0, which reaches elements starting at
    // 0, and they would ignore it while still completed.
    BeginLoop();
    TweenCore::Rewind();
}

// Searches nested sequences as well. A sequence that matches counts as one and its own elements
// are not searched. Killed elements stay in place, so the timeline keeps its length.
void TweenSequenceCore::KillTarget(const void* t, int& count) {
    for (auto& e : elements) {
        if (!e.tween->Active()) continue;
        if (e.tween->target == t) {
            e.tween->killed = true;
            ++count;
        } else if (auto* s = dynamic_cast<TweenSequenceCore*>(e.tween.get())) {
            s->KillTarget(t, count);
        }
    }
}

// ---- system ----

TweenSystem* TweenSystem::Current() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* s = e->GetSystem<TweenSystem>()) return s;
    return e->AddSystem<TweenSystem>();
}

std::shared_ptr<TweenCore> TweenSystem::Add(std::shared_ptr<TweenCore> tween) {
    // Overwrites whatever the core held, so a choice for one tween has to be made afterwards,
    // through SetUpdate.
    tween->unscaled = unscaledByDefault;
    tweens.push_back(tween);
    return tween;
}

// The argument is not needed: Compact finds the tween by its parent, so this must follow a
// successful TweenSequenceCore::Add.
void TweenSystem::Detach(TweenCore*) {
    dirty = true;
    if (updating == 0) Compact();
}

void TweenSystem::OnTweens(float dt, float unscaledDt) {
    ++updating;
    // Tweens created during this pass wait for the next frame.
    size_t n = tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // A plain pointer is enough: nothing leaves the list while updating > 0 (kills only
        // mark), and a list that grows moves its owners, not the tweens.
        TweenCore* t = tweens[i].get();
        if (!t->Active() || t->parent) {
            dirty = true;
            continue;
        }
        if (t->paused) continue;
        if (t->LinkDead()) {
            t->killed = true;
            dirty = true;
            continue;
        }
        // With dt 0.016 and speed 2 the clock moves by 0.032. Elements never get here, which is
        // why their own speed and unscaled flag have no effect.
        double step = static_cast<double>(t->unscaled ? unscaledDt : dt) * t->speed;
        t->Advance(step);
        if (!t->Active()) dirty = true;
    }
    --updating;
    if (dirty && updating == 0) Compact();
}

// The caller must hold a shared pointer. CompleteNow may run a callback that kills another tween,
// and the Compact that follows can drop this one from the list before the flag is written below.
void TweenSystem::Kill(TweenCore* tween, bool complete) {
    if (!tween || !tween->Active()) return;
    // Jumping to the end would call a setter that may capture the destroyed object.
    if (complete && !tween->LinkDead()) tween->CompleteNow();
    tween->killed = true;
    dirty = true;
    if (updating == 0) Compact();
}

int TweenSystem::KillTarget(const void* target, bool complete) {
    // Tweens without a target hold null, so a null argument would match all of them.
    if (!target) return 0;
    int count = 0;
    // Completion callbacks may add tweens and so reallocate the list; the copy stays valid and
    // keeps each core alive. Tweens added by those callbacks are not touched.
    std::vector<std::shared_ptr<TweenCore>> snapshot = tweens;
    ++updating;
    for (auto& t : snapshot) {
        // Tested at each step because a callback of an earlier tween may have ended this one or
        // moved it into a sequence.
        if (!t->Active() || t->parent) continue;
        if (t->target == target) {
            if (complete && !t->LinkDead()) t->CompleteNow();
            t->killed = true;
            ++count;
        } else if (auto* s = dynamic_cast<TweenSequenceCore*>(t.get())) {
            s->KillTarget(target, count);
        }
    }
    --updating;
    dirty = true;
    if (updating == 0) Compact();
    return count;
}

int TweenSystem::KillAll(bool complete) {
    int count = 0;
    std::vector<std::shared_ptr<TweenCore>> snapshot = tweens;
    ++updating;
    for (auto& t : snapshot) {
        if (!t->Active() || t->parent) continue;
        if (complete && !t->LinkDead()) t->CompleteNow();
        t->killed = true;
        // A sequence counts as one, whatever it contains.
        ++count;
    }
    --updating;
    dirty = true;
    if (updating == 0) Compact();
    return count;
}

int TweenSystem::ActiveCount() const {
    int n = 0;
    for (auto& t : tweens)
        if (t->Active() && !t->parent) ++n;
    return n;
}

// Call only while updating is 0: OnTweens walks the list by index with plain pointers, and erasing
// would shift or free what it is using.
void TweenSystem::Compact() {
    dirty = false;
    tweens.erase(std::remove_if(tweens.begin(), tweens.end(),
                                [](const std::shared_ptr<TweenCore>& t) { return !t->Active() || t->parent; }),
                 tweens.end());
}

// ---- handles ----

std::shared_ptr<TweenCore> Tween::Lock() const {
    // A finished core can outlive its end until Compact runs, so Active is tested as well as the
    // pointer.
    auto c = core.lock();
    return c && c->Active() ? c : nullptr;
}

bool Tween::IsActive() const { return Lock() != nullptr; }
bool Tween::IsPlaying() const {
    auto c = Lock();
    return c && !c->paused;
}
bool Tween::HasStarted() const {
    auto c = core.lock();
    return c && c->started;
}

Tween& Tween::SetEase(Ease ease, float overshoot) {
    if (auto c = Lock()) {
        c->ease = ease;
        c->overshoot = overshoot;
        c->easeCurve.reset();
        c->easeFunction = nullptr;
    }
    return *this;
}
Tween& Tween::SetEase(const Curve& curve) {
    if (auto c = Lock()) {
        c->easeCurve = curve;
        c->easeFunction = nullptr;
    }
    return *this;
}
Tween& Tween::SetEase(std::function<float(float)> ease) {
    if (auto c = Lock()) {
        // An empty function leaves both overrides unset, so the named ease applies again.
        c->easeFunction = std::move(ease);
        c->easeCurve.reset();
    }
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    // Once started the delay is spent; changing it then would stall the clock.
    if (auto c = Lock(); c && !c->started) c->delay = NonNegative(seconds);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto c = Lock()) {
        // Inside a sequence endless becomes 1, the same rule as in TweenSequenceCore::Add. 0
        // becomes 1 and -5 becomes -1.
        c->loops = loops < 0 ? (c->parent ? 1 : -1) : std::max(loops, 1);
        c->loopType = type;
    }
    return *this;
}
Tween& Tween::SetSpeed(float speed) {
    // At speed 0 the clock stands still, but a started tween still renders and runs onUpdate on
    // each tick; a paused one is skipped altogether.
    if (auto c = Lock()) c->speed = NonNegative(speed);
    return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
    if (auto c = Lock()) c->unscaled = unscaledTime;
    return *this;
}
Tween& Tween::SetTarget(const void* target) {
    if (auto c = Lock()) c->target = target;
    return *this;
}
Tween& Tween::SetLinkToken(const std::shared_ptr<LifeToken>& life, const void* target) {
    if (auto c = Lock()) {
        // The token is shared, so its alive flag can still be read after the object has gone.
        c->link = life;
        if (!c->target) c->target = target;
    }
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    if (auto c = Lock()) c->onStart = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto c = Lock()) c->onUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnLoop(std::function<void()> callback) {
    if (auto c = Lock()) c->onLoop = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto c = Lock()) c->onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    auto c = Lock();
    if (!c) return;
    if (c->parent) {
        // Part of a sequence: the sequence skips it from now on.
        if (complete && !c->LinkDead()) c->CompleteNow();
        c->killed = true;
        return;
    }
    if (TweenSystem* s = TweenSystem::Current()) s->Kill(c.get(), complete);
    else c->killed = true;
}
void Tween::Pause() {
    // OnTweens tests this flag and Goto does not, so an element of a sequence follows the
    // sequence's pause, not its own.
    if (auto c = Lock()) c->paused = true;
}
void Tween::Play() {
    if (auto c = Lock()) c->paused = false;
}

// Locks the core directly, as the other readers below do, so the value can still be read inside
// onComplete, when Lock already returns null. A released tween gives 0.
float Tween::Duration() const {
    auto c = core.lock();
    return c ? c->duration : 0.0f;
}
float Tween::FullDuration() const {
    auto c = core.lock();
    return c ? static_cast<float>(c->FullDuration()) : 0.0f;
}
float Tween::Elapsed() const {
    auto c = core.lock();
    return c ? static_cast<float>(c->elapsed) : 0.0f;
}
int Tween::Loops() const {
    auto c = core.lock();
    return c ? c->loops : 0;
}
float Tween::Speed() const {
    auto c = core.lock();
    return c ? c->speed : 0.0f;
}
bool Tween::UsesUnscaledTime() const {
    auto c = core.lock();
    return c && c->unscaled;
}
const void* Tween::Target() const {
    auto c = core.lock();
    return c ? c->target : nullptr;
}
bool Tween::operator==(const Tween& other) const {
    // Neither handle ordering before the other means both share one control block. Two empty
    // handles would pass that test as well, so the lock makes released or empty ones unequal.
    return !core.owner_before(other.core) && !other.core.owner_before(core) && core.lock() != nullptr;
}

// ---- sequence handle ----

namespace {
TweenSequenceCore* AsSequence(const std::shared_ptr<TweenCore>& c) {
    return c ? dynamic_cast<TweenSequenceCore*>(c.get()) : nullptr;
}
void DetachFromTop(const std::shared_ptr<TweenCore>& child) {
    if (TweenSystem* s = TweenSystem::Current()) s->Detach(child.get());
}
}  // namespace

TweenSequence& TweenSequence::Append(const Tween& tween) {
    auto self = Lock();
    TweenSequenceCore* s = AsSequence(self);
    auto child = tween.Lock();
    if (!s || !child) return *this;
    // Read before Add, which extends duration. Appending 1 second to a length of 2 places it at 2
    // and makes the length 3.
    double at = s->duration;
    if (s->Add(child, at)) {
        s->lastAppendStart = at;
        DetachFromTop(child);
    }
    return *this;
}

TweenSequence& TweenSequence::Join(const Tween& tween) {
    auto self = Lock();
    TweenSequenceCore* s = AsSequence(self);
    auto child = tween.Lock();
    // lastAppendStart stays as it is, so several Joins in a row all start together.
    if (s && child && s->Add(child, s->lastAppendStart)) DetachFromTop(child);
    return *this;
}

TweenSequence& TweenSequence::Prepend(const Tween& tween) {
    auto self = Lock();
    TweenSequenceCore* s = AsSequence(self);
    auto child = tween.Lock();
    if (!s || !child || child->parent || child.get() == s || !child->Active()) return *this;
    // Includes delay and loops: a tween with delay 0.5 and duration 1 moves everything else by
    // 1.5.
    double shift = child->FullDuration();
    s->ShiftAll(shift);
    if (s->Add(child, 0.0)) {
        // ShiftAll has just moved this value; resetting it makes a following Join run alongside
        // the prepended tween.
        s->lastAppendStart = 0.0;
        DetachFromTop(child);
    }
    return *this;
}

TweenSequence& TweenSequence::Insert(float atTime, const Tween& tween) {
    auto self = Lock();
    TweenSequenceCore* s = AsSequence(self);
    auto child = tween.Lock();
    if (s && child && s->Add(child, NonNegative(atTime))) DetachFromTop(child);
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    // Only the length grows, so the next Append starts after the gap while a Join still meets the
    // last appended tween.
    if (auto* s = AsSequence(Lock())) s->duration += NonNegative(seconds);
    return *this;
}

TweenSequence& TweenSequence::PrependInterval(float seconds) {
    if (auto* s = AsSequence(Lock())) s->ShiftAll(NonNegative(seconds));
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) {
    // The callback has no length, so the next Append starts at the same time.
    if (auto* s = AsSequence(Lock())) InsertCallback(s->duration, std::move(callback));
    return *this;
}

TweenSequence& TweenSequence::InsertCallback(float atTime, std::function<void()> callback) {
    TweenSequenceCore* s = AsSequence(Lock());
    if (!s || !callback) return *this;
    // Not given to the system, as the sequence owns it. Since the action sits in onComplete and a
    // rewind clears completed, it runs again in each loop of the sequence.
    auto c = std::make_shared<CallbackTween>();
    c->onComplete = std::move(callback);
    s->Add(c, NonNegative(atTime));
    return *this;
}

// ---- creation ----

struct TweenAccess {
    // The handle constructors are not public, and the header cannot befriend helpers in an unnamed
    // namespace, so those helpers go through this friend.
    static Tween Wrap(const std::shared_ptr<TweenCore>& c) { return Tween(c); }
    static TweenSequence WrapSequence(const std::shared_ptr<TweenCore>& c) { return TweenSequence(c); }
};

namespace {
// Leaves hasStart false, so the start value is read by Capture and not here. Without an engine the
// empty handle makes all chained setters do nothing.
template <class T, class Getter, class Setter>
Tween MakeValue(Getter getter, Setter setter, const T& end, float duration) {
    TweenSystem* system = TweenSystem::Current();
    if (!system) return {};
    auto t = std::make_shared<ValueTween<T>>();
    t->getter = std::move(getter);
    t->setter = std::move(setter);
    t->end = end;
    t->duration = NonNegative(duration);
    return TweenAccess::Wrap(system->Add(std::move(t)));
}

// The target is the transform but the life token is its owner's; SetLink keeps a target that is
// already set, so Tweens::Kill(&transform) finds the tween.
Tween LinkToTransform(Tween t, Transform& transform) {
    const SceneObject& owner = transform.Owner();
    return t.SetTarget(&transform).SetLink(owner);
}
}  // namespace

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    std::function<void(const float&)> set;
    // An empty setter must stay empty: wrapped in a lambda it would pass the test in Render and
    // throw when called.
    if (setter) set = [s = std::move(setter)](const float& v) { s(v); };
    return MakeValue<float>(std::move(getter), std::move(set), end, duration);
}
Tween Tweens::To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end,
                 float duration) {
    return MakeValue<Vec3>(std::move(getter), std::move(setter), end, duration);
}
Tween Tweens::To(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end,
                 float duration) {
    return MakeValue<Quat>(std::move(getter), std::move(setter), end, duration);
}
Tween Tweens::To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end,
                 float duration) {
    return MakeValue<Color>(std::move(getter), std::move(setter), end, duration);
}

Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> onValue) {
    TweenSystem* system = TweenSystem::Current();
    if (!system) return {};
    auto t = std::make_shared<ValueTween<float>>();
    t->start = from;
    // Stops Capture from replacing the given start value.
    t->hasStart = true;
    t->end = to;
    if (onValue) t->setter = [s = std::move(onValue)](const float& v) { s(v); };
    t->duration = NonNegative(duration);
    return TweenAccess::Wrap(system->Add(std::move(t)));
}

Tween Tweens::DelayedCall(float delay, std::function<void()> callback) {
    TweenSystem* system = TweenSystem::Current();
    if (!system) return {};
    auto t = std::make_shared<CallbackTween>();
    t->delay = NonNegative(delay);
    // With no duration the tween completes as soon as the delay is over. A plain Kill drops the
    // callback, Kill(true) runs it at once, and OnComplete on the handle replaces it.
    t->onComplete = std::move(callback);
    return TweenAccess::Wrap(system->Add(std::move(t)));
}

TweenSequence Tweens::MakeSequence() {
    TweenSystem* system = TweenSystem::Current();
    if (!system) return {};
    // The system owns the sequence from here on. While empty it has length 0 and completes at the
    // first tick that reaches it, so fill it before then.
    return TweenAccess::WrapSequence(system->Add(std::make_shared<TweenSequenceCore>()));
}

Tween Tweens::Move(Transform& tr, const Vec3& position, float duration) {
    Transform* t = &tr;
    return LinkToTransform(
        To([t] { return t->Position(); }, [t](const Vec3& v) { t->SetPosition(v); }, position, duration), tr);
}
Tween Tweens::LocalMove(Transform& tr, const Vec3& localPosition, float duration) {
    Transform* t = &tr;
    return LinkToTransform(To([t] { return t->LocalPosition(); }, [t](const Vec3& v) { t->SetLocalPosition(v); },
                              localPosition, duration),
                           tr);
}
Tween Tweens::Rotate(Transform& tr, const Quat& rotation, float duration) {
    Transform* t = &tr;
    return LinkToTransform(
        To([t] { return t->Rotation(); }, [t](const Quat& q) { t->SetRotation(q); }, rotation, duration), tr);
}
Tween Tweens::LocalRotate(Transform& tr, const Quat& localRotation, float duration) {
    Transform* t = &tr;
    return LinkToTransform(To([t] { return t->LocalRotation(); }, [t](const Quat& q) { t->SetLocalRotation(q); },
                              localRotation, duration),
                           tr);
}
Tween Tweens::Scale(Transform& tr, const Vec3& localScale, float duration) {
    Transform* t = &tr;
    return LinkToTransform(
        To([t] { return t->LocalScale(); }, [t](const Vec3& v) { t->SetLocalScale(v); }, localScale, duration), tr);
}

int Tweens::Kill(const void* target, bool complete) {
    TweenSystem* s = TweenSystem::Current();
    return s ? s->KillTarget(target, complete) : 0;
}
int Tweens::KillAll(bool complete) {
    TweenSystem* s = TweenSystem::Current();
    return s ? s->KillAll(complete) : 0;
}
int Tweens::ActiveCount() {
    TweenSystem* s = TweenSystem::Current();
    return s ? s->ActiveCount() : 0;
}
void Tweens::SetUnscaledByDefault(bool unscaled) {
    if (TweenSystem* s = TweenSystem::Current()) s->unscaledByDefault = unscaled;
}
bool Tweens::UnscaledByDefault() {
    TweenSystem* s = TweenSystem::Current();
    return s && s->unscaledByDefault;
}

}  // namespace vantor
