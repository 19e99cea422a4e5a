// The animation and character content: clips, the controller, the loaders' errors, the
// animator's states, blends, curves and events, skinning and the bake.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "content/builders/CharacterAssembly.h"
#include "content/builders/CharacterClips.h"
#include "content/builders/CharacterMesh.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ragdoll/RagdollBuilder.h"
#include "engine/time/Engine.h"

using namespace vantor;
using nlohmann::json;

namespace {

// Works on the shipped content: parsing gathers one error list for all files, while building the
// assets stops with a single message. Both must succeed before the looks are compared.
TEST(CharacterContent, EightCharactersWithDistinctLooksAndDancesLoad) {
    std::vector<std::string> errors;
    auto defs = LoadCharacterDefinitions(CharacterContentDir(), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(defs.size(), 8u);
    CharacterAssets assets;
    std::string error;
    ASSERT_TRUE(LoadCharacterAssets(defs, assets, error)) << error;
    // Sets drop duplicates, so a size equal to the number of characters means that no two share
    // the value.
    std::set<std::string> dances, hair, tops;
    std::set<float> heights;
    for (auto& d : defs) {
        dances.insert(d.dance);
        hair.insert(d.look.hairStyle);
        // The three colour parts are joined as text, so two tops count as different as soon as one
        // part differs in its first six decimals.
        tops.insert(std::to_string(d.look.top.r) + std::to_string(d.look.top.g) + std::to_string(d.look.top.b));
        heights.insert(d.build.height);
        // The ragdoll is given by name and has to be among the loaded assets.
        EXPECT_TRUE(assets.ragdolls.count(d.ragdoll));
    }
    EXPECT_EQ(dances.size(), 8u);
    EXPECT_EQ(hair.size(), 8u);
    EXPECT_EQ(tops.size(), 8u);
    // Less strict than the others: with eight characters a few may share a height.
    EXPECT_GE(heights.size(), 6u);
    for (const std::string& dance : DanceNames()) {
        auto clip = FindCharacterClip(dance);
        ASSERT_TRUE(clip) << dance;
        // The next test samples dances up to 3.5 s, which this length keeps inside the first loop.
        EXPECT_GE(clip->length, 4.0f) << dance;
        EXPECT_TRUE(clip->loop) << dance;
    }
    for (const char* name : {"Idle", "Walk", "Run", "T-Pose", "Fall", "Writhe", "Open"}) EXPECT_TRUE(FindCharacterClip(name)) << name;
}

TEST(CharacterContent, DancesAreDifferentFromEachOtherAndLoopSeamlessly) {
    // The pose of every dance sampled over its length: no two alike, first equals last.
    auto poseAt = [](const AnimationClip& c, float t) {
        std::vector<Quat> q;
        // One rotation for each track, in the clip's own track order. Two clips are later compared
        // index by index, so tracks in the same place are taken as the same bone.
        for (auto& tr : c.tracks) q.push_back(AnimationClip::SampleRotation(tr.rotations, t));
        return q;
    };
    auto distance = [](const std::vector<Quat>& a, const std::vector<Quat>& b) {
        float d = 0;
        // Adds up the angles in degrees over all tracks, as far as the shorter list goes.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) d += Math::Angle(a[i], b[i]);
        return d;
    };
    const auto& names = DanceNames();
    for (size_t i = 0; i < names.size(); ++i) {
        auto a = FindCharacterClip(names[i]);
        // The limit covers the whole body: the start and end poses may differ by less than half a
        // degree with all bones added together.
        EXPECT_LT(distance(poseAt(*a, 0.0f), poseAt(*a, a->length)), 0.5f) << names[i];
        // Starting after i compares each pair once and never a dance with itself.
        for (size_t j = i + 1; j < names.size(); ++j) {
            auto b = FindCharacterClip(names[j]);
            float total = 0;
            // Eight moments from 0 to 3.5 s, half a second apart. Comparing at one time only could
            // find two dances passing through a similar pose.
            for (int k = 0; k < 8; ++k) total += distance(poseAt(*a, 0.5f * k), poseAt(*b, 0.5f * k));
            // The average over the eight samples, so the poses must differ by more than 60 degrees
            // in total, summed over the tracks.
            EXPECT_GT(total / 8, 60.0f) << names[i] << " vs " << names[j];
        }
    }
}

TEST(AnimLoaders, BadClipsControllersAndCharacterFilesAreNamedInTheError) {
    // The last field is a piece of text that the error must contain, so that whoever edits the
    // content is told which entry is at fault.
    struct Case {
        const char* what;
        json data;
        const char* mustSay;
    };
    const Case clips[] = {
        {"missing bone", json::parse(R"({"name":"Wave","length":1,"bones":{"LeftElbow":{"rotations":[[0,0,0,0]]}}})"), "LeftElbow"},
        {"empty curve", json::parse(R"({"name":"Enter","length":1,"curves":{"IKDriverAnimateProxy.weightDriveHips":[]}})"),
         "weightDriveHips"},
        {"key outside", json::parse(R"({"name":"Wave","length":1,"bones":{"Head":{"rotations":[[2,0,0,0]]}}})"), "Head"},
        {"event without function", json::parse(R"({"name":"Enter","length":1,"events":[{"time":0.5}]})"), "events[0]"},
    };
    // Each clip has one flaw: a bone name that is not accepted, a curve without keys, a key at
    // time 2 in a clip of length 1, and an event with nothing to call.
    for (const Case& c : clips) {
        AnimationClip clip;
        std::string error;
        EXPECT_FALSE(ReadAnimationClip(c.data, clip, error)) << c.what;
        EXPECT_NE(error.find(c.mustSay), std::string::npos) << c.what << ": " << error;
    }
    // A good clip with the car entry's kind of content: events and an IK weight curve.
    AnimationClip enter;
    std::string error;
    ASSERT_TRUE(ReadAnimationClip(json::parse(R"({"name":"EnterCar","length":2,"loop":false,
        "bones":{"RightUpperArm":{"rotations":[[0,0,0,0],[1,0,0,-60]]}},
        "curves":{"IKDriverAnimateProxy.weightDriveLeftArm":[[0,0],[1,1],[2,0]]},
        "events":[{"time":1.5,"function":"AnimationEvent_CloseDoor"},{"time":0.4,"function":"AnimationEvent_OpenDoor","int":0}]})"),
                                  enter, error))
        << error;
    // The file lists the event at 1.5 s before the one at 0.4 s. The reader sorts them by time,
    // which playback relies on to call them in order.
    EXPECT_EQ(enter.events.front().function, "AnimationEvent_OpenDoor");

    const Case controllers[] = {
        {"unknown state", json::parse(R"({"layers":[{"name":"Base","states":[{"name":"Move","clip":"Idle"}],
            "transitions":[{"from":"Any","to":"Swim"}]}]})"), "Swim"},
        {"unknown clip", json::parse(R"({"layers":[{"name":"Base","states":[{"name":"Move","clip":"Moonwalk"}]}]})"), "Moonwalk"},
        {"unknown parameter", json::parse(R"({"layers":[{"name":"Base","states":[{"name":"Move","blend":"Pace",
            "children":[{"clip":"Idle","threshold":0}]}]}]})"), "Pace"},
        {"unknown default", json::parse(R"({"layers":[{"name":"Base","default":"Dance","states":[{"name":"Move","clip":"Idle"}]}]})"),
         "Dance"},
    };
    // The clip lookup is handed in, so an unknown clip name is found while reading and not when
    // the state is first played.
    for (const Case& c : controllers) {
        AnimatorController ac;
        std::string e;
        EXPECT_FALSE(ReadAnimatorController(c.data, FindCharacterClip, ac, e)) << c.what;
        EXPECT_NE(e.find(c.mustSay), std::string::npos) << c.what << ": " << e;
    }
    // The second text is the dotted path of the bad field. Each definition is otherwise
    // acceptable, apart from the last, which has no id.
    const std::pair<const char*, const char*> characters[] = {
        {R"({"id":"character_9","name":"X","boneScale":{"Tail":1.2}})", "boneScale.Tail"},
        {R"({"id":"character_9","name":"X","hair":"afro"})", "hair"},
        {R"({"id":"character_9","name":"X","colors":{"skin":"pink"}})", "colors.skin"},
        {R"({"id":"character_9","name":"X","build":{"height":5}})", "build.height"},
        {R"({"name":"X"})", "id"},
    };
    for (auto [text, field] : characters) {
        CharacterDefinition d;
        std::string e;
        EXPECT_FALSE(ParseCharacterDefinition(text, "character_9.json", d, e)) << text;
        // A find from the end limited to position 0 means that the text starts with this. The file
        // name must come first, followed by the field.
        EXPECT_EQ(e.rfind("character_9.json: ", 0), 0u) << e;
        EXPECT_NE(e.find(field), std::string::npos) << e;
    }
    // A character whose dance is no state of its controller.
    {
        // Begins with definitions that load and changes a single field, so the dance is the one
        // thing the asset loader can object to.
        std::vector<std::string> errs;
        auto defs = LoadCharacterDefinitions(CharacterContentDir(), errs);
        ASSERT_FALSE(defs.empty());
        defs[0].dance = "Moonwalk";
        CharacterAssets assets;
        std::string e;
        EXPECT_FALSE(LoadCharacterAssets(defs, assets, e));
        EXPECT_NE(e.find("Moonwalk"), std::string::npos) << e;
        // The file is named as well as the dance, since a bad name may come from any of the
        // characters.
        EXPECT_NE(e.find(defs[0].file), std::string::npos) << e;
    }
    RagdollTemplate rt;
    std::string e;
    // The first bone is valid, so the reader has to go through the whole list to reject the
    // second.
    EXPECT_FALSE(ReadRagdollTemplate(json::parse(R"({"muscles":[{"bone":"Hips"},{"bone":"LeftWing"}]})"), rt, e));
    EXPECT_NE(e.find("LeftWing"), std::string::npos) << e;
}

