/*
 * Runs the audio work of each frame: OnRender passes the unscaled frame time to Update, which
 * places the listener, then updates the registered sources and destroys the finished ones. On a
 * loopback device the same time is then turned into samples to render. Calls that need the device
 * get it through Device(), which opens it on first use or collects the one OpenDeviceElsewhere
 * gave to another thread. PendingOpen carries its own mutex for that hand-over; the source and
 * listener lists have no lock.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace vantor {

// An opening handed to another thread. Whichever side begins it does it: the thread that
// was handed the job, or the first use of the device if that comes before the job starts.
struct AudioSystem::PendingOpen {
    // Goes Waiting, Opening, Open, or from Waiting straight to Abandoned. Begin succeeds from
    // Waiting alone, so one side at most opens the device and an abandoned job does nothing when
    // it runs late.
    enum class State { Waiting, Opening, Open, Abandoned };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Waiting;
    std::unique_ptr<AudioDevice> device;
    bool allowHardware = true;
    int loopbackRate = 48000;

    // True when this call takes the opening on itself.
    bool Begin() {
        std::lock_guard<std::mutex> lock(mutex);
        if (state != State::Waiting) return false;
        state = State::Opening;
        return true;
    }
    void Open() {
        // The slow construction happens outside the lock; the caller must have won Begin first.
        auto opened = std::make_unique<AudioDevice>(allowHardware, loopbackRate);
        std::lock_guard<std::mutex> lock(mutex);
        device = std::move(opened);
        state = State::Open;
        done.notify_all();
    }
};

AudioSystem::AudioSystem(AudioSystemConfig cfg) : config(cfg) {
    if (!config.openWhenFirstNeeded) Device();
}

void AudioSystem::OpenDeviceElsewhere(const std::function<bool(std::function<void()>)>& run) {
    if (device || pending) return;
    // Shared with the job, which holds its own reference and copies of the settings, so it never
    // reaches back into the system.
    auto p = std::make_shared<PendingOpen>();
    p->allowHardware = config.allowHardwareDevice;
    p->loopbackRate = config.loopbackSampleRate;
    // If run refuses the job, pending stays null and Device() opens the device itself.
    if (run([p] {
            if (p->Begin()) p->Open();
        }))
        pending = std::move(p);
}

AudioDevice* AudioSystem::Device() const {
    if (!device && pending) {
        if (pending->Begin()) {
            pending->Open();
        } else {
            std::unique_lock<std::mutex> lock(pending->mutex);
            // The state test also covers an opening that finished before this wait began.
            pending->done.wait(lock, [&] { return pending->state == PendingOpen::State::Open; });
        }
        // Once the state is Open the other side no longer touches the device, so it can be moved
        // without the lock.
        device = std::move(pending->device);
        pending.reset();
    }
    if (!device) device = std::make_unique<AudioDevice>(config.allowHardwareDevice, config.loopbackSampleRate);
    return device.get();
}

AudioSystem::~AudioSystem() {
    if (pending) {
        // Never used: a job not yet begun is dropped; one under way is waited for, so that
        // its device closes here rather than on the other thread after the system is gone.
        std::unique_lock<std::mutex> lock(pending->mutex);
        if (pending->state == PendingOpen::State::Waiting) pending->state = PendingOpen::State::Abandoned;
        else pending->done.wait(lock, [&] { return pending->state == PendingOpen::State::Open; });
        device = std::move(pending->device);
        // Unlock first: the reset may destroy the mutex.
        lock.unlock();
        pending.reset();
    }
    // Sources still alive (objects of an engine torn down later) lose their voices first.
    for (AudioSource* s : sources) {
        s->ReleaseVoices();
        // Clears the back pointer, which would otherwise dangle once the system is gone.
        s->registeredWith = nullptr;
    }
    sources.clear();
}

AudioSystem* AudioSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<AudioSystem>() : nullptr;
}

bool AudioSystem::HasDevice() const { return Device()->GetKind() != AudioDevice::Kind::None; }
bool AudioSystem::IsLoopback() const { return Device()->GetKind() == AudioDevice::Kind::Loopback; }
bool AudioSystem::HasEfx() const { return Device()->HasEfx(); }
int AudioSystem::SampleRate() const { return Device()->SampleRate(); }

bool AudioSystem::Render(float* out, int frames) { return Device()->Render(out, frames); }

std::vector<float> AudioSystem::Render(int frames) {
    // Two floats per frame, so 480 frames give 960 values; a negative count gives an empty result.
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
    if (!Render(out.data(), frames)) std::fill(out.begin(), out.end(), 0.0f);
    return out;
}

void AudioSystem::Register(AudioSource* s) {
    // Keeps a source from being listed, and so updated, twice.
    if (s->registeredWith == this) return;
    sources.push_back(s);
    s->registeredWith = this;
}

void AudioSystem::Unregister(AudioSource* s) {
    sources.erase(std::remove(sources.begin(), sources.end(), s), sources.end());
    if (s->registeredWith == this) s->registeredWith = nullptr;
}

void AudioSystem::PushListener(AudioListener* l) {
    // Removing first moves a known listener to the back, where Update looks first. RemoveListener
    // also drops references that have died.
    RemoveListener(l);
    listeners.emplace_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) {
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [l](const Ref<AudioListener>& r) { return !r || r.Get() == l; }),
                    listeners.end());
}

void AudioSystem::Update(float dt) {
    // Asking for the device opens it if it is still waiting.
    if (!HasDevice()) return;
    Device()->MakeCurrent();

    AudioListener* listener = nullptr;
    // The most recently pushed listener that is active wins.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (*it && (*it)->IsActiveAndEnabled()) {
            listener = it->Get();
            break;
        }
    if (listener) {
        Transform& t = listener->GetTransform();
        Vec3 pos = t.Position();
        // Zero on the first position and when no time has passed. Moving 5 units in 0.02 s gives
        // 250, which the limit below treats as a jump.
        listenerVelocity = (hasListenerPosition && dt > 0.0f) ? (pos - listenerPosition) / dt : Vec3(0.0f);
        // A camera cut is not a movement.
        if (glm::length(listenerVelocity) > 200.0f) listenerVelocity = Vec3(0.0f);
        listenerPosition = pos;
        hasListenerPosition = true;
        Vec3 f = t.Forward(), u = t.Up();
        // Forward, then up. The z values are negated here and in the position because OpenAL's
        // axes are right-handed.
        float orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        alListener3f(AL_POSITION, pos.x, pos.y, -pos.z);
        alListenerfv(AL_ORIENTATION, orientation);
    } else {
        // The last position is kept, and the sources are still updated against it.
        listenerVelocity = Vec3(0.0f);
    }

    finished.clear();
    // Iterates over a copy of references, since an update may change the list or end a source; the
    // check below skips those that have gone.
    std::vector<Ref<AudioSource>> current(sources.begin(), sources.end());
    for (auto& ref : current) {
        AudioSource* s = ref.Get();
        if (!s || s->registeredWith != this) continue;
        s->Update(*this, dt, listenerPosition, listenerVelocity);
        // A paused source is kept, and so is one with a clip that has not played yet.
        if (s->removeWhenFinished && !s->paused && !s->IsPlaying() && s->oneShots.empty() &&
            (s->everPlayed || !s->clip))
            finished.push_back(ref);
    }
    // Destroyed after the loop, and tested again because one destruction may take another listed
    // source with it.
    for (auto& ref : finished)
        if (ref) ref->GetEngine().Destroy(&ref->Owner());
}

void AudioSystem::OnRender() {
    float dt = Time::UnscaledDeltaTime();
    Update(dt);
    if (IsLoopback() && config.autoRenderLoopback) {
        // Carries the fraction of a frame over: 0.0101 s at 48000 Hz is 484.8, so 484 are rendered
        // now and 0.8 waits for the next call.
        renderDebt += static_cast<double>(dt) * SampleRate();
        int frames = static_cast<int>(std::floor(renderDebt));
        renderDebt -= frames;
        // At most a quarter second per call (12000 frames at 48000 Hz). The rest is dropped, as
        // the debt has already been reduced by the full count.
        frames = std::min(frames, SampleRate() / 4);
        if (frames > 0) {
            scratch.resize(static_cast<size_t>(frames) * 2);
            Render(scratch.data(), frames);
        }
    }
}


}  // namespace vantor
