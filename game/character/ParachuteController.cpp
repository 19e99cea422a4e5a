/*
 * Shows or hides a parachute prop and scales its canopy from an animated opening value.
 */
#include "game/character/ParachuteController.h"

#include "engine/anim/Animator.h"

namespace vantor {

void ParachuteController::Open() {
    if (Animator* a = animator.Get()) a->Play("Open");
    Owner().SetActive(true);
}

void ParachuteController::Close() { Owner().SetActive(false); }

void ParachuteCanopy::OnAfterFrame() {
    if (SceneObject* c = canopy.Get()) {
        // At 0.5 the canopy is half as wide but a quarter as high; the 0.02 floor avoids a zero
        // scale.
        float o = Math::Clamp(open, 0.0f, 1.5f);
        // Unfolds sideways first, then fills.
        c->GetTransform().SetLocalScale(Vec3(std::max(0.02f, o), std::max(0.02f, o * o), std::max(0.02f, o)));
    }
}

}  // namespace vantor
