#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/time/Engine.h"

struct SDL_Window;

namespace vantor {

struct WindowConfig {
    std::string title = "Vantor";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = true;
    bool gles = false;  // ask for a GLES 3.0 context instead of GL 3.3 core
    bool f11TogglesFullscreen = true;
};

// The SDL window with its GL context. With no display to open (no DISPLAY), SDL's
// off-screen driver gives an EGL context, so rendering and screenshots work on servers.
class Window {
public:
    // Null with the reason in error when no window or context can be made.
    static std::unique_ptr<Window> Create(const WindowConfig& config, std::string* error = nullptr);
    // The driver options the game chooses, in the process's environment: call at the start
    // of main, before any thread is started.
    static void PrepareDriverEnvironment();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable area in pixels.
    int Width() const;
    int Height() const;
    bool IsFullscreen() const { return fullscreen; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen); }
    bool IsOffscreen() const { return offscreen; }
    const char* VideoDriver() const;
    bool IsGles() const { return gles; }

    // Turns pending SDL events into input, pause/resume and quit for the engine.
    void PumpEvents(Engine& engine);
    void Swap();
    bool Paused() const { return paused; }
    // The SDL window and its GL context, for overlays that draw with their own backend.
    SDL_Window* Native() const { return window; }
    void* GlContext() const { return context; }
    // Sees each SDL event (passed as const SDL_Event*) before the game; returning true keeps
    // the event from the game's input.
    std::function<bool(const void* sdlEvent)> eventObserver;

private:
    Window() = default;
    void SetPaused(Engine& engine, bool value);

    // A fence after each frame's swap; see Swap.
    void LimitFramesInFlight();
    std::deque<void*> frameFences;

    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool fullscreen = false;
    bool offscreen = false;
    bool gles = false;
    bool paused = false;
    bool f11 = true;
};

struct MainLoopOptions {
    long maxFrames = -1;  // stop after this many frames (-1: until quit)
    // Frame time for every frame instead of the measured one (deterministic runs).
    float fixedFrameTime = 0.0f;
    // When set, gives each frame's time step instead (a replay runs with the recorded ones).
    std::function<float()> frameTime;
    // Called before and after each frame with its index from 0 (screenshots, benchmarks).
    std::function<void(long frame)> beforeFrame;
    std::function<void(long frame)> afterFrame;
    // Asked before each frame; true ends the loop as a quit would (e.g. SIGTERM arrived).
    std::function<bool()> shouldStop;
};

// The real-time main loop: events, Engine::Frame with the measured frame time, swap.
// Delivers NotifyQuit when it ends. Returns the number of frames run.
long RunMainLoop(Engine& engine, Window& window, const MainLoopOptions& options);

}  // namespace vantor
