#pragma once
// Timing of a run of frames, shared by the test ground and the tracks so their figures
// compare: wall time, main-thread and process CPU, draw calls and triangles per frame.
#include <string>

namespace vantor {

class Renderer;

class FrameBench {
public:
    FrameBench(Renderer& renderer, long warmupFrames) : renderer_(renderer), warmup_(warmupFrames) {}
    // Call before and after each frame with the 0-based frame number.
    void BeforeFrame(long frame);
    void AfterFrame(long frame);
    // Prints "<label>: N frames at WxH (backend): ..." for the frames after the warm-up;
    // prints nothing if none ran.
    void Print(const std::string& label);
    long Warmup() const { return warmup_; }

private:
    Renderer& renderer_;
    long warmup_ = 0;
    long measured_ = 0;
    double wallStart_ = 0, cpuStart_ = 0, threadStart_ = 0;
    long long drawCalls_ = 0, triangles_ = 0;
};

}  // namespace vantor
