#pragma once
#include "engine/math/Math.h"

namespace vantor {

class CarInteractable;
class Velk_CarController;

struct GameUtility {
    // Reports the vector's length; the vector itself is taken by value and left alone.
    static void NormalizeWithLength(Vec3 v, float& length);
    // The car's interaction points live on the fifth child of its root; null when the car
    // is gone or has no such child.
    static CarInteractable* GetCarInteractable(Velk_CarController* carController);
};

}  // namespace vantor
