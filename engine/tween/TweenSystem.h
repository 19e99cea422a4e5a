#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/time/Engine.h"
#include "engine/tween/Tween.h"

namespace vantor {

class TweenSequenceCore;

// One tween's settings and clock. Owned by the tween system (top level) or by the sequence
// it was added to; handles only hold weak pointers.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Settings.
    float duration = 0.0f;
    float delay = 0.0f;
    float speed = 1.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    Ease ease = Ease::OutQuad;
    float overshoot = Easing::DefaultOvershoot;
    std::optional<Curve> easeCurve;
    std::function<float(float)> easeFunction;
    const void* target = nullptr;
    std::shared_ptr<LifeToken> link;

    std::function<void()> onStart, onUpdate, onLoop, onComplete;

    // State.
    double elapsed = 0.0;  // own clock, delay included (top-level tweens)
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool paused = false;
    long long lastLoop = 0;
    TweenSequenceCore* parent = nullptr;

    bool Active() const { return !killed && !completed; }
    bool LinkDead() const { return link && !link->alive; }
    double FullDuration() const;
    // Moves the tween to time t of its own clock (delay included), applying values and
    // firing callbacks. Only moves forward in time, except through Rewind.
    void Goto(double t);
    // Advances a top-level tween by dt of its own time.
    void Advance(double dt);
    // Jumps to the end (completing an endless tween's current loop).
    void CompleteNow();
    // Back to the start of loop 0 with the captured start values (a restarting parent).
    virtual void Rewind();
    float EaseAt(float fraction) const;

protected:
    // Reads the start value (once, when the tween first starts).
    virtual void Capture() {}
    // Shows the tween at pos seconds into the given loop.
    virtual void Render(double pos, long long loop) = 0;
    // A new loop begins (after the previous one was shown at its end).
    virtual void BeginLoop() {}
    int depth = 0;
};

template <class T>
class ValueTween final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T start{};
    T end{};
    bool hasStart = false;

protected:
    void Capture() override {
        if (!hasStart && getter) start = getter();
        hasStart = true;
    }
    void Render(double pos, long long loop) override {
        float f = duration > 0.0f ? static_cast<float>(pos / duration) : 1.0f;
        if (loopType == LoopType::Yoyo && (loop & 1)) f = 1.0f - f;
        if (setter) setter(Blend(start, end, EaseAt(f)));
    }

private:
    static float Blend(float a, float b, float t) { return a + (b - a) * t; }
    static Vec3 Blend(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
    static Quat Blend(const Quat& a, const Quat& b, float t) { return Math::SlerpUnclamped(a, b, t); }
    static Color Blend(const Color& a, const Color& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// A zero-length element that runs a callback when reached.
class CallbackTween final : public TweenCore {
protected:
    void Render(double, long long) override {}
};

class TweenSequenceCore final : public TweenCore {
public:
    struct Element {
        double start = 0.0;
        std::shared_ptr<TweenCore> tween;
    };
    TweenSequenceCore() { ease = Ease::Linear; }
    // False when the tween cannot join (gone, already in a sequence, or an ancestor).
    bool Add(const std::shared_ptr<TweenCore>& tween, double at);
    void ShiftAll(double seconds);
    void Rewind() override;
    void KillTarget(const void* target, int& count);

    std::vector<Element> elements;
    double lastAppendStart = 0.0;

protected:
    void Capture() override;
    void Render(double pos, long long loop) override;
    void BeginLoop() override;
};

// The engine system that owns and ticks tweens.
class TweenSystem final : public EngineSystem {
public:
    // The current engine's tween system, added to it if missing; null without an engine.
    static TweenSystem* Current();

    void OnTweens(float dt, float unscaledDt) override;

    // Takes ownership of a new top-level tween.
    std::shared_ptr<TweenCore> Add(std::shared_ptr<TweenCore> tween);
    // Removes a tween from the top level (it joined a sequence).
    void Detach(TweenCore* tween);
    void Kill(TweenCore* tween, bool complete);
    int KillTarget(const void* target, bool complete);
    int KillAll(bool complete);
    int ActiveCount() const;

    bool unscaledByDefault = false;

private:
    void Compact();
    std::vector<std::shared_ptr<TweenCore>> tweens;
    int updating = 0;
    bool dirty = false;
};

}  // namespace vantor
