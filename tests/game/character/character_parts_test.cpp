// The smaller parts of the character on foot: the path's lead-in points, the on-foot
// camera's finger and pitch limits, the fall's impact sounds, noticing cars, the show.
#include <gtest/gtest.h>

#include <set>

#include "content/builders/CharacterStage.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Engine.h"
#include "game/cameras/TPSCamera.h"
#include "game/character/BehaviourFallLite.h"
#include "game/character/CarInteractable.h"
#include "game/character/CarInteractor.h"
#include "game/character/TPSConfig.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/character/ParachuteController.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"
#include "game/character/TPS_PersonController.h"
#include <cmath>
#include "game/session/CharacterVolumeEnterCar.h"

using namespace vantor;

namespace {

// The lead-in points are laid backwards from the last point along the given direction, so that the
// path ends facing the right way. Both cases are worked through with simple numbers.
TEST(TPSControllerPath, LeadInPointsComeFromTheTargetDirection) {
    const Vec3 start(0, 0, 0);
    // One point 10 m away: 2.5 m and 1.5 m before it along the line, then the point.
    auto p = TPSController::BuildPathPoints(start, {Vec3(10, 0, 0)}, Vector3::right);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_LT(glm::length(p[1] - Vec3(7.5f, 0, 0)), 1e-5f);
    EXPECT_LT(glm::length(p[2] - Vec3(8.5f, 0, 0)), 1e-5f);
    EXPECT_LT(glm::length(p[3] - Vec3(10, 0, 0)), 1e-5f);
    // The last point within 2.5 m of the one before: no extra point.
    p = TPSController::BuildPathPoints(start, {Vec3(5, 0, 0), Vec3(5, 0, 2)}, Vector3::forward);
    // The last two points are 2 m apart. Going back 1.5 m from z = 2 gives z = 0.5, but 2.5 m
    // would give z = -0.5, behind the previous point, so that lead-in is left out.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_LT(glm::length(p[2] - Vec3(5, 0, 0.5f)), 1e-5f);
}

// One rig goes through following, finger steering, the underwater limit and a blend in turn. The
// steps share its yaw and pitch, so their order matters.
TEST(TPSCameraRig, FingerSteersOnlyWhenItStartedOffTheUIAndPitchIsClamped) {
    Engine engine;
    engine.AddSystem<InputSystem>();
    Input::Reset();
    TPSCamera* cam = TPSCamera::CreateRig(engine);
    SceneObject* target = engine.CreateObject("Target");
    target->GetTransform().SetPosition(Vec3(3, 1, 2));
    cam->SetTarget(target);
    cam->addedLookPitch = 10.0f;
    engine.RunFrames(1);
    EXPECT_LT(glm::length(cam->GetTransform().Position() - Vec3(3, 1, 2)), 1e-4f);
    // A drag to the right turns the view.
    Input::FeedTouch(3, TouchPhase::Began, Vec2(100, 100));
    engine.RunFrames(1);
    // The rig takes the finger in the frame in which the touch begins. The later move is matched
    // to it by this id, so a frame has to run between the two events.
    EXPECT_EQ(cam->lookFingerId, 3);
    Input::FeedTouch(3, TouchPhase::Moved, Vec2(160, 100));
    engine.RunFrames(1);
    EXPECT_GT(cam->addedLookYaw, 10.0f);
    Input::FeedTouch(3, TouchPhase::Ended, Vec2(160, 100));
    engine.RunFrames(2);
    EXPECT_EQ(cam->lookFingerId, TPSCamera::kNoFinger);
    // A finger that starts on a button never steers.
    Input::SetOverUITest([](int) { return true; });
    const float yaw = cam->addedLookYaw;
    Input::FeedTouch(4, TouchPhase::Began, Vec2(10, 10));
    engine.RunFrames(1);
    Input::FeedTouch(4, TouchPhase::Moved, Vec2(300, 10));
    engine.RunFrames(1);
    // The comparison is exact: a drag of 290 units must not turn the view at all.
    EXPECT_EQ(cam->addedLookYaw, yaw);
    // Input is static and outlives this engine. Leaving the UI test in place would block steering
    // in whatever runs next in the same process.
    Input::SetOverUITest(nullptr);
    Input::Reset();
    // Under water the other range applies at once.
    cam->addedLookPitch = 55.0f;
    cam->TriggerUnderWater(true);
    engine.RunFrames(1);
    EXPECT_EQ(cam->addedLookPitch, cam->clampPitchUnderWater.max);
    // A blend towards a slightly upward look keeps it slightly upward.
    cam->TriggerUnderWater(false);
    // The direction rises 0.1 over a length of 1, which is atan(0.1) = 5.7 degrees. Looking up is
    // negative here, so the pitch ends at -5.7. The same angle written as 354.3 would fail, or be
    // clamped to a steep downward look.
    cam->Blend(Math::Normalize(Vec3(0, 0.1f, 1)), 0.5f);
    engine.RunFrames(40);
    EXPECT_FALSE(cam->IsBlending());
    EXPECT_NEAR(cam->addedLookPitch, -5.7f, 0.3f);
    Vec3 lens = cam->cameraTransform->GetTransform().LocalPosition();
    // Once the blend is over the lens is back at its resting offset. The distance is negated
    // because the camera sits behind the rig on local z.
    EXPECT_LT(glm::length(lens - Vec3(cam->side, cam->height, -cam->distance)), 1e-3f);
}

// FrameStep is called by hand, so the time that passes is exactly the sum of the steps given here.
// Of the four clips, 0 and 1 are for weak impacts and 2 and 3 for strong ones.
TEST(BehaviourFall, StrongImpactPlaysAStrongClipThenWaitsASecond) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Ragdoll");
    auto* fall = o->AddComponent<BehaviourFallLite>();
    fall->collsionClips.resize(4);
    Random::Seed(7);
    // A reset time in the past lets the first impact play at once instead of waiting.
    fall->damageSFXResetTime = -1.0f;
    fall->totalCollisionDamage = 30.0f;
    fall->FrameStep(0.02f);
    EXPECT_TRUE(fall->LastImpactClip() == 2 || fall->LastImpactClip() == 3);
    // The collected damage is used up when the sound plays, so the next impact starts from zero.
    EXPECT_EQ(fall->totalCollisionDamage, 0.0f);
    fall->totalCollisionDamage = 30.0f;
    const int before = fall->LastImpactClip();
    fall->FrameStep(0.5f);
    EXPECT_EQ(fall->LastImpactClip(), before);
    // Thirty steps of 0.02 s add 0.6 s to the 0.5 s above. That makes 1.1 s, enough for the
    // one-second wait to run out.
    for (int i = 0; i < 30; ++i) fall->FrameStep(0.02f);
    fall->totalCollisionDamage = 26.0f;
    // With the threshold raised to 40, a damage of 26 still makes a sound but picks from the weak
    // pair.
    fall->damageStrongSFXActiveThreshold = 40.0f;
    fall->FrameStep(0.02f);
    EXPECT_TRUE(fall->LastImpactClip() == 0 || fall->LastImpactClip() == 1);
}

