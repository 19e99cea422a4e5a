#pragma once
// Dear ImGui over the game's picture: the debug panel and the desktop house ads draw through
// it. It takes SDL events from the window first (keeping the pointer only while it is over a
// panel) and renders after the cameras, so screenshots include it. Without a window (headless,
// tests) it is inactive and its panels are not drawn.
#include <functional>
#include <memory>
#include <vector>

namespace vantor {

class Window;
class Renderer;

class ImGuiOverlay {
public:
    // Null window or renderer: an inactive overlay.
    ImGuiOverlay(Window* window, Renderer* renderer);
    ~ImGuiOverlay();
    ImGuiOverlay(const ImGuiOverlay&) = delete;
    ImGuiOverlay& operator=(const ImGuiOverlay&) = delete;

    bool Active() const { return active; }
    // A panel draws with ImGui calls between the overlay's NewFrame and Render. With
    // `showing`, a frame where no panel shows anything skips ImGui altogether (its device
    // objects and font texture are then made on the first frame that shows one).
    int AddPanel(std::function<void()> draw, std::function<bool()> showing = {});
    void RemovePanel(int id);

    // Fonts loaded for the panels (ImFont*): 0 body text, 1 headings, 2 display size. Null
    // falls back to ImGui's own font.
    static void* Font(int which);

    // The overlay of the running game (null when none).
    static ImGuiOverlay* Current();

private:
    void Draw();

    Window* window = nullptr;
    Renderer* renderer = nullptr;
    std::weak_ptr<void> rendererAlive;
    bool active = false;
    int overlayId = 0;
    struct Panel {
        int id;
        std::function<void()> draw;
        std::function<bool()> showing;
    };
    std::vector<Panel> panels;
    int nextPanel = 1;
};

}  // namespace vantor
