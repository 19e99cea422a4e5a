#pragma once
// Start-up and shut-down of the game around the frame loop: the data directory and the
// store, the audio system and the sound bank, the scenes, and the signals that end a run.
#include <functional>
#include <memory>
#include <string>

#include "app/vantor/Options.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderBackend.h"

namespace vantor {

class AudioSource;
class Engine;
class Renderer;
class ImGuiOverlay;
class HouseAdView;

// The window and the GL renderer of a windowed run; both empty when headless.
struct Display {
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderBackend> backend;
    // Dear ImGui over the picture (debug panel, house ads); made with the renderer.
    std::unique_ptr<ImGuiOverlay> overlay;
    std::unique_ptr<HouseAdView> adView;
    Display();
    ~Display();
    Display(Display&&) noexcept;
};

class Boot {
public:
    // Opens the window, loads the shared shader library and starts the GL renderer, unless
    // the run is headless. False with a message when there is no way to show anything.
    // Screenshot and timing runs draw as fast as they can; play waits for the display.
    static bool OpenDisplay(const AppOptions& options, const std::string& title, Display& display,
                            std::string* error);
    // Adds the renderer (the null one when headless) sized to the window, and in a window the
    // overlay with the house ads' view. Boot::Start must have run.
    // With the options: their render quality, and no renderer for a headless run that
    // neither times frames nor takes a screenshot. Without: the default quality.
    static Renderer* AddRenderer(Engine& engine, Display& display, const AppOptions& options);
    static Renderer* AddRenderer(Engine& engine, Display& display) { return AddRenderer(engine, display, AppOptions{}); }
    // The renderer of a windowed run whose scene is built before the window opens: the null
    // backend, sized as the options' window will be, until AttachDisplay hands it the
    // display's. The default render quality, as AddRenderer(engine, display).
    static Renderer* AddRendererBeforeDisplay(Engine& engine, const AppOptions& options);
    // Gives the renderer the display's GL backend and window size, and in a window the
    // overlay with the house ads' view.
    static void AttachDisplay(Renderer& renderer, Display& display);
    // Opens the store, adds the input and audio systems, registers and loads scene 0. False with a
    // message when the data directory cannot be used.
    static bool Start(Engine& engine, const AppOptions& options, std::string* error);
    // SIGINT or SIGTERM arrived: the run ends like a quit.
    static bool StopRequested();
    // Runs frames until maxFrames (-1: until quit or a stop signal): in the window's real-time
    // loop when there is one (60 Hz fixed steps with fixedSteps, so pictures and timings do
    // not depend on the machine), else headless with the engine's fixed frame time. before and
    // after see each frame's index. Returns the number of frames run.
    static long RunFrames(Engine& engine, Window* window, long maxFrames, bool fixedSteps,
                          const std::function<void(long)>& before, const std::function<void(long)>& after = {});
    // Test only (--test-save-every-frame): the crash-safety check kills the game at random
    // moments and needs a save in flight most of the time.
    static void AfterFrame(Engine& engine, const AppOptions& options);
    // Starts the next music variant on a looping 2D source (a track is loading).
    static void StartTrackMusic(Engine& engine);
    // The looping 2D music player, playing nothing yet.
    static AudioSource* CreateMusicSource(Engine& engine);
    // The run is over: the quit notification (which saves), then the store is closed and the
    // data directory let go. False (said on stderr) when the last save did not reach the disk.
    static bool Shutdown(Engine& engine);
};

}  // namespace vantor
