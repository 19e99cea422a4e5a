#include "content/builders/DebugPanelSetup.h"

#include "content/builders/LevelBuilder.h"
#include "engine/time/Engine.h"
#include "game/ui/DebugUIController.h"

namespace vantor {

DebugUIController* AddTrackDebugPanel(Engine& engine, const BuiltLevel& level) {
    auto* debug = engine.CreateObject("DebugPanel")->AddComponent<DebugUIController>();
    if (SceneObject* root = level.root) {
        for (Transform* child : root->GetTransform().Children()) {
            SceneObject& c = child->Owner();
            if (c.name == "Ocean") debug->ocean = &c;
            else if (c.name == "Pillars") debug->island = &c;
            else if (c.name == "Pieces") debug->track = &c;
            else if (c.name == "DepthCamera") debug->cameraDepth = &c;
        }
    }
    return debug;
}

}  // namespace vantor
