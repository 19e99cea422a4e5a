#pragma once
// The three-step overlay of the first level of the first run: choosing a character, getting
// into a car and driving. A dimmed background, an input blocker and one object per step, each
// pointing at the real control; a step's button presses that control.
#include <functional>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/BaseUIController.h"

namespace vantor {

class UITutorialController : public Component {
public:
    Image* background = nullptr;
    SceneObject* blocker = nullptr;
    SceneObject* selectCharacterTutorial = nullptr;
    SceneObject* enterCarTutorial = nullptr;
    SceneObject* carControlTutorial = nullptr;
    Button* selectCharacterButton = nullptr;  // the carousel's choose button
    Button* enterCarButton = nullptr;         // the on-foot enter-car button
    Color backgroundColor{0, 0, 0, 0.6f};

    void OnCreate() override;
    void StartTutorial_SelectCharacter(float delay);
    void StartTutorial_EnterCar(float delay);
    void StartTutorial_CarControl(float delay);
    void OnTutorialButtonSelectCharacterClicked();
    void OnTutorialButtonEnterCarClicked();
    void OnTutorialButtonCarControlClicked();

    // Which step is showing (0 none, 1..3), for the scenes and tests.
    int CurrentStep() const { return step; }
    bool Blocking() const { return blocker && blocker->ActiveSelf(); }

    // The session's rule: the remote flag on, and the first level of the first run.
    static bool ShouldRun(bool tutorialEnabled, int session, int level) { return tutorialEnabled && session == 1 && level == 1; }

private:
    void StartStep(SceneObject* stepObject, int number, float delay);
    void EndStep(SceneObject* stepObject);
    Tween fade;
    int step = 0;
};

// Keeps a node over another element's rectangle on screen (a step's button over the real one).
class FollowScreenRect : public Component {
public:
    RectTransform* target = nullptr;
    RectTransform* self = nullptr;
    Vec2 padding{16.0f, 16.0f};
    void OnFrame() override;
};

}  // namespace vantor
