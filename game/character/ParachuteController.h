#pragma once
#include "engine/anim/Animator.h"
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

// The canopy's unfolding as the "Open" clip animates it ("ParachuteCanopy.open": 0 folded,
// 1 open); the canopy node is scaled by it after the animation.
class ParachuteCanopy : public Component, public AnimatedFields {
public:
    float open = 0.0f;
    Ref<SceneObject> canopy;
    std::string_view AnimatedComponentName() const override { return "ParachuteCanopy"; }
    float* AnimatedField(std::string_view field) override { return field == "open" ? &open : nullptr; }
    void OnAfterFrame() override;
};

}  // namespace vantor
