#pragma once
// Timed sequences: coroutines that read like step lists.
//
//   Sequence Door::Open() {
//       co_await WaitSeconds(0.5f);
//       co_await NextFrame();
//       co_await WaitPhysicsStep();
//       co_await WaitUntil([this] { return closed; });
//       co_await OtherSteps();        // runs another sequence to its end
//   }
//   StartSequence(Open());
//
// A sequence belongs to the component that started it and ends with it.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace vantor {

using SequenceId = uint64_t;

enum class WaitKind { None, Frame, Seconds, RealSeconds, PhysicsStep, Until, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;            // scaled or real time to reach
    int64_t frame = 0;           // frame count when the wait began
    uint64_t physicsSteps = 0;   // physics step count when the wait began
    std::function<bool()> condition;
};

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitState wait;
        Handle child;                 // the sequence this one is waiting on
        std::coroutine_handle<> parent;
        bool done = false;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle(h) {}
    Sequence(Sequence&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.promise().done; }
    Handle Release() { return std::exchange(handle, {}); }

    // Awaiting a sequence runs it at once up to its first wait and resumes the caller when it
    // ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.promise().done; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            parent.promise().wait.kind = WaitKind::Child;
            parent.promise().child = child;
            child.promise().parent = parent;
            return child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() const& noexcept { return {handle}; }
    ChildAwaiter operator co_await() const&& noexcept { return {handle}; }

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

// Awaitables. Each records what it waits for in the awaiting sequence's promise; the
// engine's sequence runner resumes the sequence when that is met.
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

// Scaled game time.
WaitAwaiter WaitSeconds(float seconds);
// Real time, unaffected by the time scale.
WaitAwaiter WaitRealSeconds(float seconds);
WaitAwaiter NextFrame();
// Resumes after the end of the next physics step (after its reports).
WaitAwaiter WaitPhysicsStep();
// Checked once per frame, from the frame after the wait began.
WaitAwaiter WaitUntil(std::function<bool()> condition);
WaitAwaiter WaitWhile(std::function<bool()> condition);

}  // namespace vantor
