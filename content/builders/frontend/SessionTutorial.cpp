#include "content/builders/frontend/SessionTutorial.h"

#include "content/builders/frontend/TrackHost.h"
#include "engine/time/Engine.h"
#include "game/core/UserData.h"
#include "game/session/Vantor.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/UITutorialController.h"

namespace vantor {
namespace {

class SessionTutorialWatcher : public Component {
public:
    Vantor* session = nullptr;
    UITutorialController* tutorial = nullptr;
    SessionState last = SessionState::Intro;
    int stepsStarted = 0;
    void OnFrame() override {
        if (!session || !tutorial) return;
        const SessionState now = session->state;
        if (now == last) return;
        last = now;
        // The session's delays: 0.5 s after the carousel opens, 0.5 s after the choice,
        // 3.25 s after getting in.
        if (now == SessionState::Choosing && stepsStarted == 0) {
            stepsStarted = 1;
            tutorial->StartTutorial_SelectCharacter(0.5f);
        } else if (now == SessionState::OnFoot && stepsStarted == 1) {
            stepsStarted = 2;
            tutorial->StartTutorial_EnterCar(0.5f);
        } else if (now == SessionState::Driving && stepsStarted == 2) {
            stepsStarted = 3;
            tutorial->StartTutorial_CarControl(3.25f);
        }
    }
};

}  // namespace

UITutorialController* AttachSessionTutorial(Engine& engine, Vantor* session, bool tutorialEnabled) {
    const UserData* save = UserData::current.get();
    if (!session || !save || session->levelIndex != 0 || !UITutorialController::ShouldRun(tutorialEnabled, save->session, save->level))
        return nullptr;
    TrackScreens& s = session->ui;
    SceneObject* choose = nullptr;
    if (s.scr)
        if (Transform* t = s.scr->Owner().GetTransform().FindDeep("Choose")) choose = &t->Owner();
    SceneObject* gas = nullptr;
    if (s.velk)
        if (Transform* t = s.velk->Owner().GetTransform().FindDeep("Gas")) gas = &t->Owner();
    UITutorialController* t = BuildTutorialOverlay(engine, choose, s.tps ? s.tps->enterCarButton : nullptr, gas);
    auto* w = engine.CreateObject("TutorialWatcher")->AddComponent<SessionTutorialWatcher>();
    w->session = session;
    w->tutorial = t;
    return t;
}

}  // namespace vantor
