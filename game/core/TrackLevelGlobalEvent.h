#pragma once
#include "game/core/CallbackList.h"

namespace vantor {

// The track scene's event hub: finish volumes, fall-out planes, the car and the ragdoll
// report a win or a loss here, and the level session announces track resets.
//
// The hub never sets the flags itself: the session's handlers set win or fail inside the
// listener call, which is what turns every later win or loss of the attempt into a no-op.
struct TrackLevelGlobalEvent {
    static inline bool win = false;
    static inline bool fail = false;
    static inline CallbackList OnReset;
    static inline CallbackList OnWin;
    static inline CallbackList OnLose;

    // Nothing once the attempt is won or lost; otherwise the win listeners, in order.
    static void NotifyEventWin();
    static void NotifyEventLose();
    // Always calls the reset listeners.
    static void NotifyEventReset();
    // A new attempt: both flags clear.
    static void ClearFlags() { win = fail = false; }
};

}  // namespace vantor
