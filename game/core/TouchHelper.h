#pragma once
// The game's view of screen touches: count, touch by index, and whether a finger is over a
// user-interface element.
#include "engine/input/Input.h"

namespace vantor {

class TouchHelper {
public:
    static int TouchCount() { return Input::TouchCount(); }
    static Touch GetTouch(int index) { return Input::GetTouch(index); }
    static bool IsOverUI(int fingerId) { return Input::IsPointerOverUI(fingerId); }
};

}  // namespace vantor
