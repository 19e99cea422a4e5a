/*
 * Small helpers for measuring a vector and for finding a car's interaction component from any
 * controller in its hierarchy.
 */
#include "game/core/GameUtility.h"

#include "engine/scene/SceneObject.h"
#include "game/character/CarInteractable.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

void GameUtility::NormalizeWithLength(Vec3 v, float& length) { length = Math::Magnitude(v); }

CarInteractable* GameUtility::GetCarInteractable(Velk_CarController* carController) {
    if (!carController) return nullptr;
    Transform* root = &carController->GetTransform();
    while (root->Parent()) root = root->Parent();
    // Index 4 needs at least five children; a root with exactly four gives null here.
    if (root->ChildCount() <= 4) return nullptr;
    Transform* child = root->GetChild(4);
    return child ? child->Owner().GetComponent<CarInteractable>() : nullptr;
}

}  // namespace vantor
