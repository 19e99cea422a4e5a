/*
 * Records what a suspended coroutine waits for and passes control back when a nested one ends. The
 * factory functions only fill in a wait; awaiting the result stamps it with the current clock and
 * stores it in the promise, for the engine's loop to test. A finished child resumes its parent
 * directly.
 */
#include "engine/time/Sequence.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"

namespace vantor {

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    p.done = true;
    if (p.parent) {
        auto parent = Handle::from_address(p.parent.address());
        // The parent's wait is cleared before it resumes, because it may record a new one as soon
        // as it runs.
        parent.promise().child = {};
        parent.promise().wait.kind = WaitKind::None;
        return parent;
    }
    return std::noop_coroutine();
}

// The exception stops here, so a parent awaiting this sequence carries on as if it had ended
// normally.
void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("sequence stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("sequence stopped by an unknown exception");
    }
}

void WaitAwaiter::await_suspend(Sequence::Handle h) {
    Engine* e = Engine::Current();
    WaitState s = std::move(state);
    if (e) {
        const TimeState& t = e->GetTime();
        s.frame = t.frameCount;
        s.physicsSteps = t.physicsStepCount;
        // Turns a duration into a clock time: 0.5 begun at time 12 becomes 12.5.
        if (s.kind == WaitKind::Seconds) s.until += t.time;
        if (s.kind == WaitKind::RealSeconds) s.until += t.unscaledTime;
    }
    h.promise().wait = std::move(s);
}

WaitAwaiter WaitSeconds(float seconds) {
    WaitAwaiter a;
    a.state.kind = WaitKind::Seconds;
    a.state.until = seconds;
    return a;
}
WaitAwaiter WaitRealSeconds(float seconds) {
    WaitAwaiter a;
    a.state.kind = WaitKind::RealSeconds;
    a.state.until = seconds;
    return a;
}
WaitAwaiter NextFrame() {
    WaitAwaiter a;
    a.state.kind = WaitKind::Frame;
    return a;
}
WaitAwaiter WaitPhysicsStep() {
    WaitAwaiter a;
    a.state.kind = WaitKind::PhysicsStep;
    return a;
}
WaitAwaiter WaitUntil(std::function<bool()> condition) {
    WaitAwaiter a;
    a.state.kind = WaitKind::Until;
    a.state.condition = std::move(condition);
    return a;
}
WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

}  // namespace vantor