// The character is moved along x through overlapping volumes. The list of cars and the callback's
// record are then compared with the expected order of entering and leaving.
TEST(CarInteractorNoticing, KeepsTheVolumesInTheOrderEnteredAndTellsTheControls) {
    Engine engine(EngineConfig{0.02f, 8});
    auto* world = engine.AddSystem<PhysicsWorld>();
    // Without gravity the capsule stays where it is put, so the overlaps depend on the chosen x
    // alone.
    world->SetGravity(Vec3(0.0f));
    SceneObject* character = engine.CreateObject("Character");
    auto* capsule = character->AddComponent<CharacterCapsule>();
    (void)capsule;
    auto* interactor = character->AddComponent<CarInteractor>();
    std::vector<bool> told;
    interactor->OnTriggerEnterCar = [&](bool in) { told.push_back(in); };
    // The box is 3 m wide and reaches 1.5 m to either side of x: A covers -1.5 to 1.5, B 0.5 to
    // 3.5 and the prop -0.5 to 2.5. The interactable is returned even for the prop, whose volume
    // is left without a link to it.
    auto volume = [&](const char* name, float x, bool withCar) {
        SceneObject* car = engine.CreateObject(name);
        auto* ci = car->AddComponent<CarInteractable>();
        SceneObject* v = engine.CreateObject("EnterCar", &car->GetTransform());
        v->tag = "EnterCar";
        v->GetTransform().SetPosition(Vec3(x, 1, 0));
        auto* box = v->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vec3(3, 3, 3);
        v->AddComponent<CharacterVolumeEnterCar>()->carInteractable = withCar ? ci : nullptr;
        return ci;
    };
    CarInteractable* a = volume("CarA", 0.0f, true);
    CarInteractable* b = volume("CarB", 2.0f, true);
    volume("Prop", 1.0f, false);  // a volume without a car is ignored
    // The character starts far outside, so that going into A is a real entry and not an overlap
    // that existed from the start.
    character->GetTransform().SetPosition(Vec3(-10, 0, 0));
    engine.RunFrames(2);
    character->GetTransform().SetPosition(Vec3(-0.5f, 0, 0));  // inside A only (the capsule is 0.5 m round)
    engine.RunFrames(2);
    character->GetTransform().SetPosition(Vec3(1.2f, 0, 0));  // inside A and B
    engine.RunFrames(2);
    // At x = 1.2 the capsule spans 0.7 to 1.7 and touches all three boxes. The count of two shows
    // that the prop was left out, and A stays first because it was entered first.
    ASSERT_EQ(interactor->carInteractables.size(), 2u);
    EXPECT_EQ(interactor->FirstInteractable(), a);
    character->GetTransform().SetPosition(Vec3(3.2f, 0, 0));  // B only
    engine.RunFrames(2);
    EXPECT_EQ(interactor->FirstInteractable(), b);
    // The callback fires once for each car entered or left. The final false comes from leaving A
    // while B is still in the list, so it does not mean that no car is near.
    EXPECT_EQ(told, (std::vector<bool>{true, true, false}));
}

