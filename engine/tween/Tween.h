#pragma once
// Tweens: values driven from where they are to where they should be over time, ticked once
// per frame by the engine (after timed sequences, before after-frame callbacks).
//
//   Tweens::To([this] { return alpha; }, [this](float a) { alpha = a; }, 0.0f, 0.3f)
//       .SetEase(Ease::OutBack).SetDelay(0.1f).SetLink(*this)
//       .OnComplete([this] { Hide(); });
//
//   TweenSequence s = Tweens::MakeSequence();
//   s.Append(Tweens::Scale(t, Vec3(1.1f), 0.2f)).Join(fade).AppendInterval(0.5f)
//    .AppendCallback([] { ... });
//
// The tween system owns every tween. Tween and TweenSequence are weak handles: copying one
// is cheap, and once the tween has completed or been killed every call on it does nothing.
// A finished tween is released at once (there is no rewinding a completed tween).
//
// Start values are read from the getter when the tween starts (after its delay), so a tween
// created now moves from wherever the value is when it begins.
//
// A tween linked to a scene object or component (SetLink) is killed, without callbacks, as
// soon as that object is destroyed, so setters may safely capture the object.
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/tween/Ease.h"

namespace vantor {

class Transform;
class TweenCore;
class TweenSystem;

enum class LoopType {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // every other loop runs back (value tweens only; sequences always restart)
};

class Tween {
public:
    Tween() = default;

    // Exists, has not completed and has not been killed.
    bool IsActive() const;
    bool IsPlaying() const;
    // Started (its delay is over).
    bool HasStarted() const;

    // Easing of each loop. The default is OutQuad for value tweens and Linear for sequences.
    Tween& SetEase(Ease ease, float overshoot = Easing::DefaultOvershoot);
    // Easing by a curve over normalised time 0..1 (a copy of the curve is kept). A curve that
    // rises and falls back to 0 makes the value go to the end and back.
    Tween& SetEase(const Curve& curve);
    Tween& SetEase(std::function<float(float)> ease);
    // Seconds before the tween starts (in the tween's own time: speed and time scale apply).
    // Ignored once the tween has started.
    Tween& SetDelay(float seconds);
    // Number of loops; -1 loops forever (and never completes).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Per-tween time scale; 2 runs twice as fast. Negative values count as 0.
    Tween& SetSpeed(float speed);
    // true: runs on real time, ignoring the game's time scale.
    Tween& SetUpdate(bool unscaledTime);
    // Id for Tweens::Kill(target).
    Tween& SetTarget(const void* target);
    // Kills the tween when the object (a scene object or component) is destroyed; also makes
    // it the target if none is set, so Tweens::Kill(this) finds it.
    template <class T>
    Tween& SetLink(const T& object) {
        const Object& o = object;
        return SetLinkToken(o.Life(), static_cast<const void*>(&object));
    }

    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    // After each loop but the last.
    Tween& OnLoop(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);

    // Stops the tween. With complete it first jumps to its end value and runs OnComplete
    // (a tween that loops forever ends its current loop).
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    // One loop, without the delay.
    float Duration() const;
    // Delay plus all loops; one loop for an endless tween.
    float FullDuration() const;
    // Seconds the tween has run, delay included.
    float Elapsed() const;
    int Loops() const;
    float Speed() const;
    bool UsesUnscaledTime() const;
    const void* Target() const;

    bool operator==(const Tween& other) const;

protected:
    friend class TweenSequence;
    friend class TweenSystem;
    friend class Tweens;
    friend struct TweenAccess;
    Tween& SetLinkToken(const std::shared_ptr<LifeToken>& life, const void* target);
    explicit Tween(std::weak_ptr<TweenCore> c) : core(std::move(c)) {}
    std::shared_ptr<TweenCore> Lock() const;
    std::weak_ptr<TweenCore> core;
};

// A timeline of tweens. A tween added to a sequence is run by it (it no longer plays on its
// own); its delay and loops count in its length there, an endless one counts one loop, and
// its own speed and time-scale choice are ignored (the sequence's apply).
class TweenSequence : public Tween {
public:
    TweenSequence() = default;
    // Places the tween after everything so far.
    TweenSequence& Append(const Tween& tween);
    // Places the tween at the start of the last appended one (runs alongside it).
    TweenSequence& Join(const Tween& tween);
    // Places the tween at the very beginning, moving everything else later.
    TweenSequence& Prepend(const Tween& tween);
    // Places the tween at a time.
    TweenSequence& Insert(float atTime, const Tween& tween);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& PrependInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> callback);
    TweenSequence& InsertCallback(float atTime, std::function<void()> callback);

private:
    friend class Tweens;
    friend struct TweenAccess;
    explicit TweenSequence(std::weak_ptr<TweenCore> c) : Tween(std::move(c)) {}
};

// Creating tweens on the current engine's tween system (added to the engine on first use).
// With no engine every call returns an inactive handle.
class Tweens {
public:
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    static Tween To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end,
                    float duration);
    // Rotations take the shortest arc.
    static Tween To(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end,
                    float duration);
    static Tween To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end,
                    float duration);
    // A value from one number to another, handed to onValue on every update.
    static Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
    // Runs the callback once after delay seconds.
    static Tween DelayedCall(float delay, std::function<void()> callback);
    static TweenSequence MakeSequence();

    // Transform tweens, with the transform as target and linked to its object.
    static Tween Move(Transform& transform, const Vec3& position, float duration);
    static Tween LocalMove(Transform& transform, const Vec3& localPosition, float duration);
    static Tween Rotate(Transform& transform, const Quat& rotation, float duration);
    static Tween LocalRotate(Transform& transform, const Quat& localRotation, float duration);
    static Tween Scale(Transform& transform, const Vec3& localScale, float duration);

    // Kills the tweens whose target is target (also inside sequences); returns how many.
    static int Kill(const void* target, bool complete = false);
    static int KillAll(bool complete = false);
    // Tweens (and sequences) still running on their own.
    static int ActiveCount();

    // Tweens created from now on run on real time (existing ones keep their choice).
    static void SetUnscaledByDefault(bool unscaled);
    static bool UnscaledByDefault();
};

}  // namespace vantor
