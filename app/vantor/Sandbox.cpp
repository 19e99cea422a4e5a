// `vantor --sandbox`: one car on the test ground under the chase camera, keyboard driven;
// with --screenshot a PNG of one frame, with --bench-frames a timing run.
#include "app/vantor/Sandbox.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "content/builders/SandboxScene.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/cameras/VelkCamera.h"

namespace vantor {
namespace {

struct Options {
    std::string carId;
    long frames = -1;
    std::string screenshot;
    long screenshotFrame = -1;  // 1-based; -1 = the last frame
    long benchFrames = 0;
    bool headless = false;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantor --sandbox [options]\n"
                 "  --car ID               car to drive (default car_1)\n"
                 "  --frames N             stop after N frames\n"
                 "  --screenshot FILE      write frame N (default: the last frame) as PNG\n"
                 "  --screenshot-frame N   frame to capture, counting from 1\n"
                 "  --bench-frames N       time N frames after a warm-up and print fps, CPU ms,\n"
                 "                         draw calls and triangles per frame\n"
                 "  --headless             no window, null renderer, fixed frame time\n"
                 "keys: arrows or WASD drive, space handbrake, R reset, F11 fullscreen, Esc quit\n");
}

bool ParseCount(const char* text, long minimum, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || !end || *end || end == text || v < minimum) return false;
    out = v;
    return true;
}

int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vantor: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--sandbox") continue;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--car") {
            const char* v = value("a car id");
            if (!v) return 2;
            o.carId = v;
        } else if (a == "--frames" || a == "--screenshot-frame" || a == "--bench-frames") {
            const char* v = value("a number");
            long n = 0;
            if (!v || !ParseCount(v, a == "--frames" ? 0 : 1, n)) {
                std::fprintf(stderr, "vantor: %s needs a %s number\n", a.c_str(), a == "--frames" ? "non-negative" : "positive");
                return 2;
            }
            (a == "--frames" ? o.frames : a == "--bench-frames" ? o.benchFrames : o.screenshotFrame) = n;
        } else if (a == "--screenshot") {
            const char* v = value("a file name");
            if (!v) return 2;
            o.screenshot = v;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "vantor: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (o.screenshotFrame > 0 && o.frames >= 0 && o.screenshotFrame > o.frames) {
        std::fprintf(stderr, "vantor: --screenshot-frame %ld is after the last frame (%ld)\n", o.screenshotFrame, o.frames);
        return 2;
    }
    if (o.screenshotFrame > 0 && o.screenshot.empty()) {
        std::fprintf(stderr, "vantor: --screenshot-frame needs --screenshot FILE\n");
        return 2;
    }
    return -1;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

bool WantsSandbox(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--sandbox") == 0) return true;
    return false;
}

int RunSandbox(int argc, char** argv) {
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;

    std::string error;
    const std::string carId = o.carId.empty() ? "car_1" : o.carId;

    std::unique_ptr<Window> window;
    std::unique_ptr<RenderBackend> backend;
    if (!o.headless) {
        WindowConfig cfg;
        cfg.title = "Vantor sandbox";
        cfg.vsync = o.benchFrames == 0 && o.screenshot.empty();
        window = Window::Create(cfg, &error);
        if (!window) {
            std::fprintf(stderr, "vantor: cannot open a window (%s); use --headless\n", error.c_str());
            return 1;
        }
        backend = CreateGLRenderBackend(window->IsGles());
        if (!backend) {
            std::fprintf(stderr, "vantor: the GL renderer could not start (see the log above)\n");
            return 1;
        }
    }

    EngineConfig ec;
    Engine engine(ec);
    engine.AddSystem<InputSystem>();
    Renderer* renderer = engine.AddSystem<Renderer>(engine, std::move(backend));
    if (window) renderer->SetScreenSize(window->Width(), window->Height());
    SandboxScene scene;
    if (!BuildSandboxScene(engine, carId, scene, error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 2;
    }

    struct EscapeQuits : Component {
        void OnFrame() override {
            if (Input::GetKeyDown(Key::Escape)) GetEngine().RequestQuit();
        }
    };
    engine.CreateObject("Keys")->AddComponent<EscapeQuits>();

    // Benchmark: drive a scripted lap so the camera and shadows move as in play.
    const bool bench = o.benchFrames > 0;
    const long warmup = bench ? 30 : 0;
    long totalFrames = bench ? warmup + o.benchFrames : o.frames;
    if (bench) {
        scene.driver->scripted = true;
        scene.driver->scriptedGas = 0.6f;
    }
    long shotFrame = o.screenshot.empty() ? -1 : (o.screenshotFrame > 0 ? o.screenshotFrame : totalFrames);
    if (!o.screenshot.empty() && shotFrame < 0) shotFrame = -2;  // at quit

    double wallStart = 0, cpuStart = 0, threadStart = 0;
    long long drawCalls = 0, triangles = 0;
    auto before = [&](long frame) {
        if (frame + 1 == shotFrame) renderer->RequestScreenshot(o.screenshot);
        if (bench && frame == warmup) {
            renderer->Finish();
            wallStart = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            cpuStart = double(std::clock()) / CLOCKS_PER_SEC;
            threadStart = ThreadCpuSeconds();
        }
    };
    auto after = [&](long frame) {
        if (bench && frame >= warmup) {
            drawCalls += renderer->Stats().drawCalls;
            triangles += renderer->Stats().triangles;
        }
    };

    long ran = 0;
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = totalFrames;
        lo.beforeFrame = before;
        lo.afterFrame = after;
        // Screenshots and benchmarks run the same simulated time on every machine.
        if (bench || !o.screenshot.empty()) lo.fixedFrameTime = 1.0f / 60.0f;
        ran = RunMainLoop(engine, *window, lo);
    } else {
        while (!engine.QuitRequested() && (totalFrames < 0 || ran < totalFrames)) {
            before(ran);
            engine.Frame(ec.fixedFrameTime);
            after(ran);
            ++ran;
        }
        engine.NotifyQuit();
    }
    if (shotFrame == -2) {  // the last frame is the one the player quit on
        renderer->RequestScreenshot(o.screenshot);
        engine.Frame(ec.fixedFrameTime);
    }
    if (bench) {
        renderer->Finish();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - wallStart;
        double cpu = double(std::clock()) / CLOCKS_PER_SEC - cpuStart;
        double thread = ThreadCpuSeconds() - threadStart;
        long n = ran - warmup;
        if (n > 0)
            std::printf(
                "SandboxFrame: %ld frames at %dx%d (%s): %.1f fps, %.2f ms wall, %.2f ms main-thread CPU, %.2f ms process CPU "
                "per frame, %.1f draw calls, %.0f triangles per frame\n",
                n, renderer->ScreenWidth(), renderer->ScreenHeight(), renderer->Backend().Name(), n / wall, wall * 1000.0 / n,
                thread * 1000.0 / n, cpu * 1000.0 / n, double(drawCalls) / n, double(triangles) / n);
    }
    if (!o.screenshot.empty() && !renderer->LastScreenshotWritten()) {
        std::fprintf(stderr, "vantor: the screenshot %s was not written\n", o.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vantor
