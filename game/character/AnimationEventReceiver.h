#pragma once
// On the animated model: the entry and exit clips call these functions by name; each hands
// the event to whoever bound the callback (the car interactor).
#include <functional>

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"

namespace vantor {

class AnimationEventReceiver : public Component, public AnimationEventHandler {
public:
    std::function<void(int)> OnOpenDoor;
    std::function<void()> OnCloseDoor, OnEnterCarDone, OnExitCarDone;

    void AnimationEvent_OpenDoor(int value) {
        if (OnOpenDoor) OnOpenDoor(value);
    }
    void AnimationEvent_CloseDoor() {
        if (OnCloseDoor) OnCloseDoor();
    }
    void AnimationEvent_OnEnterCarDone() {
        if (OnEnterCarDone) OnEnterCarDone();
    }
    void AnimationEvent_OnExitCarDone() {
        if (OnExitCarDone) OnExitCarDone();
    }
    bool HandleAnimationEvent(const AnimationEvent& event) override;
};

}  // namespace vantor
