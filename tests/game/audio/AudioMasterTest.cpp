/*
 * Checks the game's sound from the volume settings down to rendered samples, and then the
 * interface clicks that play through it. The plain tests read decibels and gains from AudioMaster;
 * those on the loopback engine measure the output level, so they also show that a setting reaches
 * the mixer. AudioMaster is one shared instance, and both fixtures reset it before and after each
 * test so that volumes do not carry over. The last tests cover how a clip is chosen from a list
 * and which handler a button's click goes through.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/audio/LoopbackAudio.h"
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/math/Random.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/OneShotUIAudioHandler.h"
#include "game/audio/SFXClipVariant.h"
#include "content/builders/ui/TrackScreens.h"
#include "game/ui/TrackUIControllers.h"
#include "engine/ui/RectTransform.h"

namespace vantor {
namespace {

class AudioMasterTest : public ::testing::Test {
protected:
    void SetUp() override { AudioMaster::ResetInstance(); }
    void TearDown() override { AudioMaster::ResetInstance(); }
};

// Asking for readiness must not create the instance; only GetInstance does. The parameter names
// are listed in the order of the AudioGroup values, since the loop uses one index for both.
TEST_F(AudioMasterTest, VolumesStartAtOneWithEveryGroupOnAndNothingApplied) {
    EXPECT_FALSE(AudioMaster::isInstanceReady);
    AudioMaster& m = AudioMaster::GetInstance();
    EXPECT_TRUE(AudioMaster::isInstanceReady);
    const char* parameters[] = {"MasterVolume", "MusicVolume", "EffectVolume", "CarVolume", "EnvironmentVolume", "UIVolume"};
    for (int g = 0; g < AudioMaster::groupCount; ++g) {
        auto group = static_cast<AudioGroup>(g);
        EXPECT_EQ(m.GetVolume(group), 1.0f);
        EXPECT_TRUE(m.IsEnabled(group));
        EXPECT_EQ(m.GetAttenuationDb(group), 0.0f);
        EXPECT_EQ(m.audioGroupVolumes[g].name, parameters[g]);
        ASSERT_TRUE(m.GetAudioMixerGroup(group));
        EXPECT_EQ(m.GetAudioMixerGroup(group)->Path(), AudioMaster::GroupPath(group));
    }
    EXPECT_EQ(m.GetAudioMixerGroup(AudioGroup::Car)->Parent(), m.GetAudioMixerGroup(AudioGroup::Effect));
    EXPECT_EQ(m.GetAudioMixerGroup(AudioGroup::UI)->Parent(), m.GetAudioMixerGroup(AudioGroup::Master));
}

TEST_F(AudioMasterTest, DisabledGroupSitsAtTheFloorWhateverItsVolume) {
    AudioMaster& m = AudioMaster::GetInstance();
    // The volume is set while the group is off. It is remembered but not heard, and switching the
    // group on brings it into force at -16 dB without another call.
    m.SetEnabled(AudioGroup::Effect, false);
    m.SetVolume(AudioGroup::Effect, 0.8f);
    EXPECT_FLOAT_EQ(m.GetAttenuationDb(AudioGroup::Effect), -80.0f);
    EXPECT_FLOAT_EQ(m.GetVolume(AudioGroup::Effect), 0.8f);
    m.SetEnabled(AudioGroup::Effect, true);
    EXPECT_FLOAT_EQ(m.GetAttenuationDb(AudioGroup::Effect), -16.0f);
    EXPECT_EQ(m.GetAttenuationDb(AudioGroup::Music), 0.0f);
}

TEST_F(AudioMasterTest, VolumeMapsLinearlyToDecibels) {
    // Between 0 and 1 the result is 80 * v - 80, so 0.8 gives -16. Values outside that range are
    // held at its ends: 1.5 counts as 1 and -1 as 0.
    const std::pair<float, float> table[] = {{0.0f, -80.0f}, {0.5f, -40.0f}, {0.8f, -16.0f}, {1.0f, 0.0f},
                                             {1.5f, 0.0f},   {-1.0f, -80.0f}};
    for (auto [v, db] : table) EXPECT_FLOAT_EQ(AudioMaster::VolumeToDb(v), db) << v;
}

TEST_F(AudioMasterTest, GroupGainIsTheProductOfItsPath) {
    AudioMaster& m = AudioMaster::GetInstance();
    m.SetVolume(AudioGroup::Master, 0.75f);  // -20 dB
    m.SetVolume(AudioGroup::Effect, 0.875f);  // -10 dB
    // Car hangs below Effect, and Effect below Master, so the decibels add up to -30, a gain of
    // about 0.032. Music has only Master above it and stays at -20 dB, a gain of 0.1.
    EXPECT_NEAR(m.GetAudioMixerGroup(AudioGroup::Car)->EffectiveGain(), std::pow(10.0f, -30.0f / 20.0f), 1e-5);
    EXPECT_NEAR(m.GetAudioMixerGroup(AudioGroup::Music)->EffectiveGain(), 0.1f, 1e-5);
}

// The shared AudioMaster is reset before the loopback engine starts and after it has stopped, so
// it is not replaced while that engine is running.
class GroupRenderTest : public LoopbackTest {
protected:
    void SetUp() override {
        AudioMaster::ResetInstance();
        LoopbackTest::SetUp();
    }
    void TearDown() override {
        LoopbackTest::TearDown();
        AudioMaster::ResetInstance();
    }
    // The tone loops because a test measures several times in a row, and a clip of one second
    // could run out in between.
    AudioSource* Source(AudioGroup group) {
        AudioSource* s = engine->CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = SineClip(440.0f, 1.0f);
        s->loop = true;
        s->minDistance = s->maxDistance = 0.0f;
        AudioUtility::SetAudioGroup(s, group);
        s->Play();
        return s;
    }
};

TEST_F(GroupRenderTest, DisabledGroupIsSilentAndHalfVolumeIsFortyDecibelsDown) {
    AudioMaster& m = AudioMaster::GetInstance();
    Source(AudioGroup::Effect);
    // The later levels are taken relative to this one, so the test does not depend on how loud the
    // tone itself is.
    double full = Measure().Both();
    EXPECT_GT(full, 0.05);
    m.SetVolume(AudioGroup::Effect, 0.5f);
    EXPECT_NEAR(Db(Measure().Both() / full), -40.0, 1.0);
    m.SetVolume(AudioGroup::Effect, 1.0f);
    m.SetEnabled(AudioGroup::Effect, false);
    // At the floor of -80 dB, a tone above 0.05 would still come out above 0.000005. The limit is
    // below that, so a disabled group has to be truly silent and not just very quiet.
    EXPECT_LT(Measure().Both(), 1e-6);
    m.SetEnabled(AudioGroup::Effect, true);
    EXPECT_NEAR(Db(Measure().Both() / full), 0.0, 0.1);
}

TEST_F(GroupRenderTest, ChildGroupsFollowTheirParents) {
    AudioMaster& m = AudioMaster::GetInstance();
    Source(AudioGroup::Car);
    double full = Measure().Both();
    // The source plays in Car, whose own volume is never touched; the drop comes from its parent
    // alone.
    m.SetVolume(AudioGroup::Effect, 0.5f);
    EXPECT_NEAR(Db(Measure().Both() / full), -40.0, 1.0);
    m.SetEnabled(AudioGroup::Music, false);  // a sibling branch changes nothing here
    EXPECT_NEAR(Db(Measure().Both() / full), -40.0, 1.0);
    m.SetEnabled(AudioGroup::Master, false);
    EXPECT_LT(Measure().Both(), 1e-6);
}

TEST(SFXClipVariantTest, IndexWrapsAroundTheClipCount) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Sfx");
    auto* source = o->AddComponent<AudioSource>();
    auto* variant = o->AddComponent<SFXClipVariant>();
    variant->audioSource = source;
    for (int i = 0; i < 3; ++i) variant->audioClips.push_back(SineClip(200.0f + 100.0f * i, 0.1f));
    // The index is taken modulo the three clips and the result is never negative: 7 gives 1, and
    // -1 gives 2, where the plain % operator would leave -1.
    const std::pair<int, int> table[] = {{7, 1}, {0, 0}, {2, 2}, {3, 0}, {-1, 2}};
    for (auto [index, expected] : table) {
        variant->Play(index);
        EXPECT_EQ(variant->currentClip, variant->audioClips[expected]) << index;
        EXPECT_EQ(source->clip, variant->audioClips[expected]) << index;
    }
}

TEST(SFXClipVariantTest, RandomPickReachesEveryClip) {
    Engine engine;
    SceneObject* o = engine.CreateObject("Sfx");
    auto* variant = o->AddComponent<SFXClipVariant>();
    variant->audioSource = o->AddComponent<AudioSource>();
    for (int i = 0; i < 3; ++i) variant->audioClips.push_back(SineClip(200.0f + 100.0f * i, 0.1f));
    // A fixed seed makes the picks the same on every run, so the test cannot fail by chance.
    Random::Seed(11);
    std::set<AudioClip*> seen;
    for (int i = 0; i < 60; ++i) {
        // Both ways of playing take turns, since each has to pick at random and record the clip it
        // chose.
        if (i % 2) variant->Play();
        else variant->PlayDelayed(0.5f);
        seen.insert(variant->currentClip.get());
    }
    EXPECT_EQ(seen.size(), 3u);
    // Nothing to pick from, or nowhere to play it: nothing happens.
    variant->audioClips.clear();
    variant->Play();
    variant->Play(4);
    // It has a clip but no source, so Play returns without even recording a current clip.
    SFXClipVariant* loose = o->AddComponent<SFXClipVariant>();
    loose->audioClips.push_back(SineClip(300.0f, 0.1f));
    loose->Play(0);
    EXPECT_FALSE(loose->currentClip);
}

TEST_F(GroupRenderTest, ButtonClickPlaysOverTheUiSourceThroughTheLastHandler) {
    SceneObject* ui = engine->CreateObject("UI Audio");
    auto* source = ui->AddComponent<AudioSource>();
    source->minDistance = source->maxDistance = 0.0f;
    // Both handlers exist at once, and the one made last becomes the current one.
    auto* older = engine->CreateObject("Old")->AddComponent<OneShotUIAudioHandler>();
    auto* handler = ui->AddComponent<OneShotUIAudioHandler>();
    EXPECT_EQ(OneShotUIAudioHandler::current.Get(), handler);
    EXPECT_NE(OneShotUIAudioHandler::current.Get(), older);
    handler->audioSource = source;
    handler->audioClipButtonClick = SineClip(1500.0f, 0.05f);
    handler->audioClipPopupShop = SineClip(500.0f, 0.3f);
    // A looping clip keeps the source busy, to show that one-shots sound over it without stopping
    // it.
    source->clip = SineClip(300.0f, 1.0f);
    source->loop = true;
    source->Play();
    auto* button = engine->CreateObject("Button")->AddComponent<ButtonClickSoundEffect>();
    button->OnClick();
    handler->PlayPopupShow();
    // The button's click and the popup's sound are the two; the looping clip is not counted among
    // them.
    EXPECT_EQ(source->PlayingOneShots(), 2);
    EXPECT_TRUE(source->IsPlaying());
    engine->DestroyImmediate(&handler->Owner());
    // The older handler is still alive, but it does not take over when the current one is
    // destroyed.
    EXPECT_FALSE(OneShotUIAudioHandler::current);
    button->OnClick();  // no handler: nothing to do
}

// The track screens as the game builds them: a touch on a button clicks through the
// interface's own source; a touch beside the buttons makes no sound.
TEST_F(GroupRenderTest, ATappedButtonOfTheTrackScreensClicks) {
    Input::Reset(true);
    engine->AddSystem<InputSystem>();
    UISystem::Ensure(*engine).SetScreenSize(1280, 720);
    TrackScreens screens = BuildTrackScreens(*engine, {"Mia", "Leo"});
    screens.play->Show();
    // A first frame lays out the shown screen, so that the button has a place on it before it is
    // tapped.
    engine->Frame(1.0f / 60.0f);
    OneShotUIAudioHandler* handler = OneShotUIAudioHandler::current.Get();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->audioSource.Get(), nullptr);
    EXPECT_TRUE(handler->audioClipButtonClick && handler->audioClipPopupShop);
    EXPECT_TRUE(handler->audioSource->Is2D());
    auto tap = [&](Vec2 p) {
        Input::FeedTouch(1, TouchPhase::Began, p);
        engine->Frame(1.0f / 60.0f);
        Input::FeedTouch(1, TouchPhase::Ended, p);
        engine->Frame(1.0f / 60.0f);
    };
    tap(Vec2(640, 360));  // the middle of the road: no button there
    EXPECT_EQ(handler->audioSource->PlayingOneShots(), 0);
    SceneObject* pause = nullptr;
    // Searches depth first and goes no deeper once the button is found. It is a std::function
    // because the lambda has to call itself by name.
    std::function<void(Transform&)> find = [&](Transform& t) {
        for (Transform* c : t.Children()) {
            if (c->Owner().name == "Pause") pause = &c->Owner();
            if (!pause) find(*c);
        }
    };
    find(screens.play->Owner().GetTransform());
    ASSERT_NE(pause, nullptr);
    // The sound comes from this component, so its absence is reported here and not as a puzzling
    // count of zero below.
    ASSERT_NE(pause->GetComponent<ButtonClickSoundEffect>(), nullptr);
    tap(RectTransform::Of(*pause)->ScreenBounds().Center());
    // The count was zero after the tap on the road, so this one shot belongs to the button.
    EXPECT_EQ(handler->audioSource->PlayingOneShots(), 1);
    Input::Reset(true);
}

}  // namespace
}  // namespace vantor
