#pragma once
// The on-foot character's input: what the controls (touch, keyboard, pad) ask of it this
// frame. The on-foot controller reads it.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class TPSInput : public Component {
public:
    Vec2 move{0.0f};  // x right, y forward, each -1..1
    Vec2 look{0.0f};
    bool sprint = false;
    bool jump = false;
    bool analogMovement = false;
    float lookSensitivity = 10.0f;
};

}  // namespace vantor
