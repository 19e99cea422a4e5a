#pragma once
// A hidden window with a GL context for render tests; the off-screen driver is used when
// there is no display. Tests skip when no context can be made.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/Window.h"
#include "engine/render/RenderBackend.h"

namespace vantor::rendertest {

inline std::unique_ptr<Window> MakeTestWindow(int w, int h, bool gles, std::string& why) {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.hidden = true;
    cfg.vsync = false;
    cfg.gles = gles;
    return Window::Create(cfg, &why);
}

// A hidden window and a GL backend made for it, for a test's renderer. The window must
// outlive the renderer: declare the target before the engine.
struct GLTarget {
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderBackend> backend;
    std::string why;  // what is missing when Make fails; a test skips with it

    bool Make(int w, int h, bool gles = false) {
        std::string reason;
        window = MakeTestWindow(w, h, gles, reason);
        if (!window) {
            why = "no GL context: " + reason;
            return false;
        }
        backend = CreateGLRenderBackend(gles);
        if (!backend) {
            why = "GL backend unavailable";
            return false;
        }
        return true;
    }
};

}  // namespace vantor::rendertest
