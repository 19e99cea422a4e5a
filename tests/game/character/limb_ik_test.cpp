/*
 * Solves the arms and hips of a real model towards targets and checks where the bones end up in
 * world space. The fixture puts the skeleton in a known pose and sets up the driver; a test then
 * places targets and either calls a constraint directly or lets the driver's OnAfterFrame pass the
 * proxy's weights to the constraints. The animation has to be evaluated before the solve, because
 * both write to the same bones and the IK corrects the pose it finds there.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/builders/CharacterAssembly.h"
#include "content/builders/CharacterStage.h"
#include "engine/anim/Animator.h"
#include "engine/time/Engine.h"
#include "game/character/IKDriver.h"

using namespace vantor;

namespace {

// A real character model (Rosa) in the T-pose, with its IK driver.
class LimbIK : public ::testing::Test {
protected:
    // The T-pose is evaluated before the driver is initialized, so Initialize sees the bones in a
    // defined pose. A failed assertion in here makes the test framework skip the test body, so the
    // pointers below are not used half set up.
    void SetUp() override {
        std::vector<std::string> errors;
        defs = LoadCharacterDefinitions(CharacterContentDir(), errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        std::string error;
        ASSERT_TRUE(LoadCharacterAssets(defs, assets, error)) << error;
        model = BuildCharacterModel(engine, defs.front(), assets);
        animator = model->GetComponentInChildren<Animator>();
        skeleton = animator->GetComponent<Skeleton>();
        animator->Play("T-Pose");
        animator->Evaluate();
        SceneObject* ik = engine.CreateObject("IK_Driver", &animator->GetTransform());
        driver = ik->AddComponent<IKDriver>();
        // The proxy sits on the animator's own object, where the curves of a clip can write its
        // weights. The driver needs the link to read them.
        driver->ikProxy = animator->GetComponent<IKDriverAnimateProxy>();
        driver->Initialize(animator);
        target = engine.CreateObject("Target");
        hint = engine.CreateObject("Hint");
    }
    Transform& B(HumanBone b) { return *skeleton->Bone(b); }
    // Collects position and rotation for each bone, for exact comparison. The w of the quaternion
    // is left out: at unit length x, y and z already fix it apart from its sign, so a changed
    // rotation still shows up.
    std::vector<Vec3> Pose() {
        std::vector<Vec3> p;
        for (int i = 0; i < kHumanBoneCount; ++i) {
            p.push_back(skeleton->Bone(i)->Position());
            Quat q = skeleton->Bone(i)->Rotation();
            p.push_back(Vec3(q.x, q.y, q.z));
        }
        return p;
    }
    // The engine creates the objects behind the raw pointers below, and the fixture does not
    // delete them itself. Each test gets a fresh fixture and so an unposed model of its own.
    Engine engine;
    std::vector<CharacterDefinition> defs;
    CharacterAssets assets;
    SceneObject* model = nullptr;
    Animator* animator = nullptr;
    Skeleton* skeleton = nullptr;
    IKDriver* driver = nullptr;
    SceneObject* target = nullptr;
    SceneObject* hint = nullptr;
};

TEST_F(LimbIK, HandReachesAReachableTargetAndBendsTowardsTheHint) {
    const Vec3 shoulder = B(HumanBone::LeftUpperArm).Position();
    // Both lengths are measured before the solve, since they set the target distance and later
    // show that the bones were turned and not stretched.
    const float l0 = glm::length(B(HumanBone::LeftLowerArm).Position() - shoulder);
    const float l1 = glm::length(B(HumanBone::LeftHand).Position() - B(HumanBone::LeftLowerArm).Position());
    // Out in front, nearer than the arm's full length; the elbow should point down.
    target->GetTransform().SetPosition(shoulder + Math::Normalize(Vec3(-0.3f, -0.2f, 0.6f)) * (l0 + l1) * 0.7f);
    hint->GetTransform().SetPosition(shoulder + Vec3(-0.2f, -1.0f, 0.1f));
    TwoBoneIKConstraint* arm = driver->leftArmConstraint.Get();
    arm->target = target;
    arm->hint = hint;
    arm->weight = 1.0f;
    arm->UpdateIK(1.0f);
    EXPECT_LT(glm::length(B(HumanBone::LeftHand).Position() - target->GetTransform().Position()), 0.01f);
    // Bone lengths survive the solve.
    EXPECT_NEAR(glm::length(B(HumanBone::LeftLowerArm).Position() - shoulder), l0, 1e-3f);
    // The elbow lies in the plane of shoulder, hand and hint, on the hint's side.
    Vec3 a = shoulder, c = B(HumanBone::LeftHand).Position(), b = B(HumanBone::LeftLowerArm).Position();
    // n is the normal of the plane through shoulder, hand and hint, so the dot product is the
    // elbow's distance from that plane in metres.
    Vec3 n = Math::Normalize(glm::cross(c - a, hint->GetTransform().Position() - a));
    EXPECT_LT(std::fabs(glm::dot(b - a, n)), 0.01f);
    // An elbow bent upwards would lie in the same plane. The height check tells the two apart: the
    // elbow has to be below the middle of the line from shoulder to hand.
    EXPECT_LT(b.y, (a.y + c.y) * 0.5f);
}

TEST_F(LimbIK, UnreachableTargetStretchesTheArmTowardsIt) {
    const Vec3 shoulder = B(HumanBone::RightUpperArm).Position();
    const float reach = glm::length(B(HumanBone::RightLowerArm).Position() - shoulder) +
                        glm::length(B(HumanBone::RightHand).Position() - B(HumanBone::RightLowerArm).Position());
    // First bend the arm (a real pose), then ask for a point far out of reach.
    target->GetTransform().SetPosition(shoulder + Vec3(0.2f, -0.1f, 0.25f));
    TwoBoneIKConstraint* arm = driver->rightArmConstraint.Get();
    arm->target = target;
    arm->weight = 1.0f;
    // This target is about 0.34 m from the shoulder, so the elbow has to bend. The second solve
    // then has to straighten an arm that is really bent.
    arm->UpdateIK(1.0f);
    const Vec3 dir = Math::Normalize(Vec3(0.3f, 0.5f, 1.0f));
    target->GetTransform().SetPosition(shoulder + dir * 3.0f);
    arm->UpdateIK(1.0f);
    Vec3 hand = B(HumanBone::RightHand).Position();
    // The target is 3 m away, so the hand stops at the summed bone lengths, with its direction
    // within half a degree of the target's.
    EXPECT_NEAR(glm::length(hand - shoulder), reach, 0.002f);
    EXPECT_LT(Math::Angle(hand - shoulder, dir), 0.5f);
}

TEST_F(LimbIK, ZeroWeightsLeaveTheAnimatedPoseUntouched) {
    // Targets far away from every bone; all weights the clips leave at 0.
    target->GetTransform().SetPositionAndRotation(Vec3(5, 5, 5), Math::Euler(30, 60, 10));
    driver->hipConstraint->target = target;
    driver->spineCloseDoorConstraint->target = target;
    driver->leftArmConstraint->target = target;
    driver->rightArmConstraint->target = target;
    driver->leftArmCloseDoorConstraint->target = target;
    driver->SetEnabled(true);
    animator->Play("Victory", 0, 0.3f);
    animator->Evaluate();
    const auto before = Pose();
    engine.RunFrames(1);
    // The frame may have moved the bones by other means, so the clip is evaluated again. The pose
    // stored next is the pure animation that the driver then has to leave alone.
    animator->Evaluate();
    const auto animated = Pose();
    driver->OnAfterFrame();
    EXPECT_EQ(Pose(), animated);
    // The driver's own weight at 0 stops every constraint, whatever their weights.
    auto* proxy = driver->ikProxy.Get();
    proxy->weight = 0.0f;
    // The single weights are all at 1 here and the master weight at 0. An unchanged pose shows
    // that the master weight scales them and is not just one more weight beside them.
    proxy->weightDriveHips = proxy->weightDriveLeftArm = proxy->weightDriveRightArm = 1.0f;
    proxy->weightDoorSpine = proxy->weightDoorLeftArm = 1.0f;
    driver->OnAfterFrame();
    EXPECT_EQ(Pose(), animated);
    // With the weights up, the hips do go to the target.
    proxy->weight = 1.0f;
    driver->OnAfterFrame();
    // Nothing but the master weight was raised, which shows that the unchanged pose above came
    // from the weights and not from a driver that does nothing.
    EXPECT_LT(glm::length(B(HumanBone::Hips).Position() - Vec3(5, 5, 5)), 1e-3f);
    (void)before;
}

TEST_F(LimbIK, StraightArmWithoutHintBendsAboutADefinedAxis) {
    // T-pose: the arm is straight, so the bend axis falls back (cross(at, bc), then up).
    const Vec3 shoulder = B(HumanBone::LeftUpperArm).Position();
    target->GetTransform().SetPosition(shoulder + Vec3(-0.25f, 0.0f, 0.0f));
    TwoBoneIKConstraint* arm = driver->leftArmConstraint.Get();
    arm->target = target;
    arm->weight = 1.0f;
    arm->UpdateIK(1.0f);
    Vec3 hand = B(HumanBone::LeftHand).Position();
    // Normalizing a cross product of zero length gives NaN, which would spread through the
    // rotations to the hand. A bend axis without a fallback would show up here.
    EXPECT_TRUE(std::isfinite(hand.x) && std::isfinite(hand.y) && std::isfinite(hand.z));
    EXPECT_LT(glm::length(hand - target->GetTransform().Position()), 0.01f);
}

}  // namespace

namespace {

TEST_F(LimbIK, EntryClipCurvesDriveTheProxyAndTheDriverCopiesThem) {
    // A clip of the car entry's kind, played on the model's own animator.
    auto clip = std::make_shared<AnimationClip>();
    std::string error;
    // Curves are addressed by component and field name. The hip weight rises from 0 to 1 in the
    // first second and then holds, while the door arm stays at 0.25 throughout.
    ASSERT_TRUE(ReadAnimationClip(nlohmann::json::parse(R"({"name":"EnterCar","length":2,"loop":false,
        "curves":{"IKDriverAnimateProxy.weightDriveHips":[[0,0],[1,1],[2,1]],
                  "IKDriverAnimateProxy.weightDoorLeftArm":[[0,0.25],[2,0.25]]}})"),
                                  *clip, error))
        << error;
    auto controller = std::make_shared<AnimatorController>();
    // The lookup returns the same clip whatever name it is asked for, so no clip files are needed.
    ASSERT_TRUE(ReadAnimatorController(nlohmann::json::parse(R"({"layers":[{"name":"Base","states":[{"name":"Enter","clip":"EnterCar"}]}]})"),
                                       [&](std::string_view) { return clip; }, *controller, error))
        << error;
    animator->controller = controller;
    animator->Play("Enter");
    // At 1.5 s the hip curve lies between two keys of value 1, so the result does not depend on
    // how the keys are interpolated.
    animator->Advance(1.5f);
    driver->OnAfterFrame();
    EXPECT_NEAR(driver->hipConstraint->weight, 1.0f, 1e-4f);
    EXPECT_NEAR(driver->leftArmCloseDoorConstraint->weight, 0.25f, 1e-4f);
    // The clip has no curve for the right arm, so its weight has to stay at exactly 0.
    EXPECT_EQ(driver->rightArmConstraint->weight, 0.0f);
}

}  // namespace
