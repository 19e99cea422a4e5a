#pragma once
// A sound in memory: 16-bit PCM, mono (what 3D sources need) or interleaved stereo. The
// device buffer is made on first play and released with the clip or the device.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantor {

class AudioClip {
public:
    // samples: interleaved, -1..1 (clipped); channels 1 or 2. Null for an empty or bad clip.
    static std::shared_ptr<AudioClip> FromPcm(std::string name, const std::vector<float>& samples, int channels,
                                              int sampleRate);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    int Frames() const { return static_cast<int>(data.size()) / channels; }
    float Length() const { return static_cast<float>(Frames()) / static_cast<float>(sampleRate); }
    const std::vector<int16_t>& Data() const { return data; }

    // A copy with a first-order high-pass at cutoffHz (for devices without filters).
    std::shared_ptr<AudioClip> HighPassed(float cutoffHz) const;

    // The buffer on device (made on first use; internal to engine/audio).
    unsigned Buffer(class AudioDevice& device) const;

private:
    AudioClip() = default;
    std::string name;
    int channels = 1;
    int sampleRate = 48000;
    std::vector<int16_t> data;
    mutable unsigned buffer = 0;
    mutable uint64_t bufferDevice = 0;
    mutable std::map<int, std::weak_ptr<AudioClip>> highPassed;
};

}  // namespace vantor
