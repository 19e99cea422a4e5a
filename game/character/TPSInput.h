#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

// The on-foot stick and run button, written every frame by the controls.
class TPSInput : public Component {
public:
    Vec2 move{0.0f};  // x right, y forward, each -1..1
    bool sprint = false;
    bool analogMovement = false;
};

}  // namespace vantor
