/*
 * Measures a run of frames after a warm-up. BeforeFrame reads three clocks as the first measured
 * frame begins, AfterFrame counts frames and sums the renderer's statistics from there on, and
 * Print divides the differences by the count. The caller must pass every frame number in turn,
 * because the clocks start only on the one equal to the warm-up.
 */
#include "app/vantor/FrameBench.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/render/Renderer.h"

namespace vantor {
namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double WallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

void FrameBench::BeforeFrame(long frame) {
    // With a warm-up of 10, frames 0 to 9 go untimed and the clocks start before frame 10.
    if (frame != warmup_) return;
    // The warm-up's queued GPU work must not be billed to the measured frames.
    renderer_.Finish();
    wallStart_ = WallSeconds();
    cpuStart_ = double(std::clock()) / CLOCKS_PER_SEC;
    threadStart_ = ThreadCpuSeconds();
}

void FrameBench::AfterFrame(long frame) {
    if (frame < warmup_) return;
    ++measured_;
    drawCalls_ += renderer_.Stats().drawCalls;
    triangles_ += renderer_.Stats().triangles;
}

void FrameBench::Print(const std::string& label) {
    if (measured_ <= 0) return;
    // Waits for GPU work still queued, so the wall time covers the measured frames whole.
    renderer_.Finish();
    const double wall = WallSeconds() - wallStart_;
    const double cpu = double(std::clock()) / CLOCKS_PER_SEC - cpuStart_;
    const double thread = ThreadCpuSeconds() - threadStart_;
    const double n = double(measured_);
    std::printf(
        "%s: %ld frames at %dx%d (%s): %.1f fps, %.2f ms wall, %.2f ms main-thread CPU, %.2f ms process CPU "
        "per frame, %.1f draw calls, %.0f triangles per frame\n",
        label.c_str(), measured_, renderer_.ScreenWidth(), renderer_.ScreenHeight(), renderer_.Backend().Name(), n / wall,
        wall * 1000.0 / n, thread * 1000.0 / n, cpu * 1000.0 / n, double(drawCalls_) / n, double(triangles_) / n);
    std::fflush(stdout);
}

}  // namespace vantor
