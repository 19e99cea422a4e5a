#pragma once
// The developer panel: the frame rate, the draw calls of the last frame, switches for parts
// of the scene (sea, scenery, depth camera, the track's renderers) to compare what they cost,
// and a restart. F1, or three quick taps in the top-left corner (hidden; one tap there may be
// meant for the pause button), opens and closes it; it draws through the ImGui overlay.
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Sequence.h"

namespace vantor {

class DebugUIController : public Component {
public:
    std::string fpsText;  // written every 0.2 s of scaled time
    Ref<SceneObject> ocean, island, cameraDepth, track;
    // What Restart does where the game has no home scene to go back to (a track run from the
    // command line restarts its run); unset: scene 0 is loaded as the only scene.
    std::function<void()> OnRestart;
    bool visible = false;
    // Panels made for a run's tracks start open (the --debug-panel option).
    static inline bool openAtStart = false;
    static constexpr float cornerSize = 48.0f;  // pixels of the hidden tap corner
    static constexpr int cornerTaps = 3;
    static constexpr double cornerTapWindow = 1.5;  // real seconds for the three taps

    void Restart();
    void ToggleOceanDepth();
    void ToggleIsland();
    void ToggleOcean();
    void ToggleTrackRenderer();
    void SetVisible(bool value) { visible = value; }

    // Draw calls and triangles of the last rendered frame (0 without a renderer).
    int DrawCalls() const;
    int Triangles() const;

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    Sequence UpdateFps();
    void Draw();
    // Adds the panel to the overlay, once there is one.
    void AttachToOverlay();
    int panel = 0;
    int taps = 0;
    double firstTapAt = 0.0;
};

}  // namespace vantor
