#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/LoopbackAudio.h"
#include "engine/platform/DriverPreload.h"

namespace vantor {
namespace {

// The device handed to another thread to open: whichever way the job goes (run there before
// the device is used, run after the first use opened it on the spot, never run, refused) the
// system ends up with exactly one working device, and a source played through it sounds.
TEST(AudioDeviceOpenedElsewhere, OneWorkingDeviceWhereverTheJobRuns) {
    enum class Job { RunOnAThreadFirst, RunAfterFirstUse, NeverRun, Refused, NoLoadingThread };
    const Job cases[] = {Job::RunOnAThreadFirst, Job::RunAfterFirstUse, Job::NeverRun, Job::Refused, Job::NoLoadingThread};
    for (Job how : cases) {
        SCOPED_TRACE(int(how));
        std::function<void()> held;
        Engine engine;
        AudioSystemConfig cfg;
        cfg.allowHardwareDevice = false;
        cfg.autoRenderLoopback = false;
        cfg.openWhenFirstNeeded = true;
        AudioSystem* audio = engine.AddSystem<AudioSystem>(cfg);
        audio->OpenDeviceElsewhere([&](std::function<void()> job) {
            if (how == Job::Refused) return false;
            // Tests start no driver loading thread: the job is not taken, as in a mode that
            // opens its window first.
            if (how == Job::NoLoadingThread) return RunAfterDriverPreload(std::move(job));
            held = std::move(job);
            return true;
        });
        if (how == Job::RunOnAThreadFirst) std::thread(held).join();
        ASSERT_TRUE(audio->IsLoopback());
        const uint64_t serial = audio->Device()->Serial();
        if (how == Job::RunAfterFirstUse) std::thread(held).join();  // finds the work done
        EXPECT_EQ(audio->Device()->Serial(), serial);
        EXPECT_EQ(AudioDevice::BySerial(serial + 1), nullptr) << "a second device was opened";

        AudioSource* s = engine.CreateObject("Source")->AddComponent<AudioSource>();
        s->clip = SineClip(440.0f, 1.0f);
        s->loop = true;
        s->minDistance = s->maxDistance = 0.0f;
        s->Play();
        engine.Frame(1.0f / 60.0f);
        audio->Render(2048);
        EXPECT_GT(Rms(audio->Render(4800)).Both(), 0.05);
    }
}

// A system gone before its job ran: the job, run later, opens nothing and touches nothing.
TEST(AudioDeviceOpenedElsewhere, AJobOutlivingItsSystemDoesNothing) {
    std::function<void()> held;
    uint64_t before = 0;
    {
        Engine engine;
        AudioSystemConfig cfg;
        cfg.allowHardwareDevice = false;
        cfg.openWhenFirstNeeded = true;
        AudioSystem* audio = engine.AddSystem<AudioSystem>(cfg);
        audio->OpenDeviceElsewhere([&](std::function<void()> job) {
            held = std::move(job);
            return true;
        });
        // A device opened and closed here gives the serial the next one would follow.
        AudioSystem probe(cfg);
        before = probe.Device()->Serial();
    }
    std::thread(held).join();
    Engine engine;
    AudioSystemConfig cfg;
    cfg.allowHardwareDevice = false;
    AudioSystem* audio = engine.AddSystem<AudioSystem>(cfg);
    EXPECT_EQ(audio->Device()->Serial(), before + 1) << "the orphaned job opened a device";
}

}  // namespace
}  // namespace vantor
