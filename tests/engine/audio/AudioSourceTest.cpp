/*
 * Checks gain, timing, looping, panning and pitch of audio sources by rendering them into a silent
 * loopback device and measuring the samples that come out. The usual round is to change a source,
 * run an engine frame so the change reaches the device, then render and take the level or count
 * the waves. Engine time and rendered audio advance separately here, so a test can move one
 * without the other, and several rely on that. The mixer's gain arithmetic and the clip's input
 * checks are tested without an engine.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/LoopbackAudio.h"

namespace vantor {
namespace {

// With `flat`, both distances are zero, which takes position out of the result: the sound comes
// out centred and at a level that needs no listener. Looping keeps a short clip from running out
// during a measurement. The object belongs to the engine, so the pointer lasts no longer than that
// object.
AudioSource* MakeSource(Engine& e, std::shared_ptr<AudioClip> clip, bool flat = true) {
    AudioSource* s = e.CreateObject("Source")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = true;
    if (flat) s->minDistance = s->maxDistance = 0.0f;
    return s;
}

TEST(AudioMixerTest, GroupGainIsTheProductAlongItsPath) {
    AudioMixer mixer("m");
    ASSERT_TRUE(mixer.AddGroup("Master", "MasterVolume"));
    ASSERT_TRUE(mixer.AddGroup("Master/Effect", "EffectVolume"));
    AudioMixerGroup* car = mixer.AddGroup("Master/Effect/Car", "CarVolume");
    ASSERT_TRUE(car);
    // A group is refused when its parent path does not exist, and the next line shows the same for
    // a path already taken.
    EXPECT_FALSE(mixer.AddGroup("Nowhere/Child"));
    EXPECT_FALSE(mixer.AddGroup("Master/Effect"));
    EXPECT_FLOAT_EQ(car->EffectiveGain(), 1.0f);
    mixer.SetFloat("MasterVolume", -20.0f);
    mixer.SetFloat("EffectVolume", -6.0f);
    // -20 dB is a factor of 0.1 and -6 dB about 0.501, so the car group ends near 0.0501 though
    // its own volume was never set.
    EXPECT_NEAR(car->EffectiveGain(), 0.1f * std::pow(10.0f, -6.0f / 20.0f), 1e-6);
    // -80 dB counts as full silence: the plain formula would still leave 0.0001, hence the exact
    // comparison with zero.
    mixer.SetFloat("EffectVolume", -80.0f);
    EXPECT_EQ(car->EffectiveGain(), 0.0f);
    EXPECT_FALSE(mixer.SetFloat("NoSuchVolume", 0.0f));
    ASSERT_EQ(mixer.FindMatchingGroups("Master/Effect/Car").size(), 1u);
    EXPECT_EQ(mixer.FindMatchingGroups("Car").front(), car);
    // A search matches whole path parts, so "ar" does not find "Car".
    EXPECT_TRUE(mixer.FindMatchingGroups("ar").empty());
}

TEST_F(LoopbackTest, APlayingSourceSoundsAndAStoppedOneIsSilent) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f));
    EXPECT_EQ(Measure().Both(), 0.0);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    Channels on = Measure();
    EXPECT_GT(on.Both(), 0.05);
    EXPECT_NEAR(on.left, on.right, on.left * 0.01);  // 2D: centred
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_LT(Measure().Both(), 1e-6);
}

TEST_F(LoopbackTest, OutputGroupGainScalesTheSource) {
    auto mixer = std::make_shared<AudioMixer>("m");
    mixer->AddGroup("Master", "MasterVolume");
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f));
    s->SetOutputGroup(mixer->Share(mixer->FindMatchingGroups("Master").front()));
    s->Play();
    double full = Measure().Both();
    mixer->SetFloat("MasterVolume", -20.0f);
    // Dividing by the level at full volume cancels the clip's own amplitude and leaves only the
    // group's gain.
    EXPECT_NEAR(Db(Measure().Both() / full), -20.0, 1.0);
    mixer->SetFloat("MasterVolume", -80.0f);
    EXPECT_LT(Measure().Both(), 1e-6);
}

TEST_F(LoopbackTest, ThreeDSourcesFadeWithDistanceAndPanToTheirSide) {
    SceneObject* ear = engine->CreateObject("Ear");
    ear->AddComponent<AudioListener>();
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f), false);
    s->minDistance = 1.0f;
    s->maxDistance = 100.0f;
    s->GetTransform().SetPosition({3.0f, 0.0f, 0.0f});  // to the right (x) of a listener facing z
    s->Play();
    Channels near = Measure();
    EXPECT_GT(near.right, near.left * 1.5);
    s->GetTransform().SetPosition({30.0f, 0.0f, 0.0f});
    Channels far = Measure();
    // From 3 m to 30 m the gain drops from 1/3 to 1/30, a factor of 0.1 or -20 dB. Both distances
    // lie between minDistance and maxDistance, and the direction stays the same, so panning does
    // not disturb the ratio.
    EXPECT_NEAR(Db(far.Both() / near.Both()), -20.0, 1.5);  // inverse distance law
    // Turning the listener round puts the source on its left.
    ear->GetTransform().SetEulerAngles({0.0f, 180.0f, 0.0f});
    Channels turned = Measure();
    EXPECT_GT(turned.left, turned.right * 1.5);
}

TEST_F(LoopbackTest, DelayedPlayStartsLater) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f));
    s->PlayDelayed(0.5f);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Measure().Both(), 0.0);
    // The delay runs on engine time: these frames add 0.5 s, while only 6848 samples, about 0.14 s
    // of audio, have been rendered so far.
    for (int i = 0; i < 30; ++i) engine->Frame(1.0f / 60.0f);
    EXPECT_GT(Measure().Both(), 0.05);
}

TEST_F(LoopbackTest, OneShotsPlayBesideTheMainClip) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f));
    s->Play();
    double alone = Measure().Both();
    s->PlayOneShot(SineClip(660.0f, 0.2f));
    EXPECT_EQ(s->PlayingOneShots(), 1);
    EXPECT_TRUE(s->IsPlaying());
    // Two sines of equal amplitude and different pitch add in power, so the level should rise by
    // about 1.41. The one-shot lasts 9600 samples and the measurement uses 6848, so it sounds
    // throughout.
    EXPECT_GT(Measure().Both(), alone * 1.2);
    // Renders past the one-shot's end; the frame after it lets the source drop the finished voice
    // from its count.
    audio->Render(48000 / 5);
    engine->Frame(1.0f / 60.0f);
    EXPECT_EQ(s->PlayingOneShots(), 0);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(LoopbackTest, LoopingCanBeTurnedOffWhilePlaying) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 0.05f));
    s->Play();
    engine->Frame(1.0f / 60.0f);
    // The clip is 2400 samples long, so this covers two rounds.
    audio->Render(4800);
    EXPECT_TRUE(s->IsPlaying());  // went round at least once
    s->loop = false;
    // The cleared loop flag is passed on by this frame, before the render that should run the clip
    // out.
    engine->Frame(1.0f / 60.0f);
    audio->Render(4800);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(LoopbackTest, FinishedSourcesAreRemovedWhenAsked) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 0.05f));
    s->loop = false;
    s->removeWhenFinished = true;
    // Tells whether the object still exists; `s` must not be used once it has been removed.
    Ref<SceneObject> object(&s->Owner());
    s->Play();
    engine->Frame(1.0f / 60.0f);
    EXPECT_TRUE(object);
    audio->Render(4800);
    engine->Frame(1.0f / 60.0f);
    EXPECT_FALSE(object);
    // Without a clip there is nothing to wait for.
    AudioSource* empty = engine->CreateObject("Empty")->AddComponent<AudioSource>();
    empty->removeWhenFinished = true;
    Ref<SceneObject> emptyObject(&empty->Owner());
    engine->Frame(1.0f / 60.0f);
    EXPECT_FALSE(emptyObject);
}

TEST_F(LoopbackTest, PauseHoldsAndDisableStops) {
    AudioSource* s = MakeSource(*engine, SineClip(440.0f, 1.0f));
    s->Play();
    s->Pause();
    EXPECT_LT(Measure().Both(), 1e-6);
    s->UnPause();
    EXPECT_GT(Measure().Both(), 0.05);
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_LT(Measure().Both(), 1e-6);
    // Enabling alone would not show a restart, so this flag is what makes the source play again
    // without a call to Play.
    s->playOnEnable = true;
    s->SetEnabled(true);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(LoopbackTest, HighPassFilterCutsTheLowEnd) {
    AudioSource* s = MakeSource(*engine, SineClip(100.0f, 1.0f));
    s->Play();
    double open = Measure().Both();
    s->Owner().AddComponent<AudioHighPassFilter>()->cutoffFrequency = 10000.0f;
    // 100 Hz lies two decades below the cutoff, far enough for a drop of more than 20 dB.
    EXPECT_LT(Db(Measure().Both() / open), -20.0);
}

TEST_F(LoopbackTest, DopplerRaisesThePitchOfAnApproachingSource) {
    engine->CreateObject("Ear")->AddComponent<AudioListener>();
    AudioSource* s = MakeSource(*engine, SineClip(1000.0f, 1.0f), false);
    s->minDistance = 100.0f;  // keep the level steady while it moves
    s->GetTransform().SetPosition({0.0f, 0.0f, 50.0f});
    s->Play();
    // Counts sign changes in the left channel, stepping over the right one. A 1000 Hz tone gives
    // about 200 in 4800 samples, so the count follows the pitch.
    auto crossings = [&](const std::vector<float>& v) {
        int n = 0;
        for (size_t i = 2; i < v.size(); i += 2) n += (v[i - 2] < 0.0f) != (v[i] < 0.0f);
        return n;
    };
    auto moveAndCount = [&](float dopplerLevel) {
        s->dopplerLevel = dopplerLevel;
        // This frame settles the starting position, so the next one sees a move of exactly 1 m in
        // 1/60 s.
        engine->Frame(1.0f / 60.0f);
        s->GetTransform().SetPosition(s->GetTransform().Position() - Vec3(0.0f, 0.0f, 1.0f));  // 60 m/s closer
        engine->Frame(1.0f / 60.0f);
        audio->Render(2048);
        return crossings(audio->Render(4800));
    };
    int still = moveAndCount(0.0f);
    int approaching = moveAndCount(1.0f);
    // The baseline made the same move with Doppler off. At 60 m/s the ratio is 343.3 / 283.3,
    // about 1.21, or some 242 crossings against 200.
    EXPECT_NEAR(static_cast<double>(approaching) / still, 343.3 / (343.3 - 60.0), 0.03);
    // A jump across the map in one frame is a teleport, not a very fast approach.
    s->GetTransform().SetPosition({0.0f, 0.0f, 30.0f});
    engine->Frame(1.0f / 60.0f);
    // 50 m in one frame would be 3000 m/s; Doppler is still on, yet the pitch must stay at the
    // baseline.
    s->GetTransform().SetPosition({0.0f, 0.0f, -20.0f});
    engine->Frame(1.0f / 60.0f);
    audio->Render(2048);
    EXPECT_NEAR(static_cast<double>(crossings(audio->Render(4800))) / still, 1.0, 0.03);
}

TEST(AudioClipTest, RejectsBadPcmAndReportsLength) {
    // Refused in turn: no samples, three samples that do not fill whole stereo frames, and a
    // channel count of three.
    EXPECT_FALSE(AudioClip::FromPcm("x", {}, 1, 48000));
    EXPECT_FALSE(AudioClip::FromPcm("x", {0.0f, 0.0f, 0.0f}, 2, 48000));
    EXPECT_FALSE(AudioClip::FromPcm("x", {0.0f}, 3, 48000));
    auto c = AudioClip::FromPcm("x", std::vector<float>(24000, 2.0f), 1, 48000);
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->Length(), 0.5f);
    EXPECT_EQ(c->Data()[0], 32767);  // clipped, not wrapped
}

}  // namespace
}  // namespace vantor
