/*
 * Passes track results to their listeners; wins and losses are gated by both flags, resets are
 * not.
 */
#include "game/core/TrackLevelGlobalEvent.h"

namespace vantor {

void TrackLevelGlobalEvent::NotifyEventWin() {
    if (win || fail) return;
    OnWin.Invoke();
}

void TrackLevelGlobalEvent::NotifyEventLose() {
    if (win || fail) return;
    OnLose.Invoke();
}

void TrackLevelGlobalEvent::NotifyEventReset() { OnReset.Invoke(); }

}  // namespace vantor
