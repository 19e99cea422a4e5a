#pragma once
// The car entry's limb IK: five constraints on the character's hips, spine and arms, their
// weights animated by the entry clips through the proxy on the animated model.
#include <string_view>

#include "engine/anim/Animator.h"
#include "game/character/IKConstraints.h"

namespace vantor {

// Six weights the entry and exit clips animate ("IKDriverAnimateProxy.weightDriveHips", ...).
class IKDriverAnimateProxy : public Component, public AnimatedFields {
public:
    float weight = 1.0f;
    float weightDriveHips = 0.0f;
    float weightDriveLeftArm = 0.0f;
    float weightDriveRightArm = 0.0f;
    float weightDoorSpine = 0.0f;
    float weightDoorLeftArm = 0.0f;

    std::string_view AnimatedComponentName() const override { return "IKDriverAnimateProxy"; }
    float* AnimatedField(std::string_view field) override;
};

class IKDriver : public Component {
public:
    Ref<IKDriverAnimateProxy> ikProxy;
    float weight = 1.0f;
    Ref<TransformConstraint> hipConstraint, spineCloseDoorConstraint;
    Ref<TwoBoneIKConstraint> leftArmConstraint, rightArmConstraint, leftArmCloseDoorConstraint;

    // Builds the five constraints for the animator's skeleton; the driver starts disabled.
    void Initialize(Animator* animator);
    void OnAfterFrame() override;
};

}  // namespace vantor
