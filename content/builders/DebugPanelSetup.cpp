/*
 * Creates the debug panel and hands it the objects of a built level, found by name among the
 * direct children of the level root. For a session, a small component on the panel's object
 * compares the session's current root with the last one each frame and points the panel again when
 * they differ.
 */
#include "content/builders/DebugPanelSetup.h"

#include "content/builders/LevelBuilder.h"
#include "engine/time/Engine.h"
#include "game/session/Vantor.h"
#include "game/ui/DebugUIController.h"

namespace vantor {
namespace {

class SessionDebugPanelFollower : public Component {
public:
    Ref<Vantor> session;
    Ref<DebugUIController> panel;
    // Compared as an address and not followed, so it may outlive the level it came from.
    const SceneObject* pointedAt = nullptr;
    void OnFrame() override {
        Vantor* s = session.Get();
        DebugUIController* p = panel.Get();
        if (!s || !p || s->built.root == pointedAt) return;
        pointedAt = s->built.root;
        PointDebugPanelAt(*p, s->built);
    }
};

}  // namespace

DebugUIController* AddSessionDebugPanel(Engine& engine, Vantor& session) {
    SceneObject* o = engine.CreateObject("DebugPanel");
    auto* debug = o->AddComponent<DebugUIController>();
    debug->visible = DebugUIController::openAtStart;
    auto* follow = o->AddComponent<SessionDebugPanelFollower>();
    follow->session = Ref<Vantor>(&session);
    follow->panel = Ref<DebugUIController>(debug);
    return debug;
}

DebugUIController* AddTrackDebugPanel(Engine& engine, const BuiltLevel& level) {
    auto* debug = engine.CreateObject("DebugPanel")->AddComponent<DebugUIController>();
    PointDebugPanelAt(*debug, level);
    return debug;
}

void PointDebugPanelAt(DebugUIController& debug, const BuiltLevel& level) {
    // Cleared first, so a level without one of these children does not leave a switch on the
    // previous level's object.
    debug.ocean = nullptr;
    debug.island = nullptr;
    debug.track = nullptr;
    debug.cameraDepth = nullptr;
    SceneObject* root = level.root;
    if (!root) return;
    for (Transform* child : root->GetTransform().Children()) {
        SceneObject& c = child->Owner();
        if (c.name == "Ocean") debug.ocean = &c;
        else if (c.name == "Pillars") debug.island = &c;
        else if (c.name == "Pieces") debug.track = &c;
        else if (c.name == "DepthCamera") debug.cameraDepth = &c;
    }
}

}  // namespace vantor
