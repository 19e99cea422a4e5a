#pragma once
#include <cstdint>

namespace vantor {

struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    // A long frame runs at most this much game time (keeps physics from spiralling).
    float maximumDeltaTime = 1.0f / 3.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;          // scaled game time at the start of this frame
    double unscaledTime = 0.0;  // real time since start
    double fixedTime = 0.0;     // game time of the last physics step
    int64_t frameCount = 0;
    uint64_t physicsStepCount = 0;
    bool inPhysicsStep = false;
};

// Read-only view of the current engine's clock for game code.
class Time {
public:
    // Seconds of scaled time of this frame; the physics step length inside a physics step.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static double Now();          // scaled game time
    static double UnscaledNow();  // real time
    static double FixedNow();
    static int64_t FrameCount();
};

}  // namespace vantor
