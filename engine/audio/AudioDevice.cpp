/*
 * Opens the default OpenAL output or, failing that, a loopback device that renders into memory,
 * and owns its context and tracked buffers until destruction. Each device that gets a context is
 * given a serial and an entry in a shared map, so clips and sources keep a number and ask BySerial
 * whether the device still exists. If neither kind opens, context stays null, kind stays None and
 * the serial stays 0.
 */
#include "engine/audio/AudioDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/core/Log.h"

namespace vantor {
namespace {
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
// Devices may be opened on another thread than the one using them.
std::mutex g_devicesMutex;
// Incremented before use, so the first device gets 1 and 0 never names a device. Guarded by
// g_devicesMutex.
uint64_t g_serial = 0;
// Callers must hold g_devicesMutex while they use the map.
std::map<uint64_t, AudioDevice*>& OpenDevices() {
    static std::map<uint64_t, AudioDevice*> devices;
    return devices;
}
// While a sound card is looked for, the sound libraries under OpenAL write their own
// complaints (a screen of them on a machine with none) straight to stderr; the game says
// in one line what it means for the player instead. The log's own lines wait meanwhile.
class QuietStderr {
public:
    QuietStderr() : logLock(Log::LockStderr()) {
        // Text already buffered must reach the real stderr before the descriptor is swapped.
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        // Descriptor 2 holds its own reference after dup2, so this one can go.
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        // Sends whatever was buffered meanwhile to /dev/null, before stderr is restored.
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    // Members are destroyed after the destructor body, so the log stays locked until stderr is
    // back.
    std::unique_lock<std::mutex> logLock;
    int saved = -1;
};
}  // namespace

AudioDevice* AudioDevice::BySerial(uint64_t serial) {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    auto it = OpenDevices().find(serial);
    return it == OpenDevices().end() ? nullptr : it->second;
}

AudioDevice::AudioDevice(bool allowHardware, int loopbackRate) {
    if (allowHardware) {
        // Ends with this block, so the warning further down is written to the restored stderr.
        QuietStderr quiet;
        device = alcOpenDevice(nullptr);
        if (device) {
            context = alcCreateContext(Dev(device), nullptr);
            if (context) {
                kind = Kind::Hardware;
                ALCint rate = 0;
                alcGetIntegerv(Dev(device), ALC_FREQUENCY, 1, &rate);
                sampleRate = rate > 0 ? rate : 48000;
            } else {
                alcCloseDevice(Dev(device));
                device = nullptr;
            }
        }
    }
    if (allowHardware && !context) Log::Warn("audio: no sound device found; sound is off");
    if (!context && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderFn = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        // The device is opened only if the render function was found too, since Render calls it
        // through renderFn.
        if (open && renderFn) device = open(nullptr);
        if (device) {
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY, loopbackRate, 0};
            context = alcCreateContext(Dev(device), attrs);
            if (context) {
                kind = Kind::Loopback;
                sampleRate = loopbackRate;
            } else {
                alcCloseDevice(Dev(device));
                device = nullptr;
            }
        }
    }
    if (!context) {
        // With allowHardware set, the warning above has already been logged.
        if (!allowHardware) Log::Warn("audio: no output device; the game runs without sound");
        return;
    }
    alcMakeContextCurrent(Ctx(context));
    {
        std::lock_guard<std::mutex> lock(g_devicesMutex);
        serial = ++g_serial;
        OpenDevices()[serial] = this;
    }
    // Doppler is worked out per source (each has its own level); distance by the inverse law.
    alDopplerFactor(0.0f);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    efx = alcIsExtensionPresent(Dev(device), "ALC_EXT_EFX") == ALC_TRUE;
    if (efx) {
        // Drops stale errors, so that a failure below means the high-pass filter itself is
        // unsupported. In that case efx is switched off and sources play prefiltered copies of
        // their clips.
        alGetError();
        alGenFilters(1, &highPassFilter);
        alFilteri(highPassFilter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
        if (alGetError() != AL_NO_ERROR) {
            if (highPassFilter) alDeleteFilters(1, &highPassFilter);
            highPassFilter = 0;
            efx = false;
        }
    }
}

AudioDevice::~AudioDevice() {
    // Without a context nothing was registered or created, so there is nothing to undo.
    if (!context) return;
    MakeCurrent();
    if (highPassFilter) alDeleteFilters(1, &highPassFilter);
    for (unsigned id : buffers) {
        ALuint b = id;
        alDeleteBuffers(1, &b);
    }
    buffers.clear();
    // A context must not be current when it is destroyed; the filter and buffers were deleted
    // before this because that needs it current.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context));
    alcCloseDevice(Dev(device));
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    OpenDevices().erase(serial);
}

void AudioDevice::MakeCurrent() const {
    if (context && alcGetCurrentContext() != Ctx(context)) alcMakeContextCurrent(Ctx(context));
}

bool AudioDevice::Render(float* out, int frames) {
    if (kind != Kind::Loopback || frames <= 0) return false;
    MakeCurrent();
    // The loopback format is stereo float, so out must hold two floats per frame: 960 for 480
    // frames.
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn)(Dev(device), out, frames);
    return true;
}

void AudioDevice::ReleaseBuffer(unsigned id) {
    // Ids this device does not track are ignored, which also prevents deleting one twice.
    if (buffers.erase(id) == 0) return;
    MakeCurrent();
    ALuint b = id;
    alDeleteBuffers(1, &b);
}

}  // namespace vantor
