#pragma once
// Limb IK applied after the animation has posed the skeleton: a plain pull of a bone onto a
// target node, and the two-bone arm solver with an optional bend hint.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class IKConstraint : public Component {
public:
    float weight = 1.0f;
    virtual void UpdateIK(float w) = 0;
};

class TransformConstraint : public IKConstraint {
public:
    bool applyPosition = true;
    bool applyRotation = true;
    Ref<SceneObject> constrainedObject;
    Ref<SceneObject> target;
    void UpdateIK(float w) override;
};

class TwoBoneIKConstraint : public IKConstraint {
public:
    Ref<SceneObject> root, mid, tip;
    Ref<SceneObject> target;
    Ref<SceneObject> hint;
    float hintWeight = 1.0f;
    static constexpr float k_SqrEpsilon = 1e-8f;
    void UpdateIK(float w) override;

    // The solve on three transforms; exposed for the tests and for other limbs.
    static void Solve(Transform& root, Transform& mid, Transform& tip, const Transform& target, const Transform* hint,
                      float posWeight, float rotWeight, float hintWeight, float l0, float l1);
    static Quat FromTo(const Vec3& from, const Vec3& to);
};

}  // namespace vantor