TEST(CharacterShowScene, EightCharactersDanceDifferentDancesAndKeepMoving) {
    Engine engine;
    CharacterShow show;
    std::string error;
    ASSERT_TRUE(BuildCharacterShow(engine, show, error)) << error;
    ASSERT_EQ(show.characters.size(), 8u);
    std::set<std::string> states;
    std::vector<std::vector<Vec3>> before;
    // The positions are in world space, copied out by value so that they can be compared after the
    // animation has moved on.
    auto pose = [](Animator* a) {
        std::vector<Vec3> p;
        for (int b = 0; b < kHumanBoneCount; ++b) p.push_back(a->GetComponent<Skeleton>()->Bone(b)->Position());
        return p;
    };
    engine.RunFrames(30);
    for (SceneObject* c : show.characters) {
        Animator* a = c->GetComponentInChildren<Animator>();
        states.insert(a->GetCurrentStateInfo().name);
        before.push_back(pose(a));
    }
    // A set drops duplicates, so eight names from eight characters means that no two share a
    // dance.
    EXPECT_EQ(states.size(), 8u);
    engine.RunFrames(25);
    for (size_t i = 0; i < show.characters.size(); ++i) {
        Animator* a = show.characters[i]->GetComponentInChildren<Animator>();
        auto now = pose(a);
        float moved = 0.0f;
        // The largest movement of a single bone counts. More than 5 cm in 25 frames is enough, so
        // a dance that holds the feet still also passes.
        for (int b = 0; b < kHumanBoneCount; ++b) moved = std::max(moved, glm::length(now[size_t(b)] - before[i][size_t(b)]));
        EXPECT_GT(moved, 0.05f) << show.characters[i]->name;
    }
}

}  // namespace

namespace {

// Opening and closing switch the object at once, with no frame in between, while the canopy grows
// over the following frames.
TEST(Parachute, OpenPlaysItsClipAndUnfoldsTheCanopyCloseHidesIt) {
    Engine engine;
    AnimatorControllerPtr controller;
    std::string error;
    ASSERT_TRUE(LoadAnimatorControllerFile(CharacterContentDir() + "/animator_parachute.json", controller, error)) << error;
    SceneObject* character = engine.CreateObject("Character");
    ParachuteController* p = BuildParachuteProp(engine, *character, controller);
    auto* canopy = p->Owner().GetComponent<ParachuteCanopy>();
    engine.RunFrames(2);
    EXPECT_FALSE(p->Owner().ActiveSelf());
    p->Open();
    EXPECT_TRUE(p->Owner().ActiveSelf());
    engine.RunFrames(3);
    // The scale is sampled three frames after opening. It has to be below 0.6 then and about 1
    // later, which a canopy appearing at full size would fail.
    const float early = canopy->canopy->GetTransform().LocalScale().x;
    engine.RunFrames(60);
    EXPECT_TRUE(p->animator->GetCurrentStateInfo().IsName("Open"));
    EXPECT_LT(early, 0.6f);
    EXPECT_NEAR(canopy->canopy->GetTransform().LocalScale().x, 1.0f, 0.02f);
    p->Close();
    EXPECT_FALSE(p->Owner().ActiveSelf());
}

}  // namespace

