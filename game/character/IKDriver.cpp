/*
 * Drives five IK constraints on hips, spine and arms from weights that clips animate on a proxy
 * component. Initialize creates a child object for each constraint and binds its bones, but leaves
 * the targets empty, and a constraint without a target does nothing. In OnAfterFrame the proxy's
 * weights are copied into the constraints, which then run in a fixed order, each starting from the
 * pose the previous one left.
 */
#include "game/character/IKDriver.h"

#include "engine/time/Engine.h"

namespace vantor {

float* IKDriverAnimateProxy::AnimatedField(std::string_view f) {
    if (f == "weight") return &weight;
    if (f == "weightDriveHips") return &weightDriveHips;
    if (f == "weightDriveLeftArm") return &weightDriveLeftArm;
    if (f == "weightDriveRightArm") return &weightDriveRightArm;
    if (f == "weightDoorSpine") return &weightDoorSpine;
    if (f == "weightDoorLeftArm") return &weightDoorLeftArm;
    return nullptr;
}

void IKDriver::Initialize(Animator* animator) {
    // The animator's assigned skeleton comes first, then one on the same object. With neither, the
    // constraints are still created, but with empty bones, so they do nothing.
    Skeleton* skel = animator ? (animator->skeleton ? animator->skeleton.Get() : animator->GetComponent<Skeleton>()) : nullptr;
    auto bone = [&](HumanBone b) -> SceneObject* {
        Transform* t = skel ? skel->Bone(b) : nullptr;
        return t ? &t->Owner() : nullptr;
    };
    Engine& e = GetEngine();
    auto child = [&](const char* name) {
        SceneObject* o = e.CreateObject(name, &GetTransform());
        o->GetTransform().SetLocalPositionAndRotation(Vec3(0.0f), Quat(1, 0, 0, 0));
        return o;
    };
    auto* hips = child("Hips")->AddComponent<TransformConstraint>();
    hips->constrainedObject = bone(HumanBone::Hips);
    hips->weight = 0.0f;
    auto* spine = child("Spine_CloseDoor")->AddComponent<TransformConstraint>();
    spine->constrainedObject = bone(HumanBone::Spine);
    spine->weight = 0.0f;
    // The spine is only turned; its position stays as animated.
    spine->applyPosition = false;
    auto arm = [&](const char* name, HumanBone r, HumanBone m, HumanBone t) {
        auto* c = child(name)->AddComponent<TwoBoneIKConstraint>();
        c->root = bone(r);
        c->mid = bone(m);
        c->tip = bone(t);
        c->weight = 0.0f;
        return c;
    };
    auto* left = arm("LeftArm", HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand);
    auto* right = arm("RightArm", HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand);
    auto* leftDoor = arm("LeftArm_CloseDoor", HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand);
    hipConstraint = hips;
    spineCloseDoorConstraint = spine;
    leftArmConstraint = left;
    rightArmConstraint = right;
    leftArmCloseDoorConstraint = leftDoor;
    SetEnabled(false);
}

void IKDriver::OnAfterFrame() {
    // Without a proxy the weights keep their last values and the constraints still run.
    if (IKDriverAnimateProxy* p = ikProxy.Get()) {
        // Weights are 0..1; a smooth curve may overshoot its keys a little.
        weight = Math::Clamp01(p->weight);
        if (auto* c = hipConstraint.Get()) c->weight = Math::Clamp01(p->weightDriveHips);
        if (auto* c = leftArmConstraint.Get()) c->weight = Math::Clamp01(p->weightDriveLeftArm);
        if (auto* c = rightArmConstraint.Get()) c->weight = Math::Clamp01(p->weightDriveRightArm);
        if (auto* c = spineCloseDoorConstraint.Get()) c->weight = Math::Clamp01(p->weightDoorSpine);
        if (auto* c = leftArmCloseDoorConstraint.Get()) c->weight = Math::Clamp01(p->weightDoorLeftArm);
    }
    // Written as a negation so that a NaN weight also stops here.
    if (!(weight > 0.0f)) return;
    // The driver's weight multiplies each constraint's own: 0.5 here and 0.5 on an arm blend it a
    // quarter of the way. The two left arm constraints share the same bones, so the later one
    // works on the earlier one's result and wins at full weight.
    if (auto* c = spineCloseDoorConstraint.Get()) c->UpdateIK(weight);
    if (auto* c = leftArmCloseDoorConstraint.Get()) c->UpdateIK(weight);
    if (auto* c = hipConstraint.Get()) c->UpdateIK(weight);
    if (auto* c = leftArmConstraint.Get()) c->UpdateIK(weight);
    if (auto* c = rightArmConstraint.Get()) c->UpdateIK(weight);
}

}  // namespace vantor
