/*
 * Checks the car's sound sources twice: on a bare object without an audio system, where only their
 * life and play state count, and on a full car with one, where the engine loop must reach a real
 * source. Clip length is compared with simulated frames, so no test waits in real time.
 */
#include <gtest/gtest.h>

#include "CarRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/vehicle/VelkAudio.h"

namespace vantor::test {
namespace {

TEST(VelkAudio, OneShotsEndWithTheirClipAndGoAway) {
    Engine engine;
    SceneObject* car = engine.CreateObject("car");
    auto clip = std::make_shared<VelkAudioClip>(VelkAudioClip{"beep", 0.5f});
    Ref<VelkSoundSource> s = NewAudioSource(*car, "Beep", 1, 10, 0.8f, clip, false, true, true);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetTransform().Parent()->Owner().name, "All Audio Sources");
    // At 60 frames a second this is 0.33 s into a 0.5 s clip; the next 15 frames bring it to 0.58
    // s, past the end.
    engine.RunFrames(20);
    EXPECT_TRUE(s && s->IsPlaying());
    engine.RunFrames(15);
    EXPECT_FALSE(s) << "removed after its clip";
    Ref<VelkSoundSource> loop = NewAudioSource(*car, "Loop", 1, 10, 0.8f, clip, true, true, false);
    // Two seconds is four lengths of the clip, so a source that failed to loop would have stopped
    // by now.
    engine.RunFrames(120);
    EXPECT_TRUE(loop && loop->IsPlaying());
    EXPECT_EQ(car->GetTransform().Find("All Audio Sources")->ChildCount(), 1) << "one holder for all";
    EXPECT_EQ(loop->Audible(), nullptr) << "no audio system: silent";
}

TEST(VelkAudio, WithAnAudioSystemTheEngineIsHeard) {
    CarRig rig;
    AudioSystemConfig cfg;
    // Without a hardware device the test does not depend on the sound output of the machine it
    // runs on.
    cfg.allowHardwareDevice = false;
    rig.engine->AddSystem<AudioSystem>(cfg);
    rig.Seconds(1.5f);
    auto& c = *rig.c;
    c.gasInput = 1.0f;
    rig.Seconds(1.0f);
    ASSERT_TRUE(c.engineSoundOn);
    AudioSource* heard = c.engineSoundOn->Audible();
    ASSERT_NE(heard, nullptr);
    ASSERT_NE(heard->clip, nullptr) << "the sound bank has the car's engine loop";
    EXPECT_EQ(heard->clip->Name(), "engine_on");
    EXPECT_TRUE(heard->loop);
    EXPECT_FLOAT_EQ(heard->volume, c.engineSoundOn->volume);
    // The comparison is strict, so the margin of 0.01 lets a pitch that sits exactly on the
    // minimum pass.
    EXPECT_GT(heard->pitch, c.minEngineSoundPitch - 0.01f);
    EXPECT_TRUE(heard->IsPlaying());
    // A killed engine winds its loops down and stops them.
    c.KillEngine();
    rig.Seconds(1.0f);
    EXPECT_FALSE(c.engineSoundOn->IsPlaying());
    EXPECT_FALSE(heard->IsPlaying());
}

}  // namespace
}  // namespace vantor::test
