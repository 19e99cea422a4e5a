#include "game/character/ParachuteController.h"

#include "engine/anim/Animator.h"

namespace vantor {

void ParachuteController::Open() {
    if (Animator* a = animator.Get()) a->Play("Open");
    Owner().SetActive(true);
}

void ParachuteController::Close() { Owner().SetActive(false); }

}  // namespace vantor
