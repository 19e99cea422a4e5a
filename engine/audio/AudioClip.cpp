/*
 * Converts float samples to 16-bit PCM and uploads them to an OpenAL buffer on demand. The samples
 * stay in the clip, so Buffer can upload them again when another device is live; the stored serial
 * tells whether the cached id belongs to that device. HighPassed builds filtered copies through
 * FromPcm and holds them weakly, so they live only as long as someone uses them.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"

namespace vantor {

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, const std::vector<float>& samples, int channels,
                                              int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate <= 0 || samples.empty() || samples.size() % channels)
        return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->channels = channels;
    clip->sampleRate = sampleRate;
    clip->data.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // NaN and infinity become silence; the clamp keeps the scaled value within -32767..32767.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        clip->data[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    return clip;
}

AudioClip::~AudioClip() {
    // The device may have closed first and deleted its buffers, hence the lookup by serial.
    if (AudioDevice* d = buffer ? AudioDevice::BySerial(bufferDevice) : nullptr) d->ReleaseBuffer(buffer);
}

unsigned AudioClip::Buffer(AudioDevice& live) const {
    if (buffer && bufferDevice == live.Serial()) return buffer;
    // Made on another device before: that device keeps its copy until it closes (a source
    // there may still hold it).
    buffer = 0;
    live.MakeCurrent();
    ALuint id = 0;
    // Clears any older error, so the check below sees only these calls.
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data.data(),
                 static_cast<ALsizei>(data.size() * sizeof(int16_t)), sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        if (id) alDeleteBuffers(1, &id);
        return 0;
    }
    live.TrackBuffer(id);
    buffer = id;
    bufferDevice = live.Serial();
    return buffer;
}

std::shared_ptr<AudioClip> AudioClip::HighPassed(float cutoffHz) const {
    // Cut-offs that round to the same whole hertz share one copy.
    int key = static_cast<int>(std::lround(cutoffHz));
    if (auto it = highPassed.find(key); it != highPassed.end())
        if (auto kept = it->second.lock()) return kept;
    std::vector<float> out(data.size());
    // First-order RC high-pass, run twice around the clip so a looping sound has no click.
    const float rc = 1.0f / (2.0f * 3.14159265f * std::max(cutoffHz, 1.0f));
    const float dt = 1.0f / static_cast<float>(sampleRate);
    // At 5000 Hz and 48000 samples per second this is about 0.604.
    const float alpha = rc / (rc + dt);
    for (int ch = 0; ch < channels; ++ch) {
        float prevIn = 0.0f, prevOut = 0.0f;
        // The second pass starts from the filter state at the clip's end and overwrites the first
        // pass's output.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = ch; i < data.size(); i += channels) {
                float x = data[i] / 32767.0f;
                float y = alpha * (prevOut + x - prevIn);
                prevIn = x;
                prevOut = y;
                out[i] = y;
            }
    }
    auto copy = FromPcm(name + " (high-pass)", out, channels, sampleRate);
    highPassed[key] = copy;
    return copy;
}

}  // namespace vantor
