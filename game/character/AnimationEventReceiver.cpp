/*
 * Compares an event's function name with four fixed names and calls the matching method; an
 * unknown name returns false, a known one true even with no callback bound.
 */
#include "game/character/AnimationEventReceiver.h"

namespace vantor {

bool AnimationEventReceiver::HandleAnimationEvent(const AnimationEvent& event) {
    const std::string& f = event.function;
    if (f == "AnimationEvent_OpenDoor") AnimationEvent_OpenDoor(event.intParameter);
    else if (f == "AnimationEvent_CloseDoor") AnimationEvent_CloseDoor();
    else if (f == "AnimationEvent_OnEnterCarDone") AnimationEvent_OnEnterCarDone();
    else if (f == "AnimationEvent_OnExitCarDone") AnimationEvent_OnExitCarDone();
    else return false;
    return true;
}

}  // namespace vantor