class AnimatorOnAModel : public ::testing::Test {
protected:
    // Definitions come first, then the assets made from them, then the model that needs both. A
    // fatal failure here keeps the test body from running with null pointers.
    void SetUp() override {
        std::vector<std::string> errors;
        defs = LoadCharacterDefinitions(CharacterContentDir(), errors);
        std::string error;
        ASSERT_TRUE(LoadCharacterAssets(defs, assets, error)) << error;
        model = BuildCharacterModel(engine, defs[3], assets);
        animator = model->GetComponentInChildren<Animator>();
        skeleton = animator->GetComponent<Skeleton>();
    }
    // The raw pointers below refer to objects created in this engine and are valid only while it
    // keeps them.
    Engine engine;
    std::vector<CharacterDefinition> defs;
    CharacterAssets assets;
    SceneObject* model = nullptr;
    Animator* animator = nullptr;
    Skeleton* skeleton = nullptr;
};

TEST_F(AnimatorOnAModel, PlayUnknownStateDoesNothingAndLogsOnce) {
    animator->Play("Happy");
    engine.RunFrames(3);
    // Capturing starts after the valid state is playing, so the lines counted below come from the
    // calls that follow.
    LogCapture log;
    animator->Play("Moonwalk");
    animator->Play("Moonwalk");
    animator->CrossFade("Moonwalk", 0.2f);
    // A known state on a layer that does not exist. This is a different mistake from an unknown
    // name and gets its own log line.
    animator->Play("Happy", 7);
    EXPECT_TRUE(animator->GetCurrentStateInfo().IsName("Happy"));
    int lines = 0;
    // A comparison counts as 0 or 1, so this counts the lines that mention the name. Three
    // requests, one of them a cross-fade, must leave a single line.
    for (auto& l : log.Lines()) lines += l.find("Moonwalk") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.Contains("layer 7"));
}

