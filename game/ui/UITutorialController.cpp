/*
 * Shows one tutorial step at a time and passes its button's click on to the real control. The
 * StartTutorial_ methods share StartStep, which hides the step objects, turns the blocker on and
 * starts a delayed fade of the background. Two of the click handlers call EndStep and then press
 * the linked button. FollowScreenRect works on its own, fitting one rectangle over another every
 * frame.
 */
#include "game/ui/UITutorialController.h"

#include "engine/scene/SceneObject.h"

namespace vantor {

void UITutorialController::OnCreate() {
    // The image's own alpha becomes the fade's target, so it has to be read before a step sets
    // that alpha to zero.
    if (background) backgroundColor = background->color;
}

void UITutorialController::StartStep(SceneObject* stepObject, int number, float delay) {
    Owner().SetActive(true);
    // Input stays blocked through the delay and the fade, until OnComplete turns the blocker off.
    if (blocker) blocker->SetActive(true);
    for (SceneObject* s : {selectCharacterTutorial, enterCarTutorial, carControlTutorial})
        if (s) s->SetActive(false);
    step = number;
    Image* bg = background;
    if (bg) bg->color = Color(backgroundColor.r, backgroundColor.g, backgroundColor.b, 0.0f);
    fade.Kill();
    const float target = backgroundColor.a;
    // The callbacks run later, so they look the objects up again and skip one that is gone by
    // then.
    Ref<SceneObject> stepRef(stepObject);
    Ref<SceneObject> blockRef(blocker);
    fade = Tweens::To([bg] { return bg ? bg->color.a : 0.0f; },
                      [bg](float a) {
                          if (bg) bg->color.a = a;
                      },
                      target, 0.25f)
               .SetDelay(delay)
               .OnStart([stepRef] {
                   if (SceneObject* s = stepRef.Get()) s->SetActive(true);
               })
               .OnComplete([blockRef] {
                   if (SceneObject* b = blockRef.Get()) b->SetActive(false);
               })
               .SetLink(*this);
}

void UITutorialController::EndStep(SceneObject* stepObject) {
    if (stepObject) stepObject->SetActive(false);
    if (background) background->color.a = 0.0f;
    step = 0;
}

void UITutorialController::StartTutorial_SelectCharacter(float delay) { StartStep(selectCharacterTutorial, 1, delay); }
void UITutorialController::StartTutorial_EnterCar(float delay) { StartStep(enterCarTutorial, 2, delay); }
void UITutorialController::StartTutorial_CarControl(float delay) { StartStep(carControlTutorial, 3, delay); }

void UITutorialController::OnTutorialButtonSelectCharacterClicked() {
    EndStep(selectCharacterTutorial);
    if (selectCharacterButton) selectCharacterButton->Press();
}

void UITutorialController::OnTutorialButtonEnterCarClicked() {
    EndStep(enterCarTutorial);
    if (enterCarButton) enterCarButton->Press();
}

void UITutorialController::OnTutorialButtonCarControlClicked() {
    EndStep(carControlTutorial);
    Owner().SetActive(false);
}

void FollowScreenRect::OnFrame() {
    if (!target || !self) return;
    RectTransform* parent = self->ParentRect();
    if (!parent) return;
    const UIRect b = target->ScreenBounds();
    if (b.width <= 0.0f) return;
    // Screen pixels into the parent's own units (its rect is around its pivot).
    const Vec2 lo = parent->ScreenToLocal(b.Min()), hi = parent->ScreenToLocal(b.Max());
    const UIRect pr = parent->Rect();
    self->SetAnchor(Vec2(0.5f));
    self->pivot = Vec2(0.5f);
    // Anchored at the parent's centre, the node counts its position from there: corners at x 100
    // and 200 with a parent centre of 20 give 130.
    self->anchoredPosition = (lo + hi) * 0.5f - pr.Center();
    // The padding is added once to the whole size, so 16 leaves 8 on each side.
    self->sizeDelta = glm::abs(hi - lo) + padding;
}

}  // namespace vantor
