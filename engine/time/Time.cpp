/*
 * Answers clock queries from the current engine's time state, looked up afresh on each call. With
 * no engine, reads fall back to a default state: time 0, scale 1.
 */
#include "engine/time/Time.h"

#include "engine/time/Engine.h"

namespace vantor {
namespace {
const TimeState& State() {
    static TimeState idle;
    Engine* e = Engine::Current();
    return e ? e->GetTime() : idle;
}
}  // namespace

float Time::DeltaTime() {
    const TimeState& t = State();
    return t.inPhysicsStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return State().fixedDeltaTime; }
float Time::TimeScale() { return State().timeScale; }
// A negative scale becomes 0, so game time can stop but not reverse. Without an engine the call
// does nothing.
void Time::SetTimeScale(float scale) {
    if (Engine* e = Engine::Current()) e->GetTime().timeScale = scale < 0.0f ? 0.0f : scale;
}
double Time::Now() {
    const TimeState& t = State();
    return t.inPhysicsStep ? t.fixedTime : t.time;
}
double Time::UnscaledNow() { return State().unscaledTime; }
double Time::FixedNow() { return State().fixedTime; }
int64_t Time::FrameCount() { return State().frameCount; }

}  // namespace vantor