TEST_F(AnimatorOnAModel, StatesBlendCrossFadeAndReportNormalizedTime) {
    const int speed = Animator::StringToHash("Speed");
    EXPECT_TRUE(animator->GetCurrentStateInfo().IsName("Move"));
    Transform* thigh = skeleton->Bone(HumanBone::LeftUpperLeg);
    // Standing: the legs barely move; walking: they swing.
    float idleSwing = 0, walkSwing = 0;
    for (int i = 0; i < 60; ++i) {
        engine.RunFrames(1);
        // Quat takes w first, so this is the identity, and the angle tells how far the thigh is
        // turned from no local rotation. The largest value over a second is kept, because a single
        // frame could catch a leg in the middle of its swing.
        idleSwing = std::max(idleSwing, Math::Angle(thigh->LocalRotation(), Quat(1, 0, 0, 0)));
    }
    animator->SetFloat(speed, 3.0f);
    for (int i = 0; i < 60; ++i) {
        engine.RunFrames(1);
        walkSwing = std::max(walkSwing, Math::Angle(thigh->LocalRotation(), Quat(1, 0, 0, 0)));
    }
    EXPECT_LT(idleSwing, 5.0f);
    EXPECT_GT(walkSwing, 20.0f);
    // Bool parameter drives the transition into "Fall", with a cross-fade.
    animator->SetBool("Fall", true);
    engine.RunFrames(1);
    // The state being entered is already reported as current while the fade is still running, so
    // both checks hold in the same frame.
    EXPECT_TRUE(animator->GetCurrentStateInfo().IsName("Fall"));
    EXPECT_TRUE(animator->IsInTransition());
    engine.RunFrames(20);
    EXPECT_FALSE(animator->IsInTransition());
    // Normalized time counts loops; speed scales it; a disabled animator holds.
    animator->SetBool("Fall", false);
    // The third argument is a share of the clip and not seconds. It takes effect at once, before
    // any frame has run.
    animator->Play("Clapping", 0, 0.25f);
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 0.25f, 1e-5f);
    animator->speed = 2.0f;
    animator->Advance(4.0f);
    // 4 s at double speed are 8 s of animation. They add exactly 2, so the clip lasts 4 s, and the
    // whole part counts the loops without being wrapped away.
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 2.25f, 1e-4f);
    animator->SetEnabled(false);
    // Frames keep running, but a disabled animator adds no time and the value stays at 2.25.
    engine.RunFrames(10);
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 2.25f, 1e-4f);
}

