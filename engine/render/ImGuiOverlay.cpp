/*
 * Puts Dear ImGui on top of the rendered frame. The constructor hooks into the window's event
 * observer and the renderer's overlay list, and from then on input reaches ImGui through the first
 * and drawing through the second. Panels are callbacks that run inside one shared ImGui frame. The
 * window must outlive an active overlay, while the renderer may go first.
 */
#include "engine/render/ImGuiOverlay.h"

#include <algorithm>

#include <epoxy/gl.h>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace vantor {
namespace {
ImGuiOverlay* g_current = nullptr;
ImFont* g_fonts[3] = {nullptr, nullptr, nullptr};

void LoadFonts(ImGuiIO& io) {
    const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Checked up front because ImGui asserts by default when a font file cannot be opened.
    auto exists = [](const char* p) {
        SDL_RWops* f = SDL_RWFromFile(p, "rb");
        if (f) SDL_RWclose(f);
        return f != nullptr;
    };
    if (exists(regular)) g_fonts[0] = io.Fonts->AddFontFromFileTTF(regular, 17.0f);
    if (exists(bold)) {
        g_fonts[1] = io.Fonts->AddFontFromFileTTF(bold, 24.0f);
        g_fonts[2] = io.Fonts->AddFontFromFileTTF(bold, 52.0f);
    }
    // Only slot 0 gets a substitute; without the bold file, slots 1 and 2 stay null.
    if (!g_fonts[0]) g_fonts[0] = io.Fonts->AddFontDefault();
}
}  // namespace

void* ImGuiOverlay::Font(int which) { return which >= 0 && which < 3 ? g_fonts[which] : nullptr; }

ImGuiOverlay* ImGuiOverlay::Current() { return g_current; }

ImGuiOverlay::ImGuiOverlay(Window* w, Renderer* r) : window(w), renderer(r) {
    g_current = this;
    if (!window || !renderer || renderer->IsNull() || !window->Native()) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's files
    LoadFonts(io);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6.0f;
    ImGui_ImplSDL2_InitForOpenGL(window->Native(), window->GlContext());
    ImGui_ImplOpenGL3_Init(window->IsGles() ? "#version 300 es" : "#version 330 core");
    active = true;
    window->eventObserver = [](const void* e) {
        const auto* ev = static_cast<const SDL_Event*>(e);
        ImGui_ImplSDL2_ProcessEvent(ev);
        const ImGuiIO& io = ImGui::GetIO();
        const bool pointer = ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP || ev->type == SDL_MOUSEMOTION ||
                             ev->type == SDL_MOUSEWHEEL;
        // ImGui has seen the event either way; true is returned only for pointer events it wants,
        // so keys always yield false.
        return pointer && io.WantCaptureMouse;
    };
    overlayId = renderer->AddOverlay([this] { Draw(); });
    rendererAlive = renderer->Lifetime();
}

ImGuiOverlay::~ImGuiOverlay() {
    if (g_current == this) g_current = nullptr;
    if (!active) return;
    // An expired weak pointer means the renderer is already gone, and its overlay list with it.
    if (!rendererAlive.expired()) renderer->RemoveOverlay(overlayId);
    window->eventObserver = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    // The font atlas died with the context, so these pointers would dangle.
    for (ImFont*& f : g_fonts) f = nullptr;
}

int ImGuiOverlay::AddPanel(std::function<void()> draw, std::function<bool()> showing) {
    panels.push_back({nextPanel, std::move(draw), std::move(showing)});
    return nextPanel++;
}

void ImGuiOverlay::RemovePanel(int id) {
    std::erase_if(panels, [id](const Panel& p) { return p.id == id; });
}

void ImGuiOverlay::Draw() {
    if (!active || panels.empty()) return;
    // A panel without a `showing` callback counts as visible. Once one panel shows, the draw
    // callbacks of hidden ones run too.
    if (std::none_of(panels.begin(), panels.end(), [](const Panel& p) { return !p.showing || p.showing(); })) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Iterates over a copy, so a callback can add or remove panels without invalidating the loop;
    // changes apply next frame.
    for (const Panel& p : std::vector(panels))
        if (p.draw) p.draw();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window->Width(), window->Height());
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace vantor
