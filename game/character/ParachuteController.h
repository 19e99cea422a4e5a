#pragma once
#include "engine/scene/Component.h"

namespace vantor {

class Animator;

// A small parachute prop: opens with its own "Open" animation, closes by hiding.
class ParachuteController : public Component {
public:
    Ref<Animator> animator;
    void Open();
    void Close();
};

// The canopy's size as the "Open" clip animates it (0 folded .. 1 open).
class ParachuteCanopy;

}  // namespace vantor
