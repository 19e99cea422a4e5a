#pragma once
// The audio service of the frame loop: owns the device, moves the listener and every source
// after the frame (so cameras have settled), starts delayed sounds, removes finished ones,
// and on the silent loopback device keeps time by rendering (and dropping) the frame's
// samples so that sounds end as they would on a sound card.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/time/Engine.h"

namespace vantor {

class AudioDevice;
class AudioSource;
class AudioListener;

struct AudioSystemConfig {
    // False for headless runs and tests: never touch a real sound card.
    bool allowHardwareDevice = true;
    int loopbackSampleRate = 48000;
    // On the loopback device, render the frame's time worth of samples each frame. Tests
    // that read samples themselves turn it off.
    bool autoRenderLoopback = true;
    // Open the device when something first needs it (a sound to play, the first frame's
    // update) rather than at once: finding the sound card loads the sound libraries' plugins
    // and reads their settings, which a game's start can do after its first scene is built.
    bool openWhenFirstNeeded = false;
};

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(AudioSystemConfig config = {});
    ~AudioSystem() override;

    // The current engine's audio system, or null.
    static AudioSystem* Current();

    bool HasDevice() const;
    bool IsLoopback() const;
    bool HasEfx() const;
    int SampleRate() const;
    void SetAutoRender(bool on) { config.autoRenderLoopback = on; }
    // Loopback only: mixes frames of interleaved stereo float into out (2 × frames values).
    bool Render(float* out, int frames);
    std::vector<float> Render(int frames);

    // Applies listener and source state now (also done every frame).
    void Update(float unscaledDt);

    void OnRender() override;

    // The device (opened now if it waits to be first needed, or once an opening begun on
    // another thread is done).
    AudioDevice* Device() const;
    // Opens the device on another thread meanwhile: run is handed the job and runs it there
    // (false when it cannot; the device is then opened when first needed). The first use of
    // the device waits for a job that has begun, or does it itself if it has not.
    void OpenDeviceElsewhere(const std::function<bool(std::function<void()>)>& run);

private:
    friend class AudioSource;
    friend class AudioListener;
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void PushListener(AudioListener* l);
    void RemoveListener(AudioListener* l);

    AudioSystemConfig config;
    mutable std::unique_ptr<AudioDevice> device;
    struct PendingOpen;
    mutable std::shared_ptr<PendingOpen> pending;
    std::vector<AudioSource*> sources;
    std::vector<Ref<AudioListener>> listeners;
    bool hasListenerPosition = false;
    Vec3 listenerPosition{0.0f};
    Vec3 listenerVelocity{0.0f};
    double renderDebt = 0.0;
    std::vector<float> scratch;
    std::vector<Ref<AudioSource>> finished;
};

}  // namespace vantor
