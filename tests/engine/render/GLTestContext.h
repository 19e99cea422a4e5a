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

}  // namespace vantor::rendertest
