#include "engine/platform/Window.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/DriverPreload.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Renderer.h"

namespace vantor {
namespace {

bool InitVideo(bool& offscreen) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!driver && (!display || !*display) && (!wayland || !*wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touches arrive as touches; the mouse is turned into finger 0 here, not by SDL.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (driver) return false;
        // A display that cannot be opened: fall back to the off-screen driver.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    }
    const char* used = SDL_GetCurrentVideoDriver();
    offscreen = used && std::string(used) == "offscreen";
    return true;
}

}  // namespace

void Window::PrepareDriverEnvironment() {
    // Mesa's drivers run their per-draw work (vertex stage, binning for the software
    // rasteriser) on a thread of their own while this one goes on with the frame: measured
    // pinned on two cores, 2-19 % more frames a second on the sea levels. Mesa reads the
    // option when the context is made; a value the user set stays. It announces every option
    // taken from the environment on stderr, and the game's own choice is not news to the
    // player, so its messages are silenced too (unless the user asked for them). Set once,
    // before any thread runs: changing the environment while other threads may read it is
    // not safe.
    if (std::getenv("mesa_glthread")) return;
    setenv("mesa_glthread", "true", 0);
    if (!std::getenv("MESA_DEBUG")) setenv("MESA_DEBUG", "silent", 0);
}

std::unique_ptr<Window> Window::Create(const WindowConfig& cfg, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why;
        return nullptr;
    };
    // The driver's files, if they are being loaded in the background, are loaded first.
    FinishDriverPreload();
    std::unique_ptr<Window> w(new Window());
    if (!InitVideo(w->offscreen)) return fail(std::string("video init failed: ") + SDL_GetError());
    w->gles = cfg.gles;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, cfg.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, cfg.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (cfg.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width, cfg.height, flags);
    if (!w->window) return fail(std::string("window: ") + SDL_GetError());
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) return fail(std::string("GL context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(w->window, w->context);
    SDL_GL_SetSwapInterval(cfg.vsync ? 1 : 0);
    SdlInput::Init();
    w->fullscreen = cfg.fullscreen;
    w->f11 = cfg.f11TogglesFullscreen;
    return w;
}

namespace {

// The fence calls, looked up once from the context's driver (the window does not link GL).
struct FenceCalls {
    using Make = void* (*)(unsigned condition, unsigned flags);
    using Wait = unsigned (*)(void* sync, unsigned flags, unsigned long long timeoutNs);
    using Delete = void (*)(void* sync);
    Make make = nullptr;
    Wait wait = nullptr;
    Delete remove = nullptr;
    static const FenceCalls& Get() {
        static const FenceCalls calls = [] {
            FenceCalls c;
            c.make = reinterpret_cast<Make>(SDL_GL_GetProcAddress("glFenceSync"));
            c.wait = reinterpret_cast<Wait>(SDL_GL_GetProcAddress("glClientWaitSync"));
            c.remove = reinterpret_cast<Delete>(SDL_GL_GetProcAddress("glDeleteSync"));
            if (!c.make || !c.wait || !c.remove) c = {};
            return c;
        }();
        return calls;
    }
};
constexpr unsigned kSyncGpuCommandsComplete = 0x9117;  // GL_SYNC_GPU_COMMANDS_COMPLETE
constexpr unsigned kSyncFlushCommands = 0x1;           // GL_SYNC_FLUSH_COMMANDS_BIT
// Frames handed to the driver and not yet drawn, at most: two behind the newest.
constexpr size_t kFramesInFlight = 3;

}  // namespace

void Window::LimitFramesInFlight() {
    const FenceCalls& gl = FenceCalls::Get();
    if (!gl.make) return;
    if (void* fence = gl.make(kSyncGpuCommandsComplete, 0)) frameFences.push_back(fence);
    while (frameFences.size() > kFramesInFlight) {
        gl.wait(frameFences.front(), kSyncFlushCommands, 1000000000ull);
        gl.remove(frameFences.front());
        frameFences.pop_front();
    }
}

Window::~Window() {
    SdlInput::Shutdown();
    if (context && FenceCalls::Get().remove)
        for (void* f : frameFences) FenceCalls::Get().remove(f);
    frameFences.clear();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return h;
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen = on;
}

const char* Window::VideoDriver() const { return SDL_GetCurrentVideoDriver(); }

void Window::Swap() {
    // The off-screen driver's swap does not hand the frame to the renderer as a desktop
    // swap does: a frame with no off-screen pass in it (a level without a sea) then piled up
    // in the software renderer, megabytes a frame. Flushed here, and only here, because on a
    // desktop the swap flushes anyway and an extra flush costs the overlap of two frames.
    if (offscreen) {
        using FlushFn = void (*)();
        static auto flush = reinterpret_cast<FlushFn>(SDL_GL_GetProcAddress("glFlush"));
        if (flush) flush();
    }
    SDL_GL_SwapWindow(window);
    // The frames are held to a few in flight. With nothing to wait on, the software renderer
    // takes frame after frame from the game while it is still drawing the ones before,
    // binning each into memory of its own: a level with no off-screen pass (a sky level
    // has no sea capture to wait for) then ran at 63 fps instead of 79, measured run for run.
    // Waiting for each frame before the next (a finish) costs the overlap of two frames
    // instead (about a tenth); three in flight keeps it.
    LimitFramesInFlight();
}

void Window::SetPaused(Engine& /*engine*/, bool value) {
    if (paused == value) return;
    paused = value;
    // Through the input layer, so that pauses are recorded and replayed with the rest; the
    // engine's components hear of it in the next frame's input phase.
    Input::FeedPause(value);
}

void Window::PumpEvents(Engine& engine) {
    SDL_Event e;
    const float w = float(Width()), h = float(Height());
    while (SDL_PollEvent(&e)) {
        // A developer overlay sees every event first and keeps the pointer while over its panels.
        if (eventObserver && eventObserver(&e)) continue;
        if (f11 && e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
        // Keys, the mouse, touches and pads: the input layer's.
        if (SdlInput::Handle(e, w, h)) continue;
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                engine.RequestQuit();
                break;
            case SDL_APP_WILLENTERBACKGROUND: SetPaused(engine, true); break;
            case SDL_APP_DIDENTERFOREGROUND: SetPaused(engine, false); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    SetPaused(engine, true);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    SetPaused(engine, false);
                break;
            default: break;
        }
    }
    if (auto* r = engine.GetSystem<Renderer>()) r->SetScreenSize(Width(), Height());
}

long RunMainLoop(Engine& engine, Window& window, const MainLoopOptions& options) {
    long frames = 0;
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    while (!engine.QuitRequested() && (options.maxFrames < 0 || frames < options.maxFrames)) {
        window.PumpEvents(engine);
        if (engine.QuitRequested() || (options.shouldStop && options.shouldStop())) break;
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = float(double(now - last) / double(freq));
        last = now;
        if (options.fixedFrameTime > 0.0f) dt = options.fixedFrameTime;
        if (options.frameTime) dt = options.frameTime();
        if (options.beforeFrame) options.beforeFrame(frames);
        engine.Frame(dt);
        if (options.afterFrame) options.afterFrame(frames);
        window.Swap();
        ++frames;
    }
    engine.NotifyQuit();
    return frames;
}

}  // namespace vantor
