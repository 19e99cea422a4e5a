/*
 * Shows a small ImGui window with frame statistics and switches for scene parts, toggled by a key
 * or by taps in a screen corner. The component registers draw and visibility callbacks with the
 * overlay, and visible is the one flag that the key, the taps and the window's close button share.
 * A coroutine refreshes the frame rate text apart from drawing. The callbacks point back at this
 * object, so the panel has to be removed when it is destroyed.
 */
#include "game/ui/DebugUIController.h"

#include <imgui.h>

#include "engine/input/Input.h"
#include "engine/render/ImGuiOverlay.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "game/core/SceneIndex.h"

namespace vantor {
namespace {
void Flip(const Ref<SceneObject>& o) {
    if (SceneObject* s = o.Get()) s->SetActive(!s->ActiveSelf());
}
}  // namespace

void DebugUIController::OnStart() {
    StartSequence(UpdateFps());
    AttachToOverlay();
}

void DebugUIController::AttachToOverlay() {
    // Zero means not registered yet. OnFrame calls this again and again, so the check prevents a
    // second panel.
    if (panel) return;
    if (ImGuiOverlay* overlay = ImGuiOverlay::Current(); overlay && overlay->Active())
        panel = overlay->AddPanel([this] { Draw(); }, [this] { return visible; });
}

void DebugUIController::OnDestroy() {
    // The overlay may already be gone, in which case only the id is cleared.
    if (ImGuiOverlay* overlay = ImGuiOverlay::Current(); overlay && panel) overlay->RemovePanel(panel);
    panel = 0;
}

Sequence DebugUIController::UpdateFps() {
    for (;;) {
        const float dt = Time::DeltaTime();
        // This is the rate of a single frame, not an average: a dt of 0.016 shows 62. A zero dt,
        // as when time is paused, shows 0 instead of dividing.
        fpsText = dt > 0.0f ? std::to_string(static_cast<int>(1.0f / dt)) : "0";
        co_await WaitSeconds(0.2f);
    }
}

void DebugUIController::OnFrame() {
    // A level session builds its scene before the window (and the overlay in it) exists.
    AttachToOverlay();
    if (Input::GetKeyDown(Key::F1)) visible = !visible;
    const Renderer* r = GetEngine().GetSystem<Renderer>();
    const float height = r ? static_cast<float>(r->ScreenHeight()) : 0.0f;
    const double now = Time::UnscaledNow();
    for (const Touch& t : Input::Touches()) {
        if (t.phase != TouchPhase::Began) continue;
        // Touch y grows upwards here. On a screen 1080 pixels high the corner is x below 48 and y
        // above 1032; a tap elsewhere starts the count over.
        if (t.position.x >= cornerSize || t.position.y <= height - cornerSize) {
            taps = 0;
            continue;
        }
        // The window runs from the first tap, not the previous one. Taps at 0, 1.0 and 1.6 s don't
        // open the panel, and the third counts as the first of a new group.
        if (taps == 0 || now - firstTapAt > cornerTapWindow) {
            taps = 0;
            firstTapAt = now;
        }
        if (++taps >= cornerTaps) {
            taps = 0;
            visible = !visible;
        }
    }
}

void DebugUIController::Restart() {
    if (OnRestart) {
        OnRestart();
        return;
    }
    GetEngine().LoadSceneAsync(SceneIndex::garageSceneIndex);
}

void DebugUIController::ToggleOceanDepth() { Flip(cameraDepth); }
void DebugUIController::ToggleIsland() { Flip(island); }
void DebugUIController::ToggleOcean() { Flip(ocean); }

void DebugUIController::ToggleTrackRenderer() {
    SceneObject* t = track.Get();
    if (!t) return;
    // Each renderer is inverted on its own, so a mixed state stays mixed: 3 of 5 on becomes 2 of
    // 5.
    for (MeshRenderer* m : t->GetComponentsInChildren<MeshRenderer>(true)) m->SetEnabled(!m->Enabled());
}

int DebugUIController::DrawCalls() const {
    const Renderer* r = GetEngine().GetSystem<Renderer>();
    return r ? r->Stats().drawCalls : 0;
}

int DebugUIController::Triangles() const {
    const Renderer* r = GetEngine().GetSystem<Renderer>();
    return r ? r->Stats().triangles : 0;
}

void DebugUIController::Draw() {
    if (!visible) return;
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (!ImGui::Begin("Debug", &visible, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // ImGui needs End after every Begin, even when Begin returns false for a collapsed window.
        ImGui::End();
        return;
    }
    ImGui::Text("FPS %s", fpsText.c_str());
    ImGui::Text("Draw calls %d   triangles %d", DrawCalls(), Triangles());
    ImGui::Separator();
    auto toggle = [](const char* label, const Ref<SceneObject>& o, auto flip) {
        SceneObject* s = o.Get();
        // The checkbox edits only this copy, which is read again from the scene each frame; the
        // click itself goes through flip.
        bool on = s && s->ActiveSelf();
        if (!s) ImGui::BeginDisabled();
        if (ImGui::Checkbox(label, &on)) flip();
        // Tests the pointer fetched before the flip, so the disabled block is closed exactly when
        // it was opened.
        if (!s) ImGui::EndDisabled();
    };
    toggle("Ocean", ocean, [this] { ToggleOcean(); });
    toggle("Island", island, [this] { ToggleIsland(); });
    toggle("Ocean depth camera", cameraDepth, [this] { ToggleOceanDepth(); });
    if (SceneObject* t = track.Get()) {
        int on = 0, all = 0;
        for (MeshRenderer* m : t->GetComponentsInChildren<MeshRenderer>(true)) {
            ++all;
            on += m->Enabled() ? 1 : 0;
        }
        if (ImGui::Button("Track renderers")) ToggleTrackRenderer();
        ImGui::SameLine();
        ImGui::Text("%d of %d on", on, all);
    }
    ImGui::Separator();
    if (ImGui::Button("Restart")) Restart();
    ImGui::SameLine();
    ImGui::TextDisabled("F1 closes");
    ImGui::End();
}

}  // namespace vantor