// Receives the car entry's events and animates a field, as the real receivers will.
struct EventProbe : Component, AnimationEventHandler, AnimatedFields {
    std::vector<std::pair<std::string, int>> calls;
    float ikWeight = 0.0f;
    bool HandleAnimationEvent(const AnimationEvent& e) override {
        // Returning false says that the event was not taken. Unheard ends up this way, and the
        // animator then logs it.
        if (e.function.rfind("AnimationEvent_", 0) != 0) return false;
        calls.emplace_back(e.function, e.intParameter);
        return true;
    }
    // Matches the part before the dot in a curve name such as Probe.ikWeight.
    std::string_view AnimatedComponentName() const override { return "Probe"; }
    // Gives the animator the address it writes the curve value to, or null for a field this
    // component does not have.
    float* AnimatedField(std::string_view f) override { return f == "ikWeight" ? &ikWeight : nullptr; }
};

TEST(Animator, EventsCallNamedHandlersInOrderAndCurvesDriveFields) {
    Engine engine;
    auto clip = std::make_shared<AnimationClip>();
    std::string error;
    ASSERT_TRUE(ReadAnimationClip(json::parse(R"({"name":"EnterCar","length":1,"loop":true,
        "curves":{"Probe.ikWeight":[[0,0],[0.5,1],[1,0]]},
        "events":[{"time":0.2,"function":"AnimationEvent_OpenDoor","int":0},{"time":0.6,"function":"AnimationEvent_CloseDoor"},
                  {"time":0.9,"function":"Unheard"}]})"),
                                  *clip, error))
        << error;
    auto controller = std::make_shared<AnimatorController>();
    ASSERT_TRUE(ReadAnimatorController(json::parse(R"({"layers":[{"name":"Base","states":[{"name":"Enter","clip":"EnterCar"}]}]})"),
                                       [&](std::string_view) { return clip; }, *controller, error))
        << error;
    SceneObject* o = engine.CreateObject("Model");
    auto* probe = o->AddComponent<EventProbe>();
    auto* a = o->AddComponent<Animator>();
    a->controller = controller;
    LogCapture log;
    a->Advance(0.5f);
    // Half a second passes the event at 0.2 and stops on the key at 0.5, where the curve has its
    // peak of 1.
    EXPECT_NEAR(probe->ikWeight, 1.0f, 1e-4f);
    a->Advance(0.75f);  // crosses 0.6, 0.9, the loop, and 0.2 again
    // One call comes from the first step and two from the second. The event at 0.9 is refused by
    // the probe, so it is not in the list.
    ASSERT_EQ(probe->calls.size(), 3u);
    EXPECT_EQ(probe->calls[0].first, "AnimationEvent_OpenDoor");
    EXPECT_EQ(probe->calls[1].first, "AnimationEvent_CloseDoor");
    EXPECT_EQ(probe->calls[2].first, "AnimationEvent_OpenDoor");
    EXPECT_TRUE(log.Contains("Unheard"));
    // 0.5 + 0.75 = 1.25 s wraps to 0.25. The expected value is asked of the curve itself, so the
    // test does not fix how it runs between keys.
    EXPECT_NEAR(probe->ikWeight, clip->curves[0].curve.Evaluate(0.25f), 1e-4f);
}

