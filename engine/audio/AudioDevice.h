#pragma once
// The OpenAL device and context behind the audio system (internal to engine/audio).
#include <cstdint>
#include <string>
#include <unordered_set>

namespace vantor {

class AudioDevice {
public:
    enum class Kind { None, Hardware, Loopback };
    // With allowHardware the default output is tried first; without it, or when there is no
    // sound card, the loopback device renders into memory (silent, needs no backend).
    AudioDevice(bool allowHardware, int loopbackRate);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    Kind GetKind() const { return kind; }
    int SampleRate() const { return sampleRate; }
    bool HasEfx() const { return efx; }
    // Makes this context current if it is not.
    void MakeCurrent() const;
    // Loopback only: interleaved stereo floats.
    bool Render(float* out, int frames);

    // An open device by its serial number (null once closed): clips and sources remember
    // the serial of the device their buffers and voices belong to.
    static AudioDevice* BySerial(uint64_t serial);
    uint64_t Serial() const { return serial; }
    void TrackBuffer(unsigned id) { buffers.insert(id); }
    void ReleaseBuffer(unsigned id);
    unsigned HighPassFilter() const { return highPassFilter; }

private:
    Kind kind = Kind::None;
    // ALCdevice* and ALCcontext*, kept opaque so that OpenAL stays out of every other header.
    void* device = nullptr;
    void* context = nullptr;
    int sampleRate = 0;
    bool efx = false;
    unsigned highPassFilter = 0;  // scratch filter object used to set source filters
    uint64_t serial = 0;
    std::unordered_set<unsigned> buffers;
    void* renderFn = nullptr;
};

}  // namespace vantor