namespace {

// The controller is wired by hand and then taken through standing, walking and two heights above
// the ground. Each teleport is followed by a single frame, so the character has hardly fallen when
// the flags are read.
TEST(PersonController, ReportsLongFallsMovesAtFourAndOpensTheParachute) {
    Engine engine(EngineConfig{0.02f, 8});
    std::string error;
    OnFootGround ground;
    ASSERT_TRUE(BuildOnFootGround(engine, ground, error)) << error;
    // The alternative controller on a second model, standing on the field.
    SceneObject* model = BuildCharacterModel(engine, ground.definitions[1], ground.assets);
    model->GetTransform().SetPosition(Vec3(30, 0, 30));
    auto* capsule = model->AddComponent<CharacterCapsule>();
    // The model's origin is at its feet, so the capsule's centre is raised by 0.9 m to cover the
    // body.
    capsule->center = Vec3(0, 0.9f, 0);
    auto* input = model->AddComponent<TPSInput>();
    auto* person = model->AddComponent<TPS_PersonController>();
    person->animator = model->GetComponentInChildren<Animator>();
    person->controller = capsule;
    person->input = input;
    AnimatorControllerPtr chute;
    ASSERT_TRUE(LoadAnimatorControllerFile(CharacterContentDir() + "/animator_parachute.json", chute, error)) << error;
    person->parachute = BuildParachuteProp(engine, *model, chute);
    engine.RunFrames(3);
    EXPECT_TRUE(person->Grounded);
    EXPECT_FALSE(person->animator->GetBool("FallLong"));
    input->move = Vec2(0.0f, 0.5f);
    engine.RunFrames(40);
    // The stick is pushed halfway, yet the speed settles at about 4 and not at half of it.
    EXPECT_NEAR(person->Speed(), 4.0f, 0.11f);
    // The speed is kept to three decimals: 3.947 times 1000 is already a whole number, so rounding
    // must not change it.
    EXPECT_FLOAT_EQ(person->Speed() * 1000.0f, std::round(person->Speed() * 1000.0f));
    input->move = Vec2(0.0f);
    // Five metres up: not grounded, but ground within 10 m; thirty metres up: a long fall.
    model->GetTransform().SetPosition(Vec3(30, 5, 30));
    engine.RunFrames(1);
    EXPECT_FALSE(person->Grounded);
    EXPECT_FALSE(person->animator->GetBool("FallLong"));
    model->GetTransform().SetPosition(Vec3(30, 30, 30));
    engine.RunFrames(1);
    // From 30 m up there is no ground within 10 m, so the flag is set. At 5 m it stayed off
    // although the character was not grounded either.
    EXPECT_TRUE(person->animator->GetBool("FallLong"));
    // It never hands itself to a ragdoll.
    EXPECT_TRUE(person->Enabled());
    person->OpenParachute();
    EXPECT_TRUE(person->parachute->Owner().ActiveSelf());
}

}  // namespace

namespace {

TEST(CatalogueHeroes, EightHeroesPointAtTheirCharacterFilesAndBuildThem) {
    ArchiveAssetCollection& c = ArchiveAssetCollection::Instance();
    ASSERT_EQ(c.heros.size(), 8u);
    // Loading problems in other parts of the catalogue are ignored here; an error fails the test
    // when its text mentions the heroes.
    for (const auto& e : c.LoadErrors()) EXPECT_EQ(e.find("heroes"), std::string::npos) << e;
    const ArchiveHeroTemplate* bruno = c.GetHeros("character_4");
    ASSERT_TRUE(bruno);
    EXPECT_EQ(bruno->name, "Bruno");
    EXPECT_EQ(bruno->definition, "characters/character_4.json");
    ASSERT_TRUE(bruno->build);
    Engine engine;
    SceneObject* root = engine.CreateObject("Hero");
    // The hero is built under an empty object in an engine without a stage, and no frame is run.
    // The skeleton has to be ready as soon as build returns.
    bruno->build(*root);
    auto* animator = root->GetComponentInChildren<Animator>();
    ASSERT_TRUE(animator);
    EXPECT_TRUE(animator->GetComponent<Skeleton>()->IsBuilt());
    EXPECT_TRUE(root->GetComponent<TPSConfig>());
    EXPECT_EQ(root->GetComponent<TPSConfig>()->ragdollPrefab, "ragdoll_character_4");
}

}  // namespace