TEST_F(AnimatorOnAModel, SkinningFollowsTheBonesAndTheBakeMatchesThePose) {
    auto* skin = model->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_TRUE(skin);
    ASSERT_EQ(skin->BoneCount(), kHumanBoneCount);
    // The weights run parallel to the vertices, one entry for each, and are looked up by vertex
    // index further down.
    ASSERT_EQ(skin->mesh->boneWeights.size(), skin->mesh->Data().positions.size());
    // Bind pose: the bake is the mesh itself.
    animator->Play("T-Pose");
    // Applies the pose to the bones at once. Without it the bake would still see the bones as they
    // stood before Play.
    animator->Evaluate();
    Mesh baked;
    skin->BakeMesh(baked);
    const auto& src = skin->mesh->Data().positions;
    float worst = 0;
    // In the bind pose each bone's movement cancels out, so the vertices must return to where the
    // mesh has them. The largest error is kept, as an average could hide one bad vertex.
    for (size_t i = 0; i < src.size(); ++i) worst = std::max(worst, glm::length(baked.Data().positions[i] - src[i]));
    EXPECT_LT(worst, 1e-4f);
    // Arms up: the hands' vertices rise above the head; the palette agrees with the bake.
    animator->Play("Excited", 0, 0.5f);
    animator->Evaluate();
    skin->BakeMesh(baked);
    skin->UpdatePalette();
    const float headTop = skeleton->Bone(HumanBone::Head)->Position().y;
    // Lies below any raised hand. If no vertex belonged to the left hand it would stay at -1 and
    // the last height check would fail.
    float highest = -1;
    for (size_t i = 0; i < src.size(); ++i) {
        const BoneWeights& w = skin->mesh->boneWeights[i];
        // Only vertices held wholly by the left hand. With a single bone at full weight one matrix
        // gives the final position, and no blending is needed for the comparison.
        if (w.index[0] == uint8_t(HumanBone::LeftHand) && w.weight[0] == 1.0f) {
            highest = std::max(highest, baked.Data().positions[i].y);
            // Each bone takes 12 floats, three rows of four with the shift in the last column.
            // Bone 2 would begin at float 24.
            const float* p = &skin->Palette()[size_t(w.index[0]) * 12];
            Vec3 v = src[i];
            Vec3 viaPalette(p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3], p[4] * v.x + p[5] * v.y + p[6] * v.z + p[7],
                            p[8] * v.x + p[9] * v.y + p[10] * v.z + p[11]);
            // The palette and the bake are two ways to the same skinned position, so a change to
            // one of them alone shows up here.
            EXPECT_LT(glm::length(viaPalette - baked.Data().positions[i]), 1e-3f);
        }
    }
    EXPECT_GT(highest, headTop);
    // The bake is a finished, unskinned mesh. Weights left on it would let the pose be applied a
    // second time.
    EXPECT_TRUE(baked.boneWeights.empty());
}

}  // namespace
