/*
 * Turns each move of the object into a burst of particles sized by the straight-line distance from
 * the previous position.
 */
#include "game/trackmesh/ParticleDistanceEmiiter.h"

#include <cmath>

#include "engine/scene/Transform.h"

namespace vantor {

void ParticleDistanceEmiiter::OnStart() { previousPosition = GetTransform().LocalPosition(); }

void ParticleDistanceEmiiter::SetPosition(const Vec3& pos, bool emit) {
    GetTransform().SetLocalPosition(pos);
    const float distance = Math::Distance(previousPosition, pos);
    if (emit && distance > 0.0f) {
        const int n = static_cast<int>(std::trunc(distance * rateOverDistance));
        if (n > 0)
            if (ParticleSystem* p = ps.Get()) p->Emit(n);
    }
    // Updated on silent moves too, so a later emitting move counts only its own distance.
    previousPosition = pos;
}

}  // namespace vantor
