/*
 * Reports a loss when a counted collider enters the trigger; once the fail flag is set, later
 * contacts are ignored.
 */
#include "game/session/FalloutPlane.h"

#include "engine/physics/Collider.h"
#include "game/core/TrackLevelGlobalEvent.h"

namespace vantor {

bool FalloutPlane::Counts(Collider& other) {
    if (TrackLevelGlobalEvent::fail) return false;
    const SceneObject& o = other.Owner();
    if (o.CompareTag("Vehicle")) return true;
    // Tested before the call because invoking an empty std::function throws.
    return o.CompareTag("Muscle") && isHipsMuscle && isHipsMuscle(other);
}

void FalloutPlane::OnTriggerEnter(Collider& other) {
    if (Counts(other)) TrackLevelGlobalEvent::NotifyEventLose();
}

}  // namespace vantor
