/*
 * Switches a screen's node on or off, runs one-shot callbacks after the switch, and can hold an
 * input blocker up for a set time.
 */
#include "game/ui/BaseUIController.h"

#include "engine/tween/Tween.h"

namespace vantor {

void InvokeOnce(std::function<void()>& callback) {
    if (!callback) return;
    auto run = std::move(callback);
    // Cleared before the call, because clearing afterwards would erase a callback assigned during
    // the run.
    callback = nullptr;
    run();
}

void BaseUIController::Show() {
    Owner().SetActive(true);
    InvokeOnce(OnShow);
}

void BaseUIController::Hide() {
    Owner().SetActive(false);
    InvokeOnce(OnHide);
}

void BaseUIController::SetActive(bool flag) { Owner().SetActive(flag); }

bool BaseUIController::IsActive() const { return Owner().ActiveSelf(); }

void BaseUIController::Block(float duration) {
    if (duration <= 0.0f || !blocker) return;
    blocker->SetActive(true);
    Ref<SceneObject> b = blocker;
    // Every call starts its own timer; the first to end lets input through again.
    Tweens::DelayedCall(duration, [b] {
        if (b) b->SetActive(false);
    }).SetLink(*this);
}

}  // namespace vantor
