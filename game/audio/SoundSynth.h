#pragma once
// Small synthesis toolkit for the sound bank: oscillators, noise, filters, envelopes and the
// loop helpers. Everything is deterministic (own noise generator), so a sound is the same
// on every run and every machine.
#include <cmath>
#include <cstdint>
#include <vector>

namespace vantor::synth {

constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 2.0f * pi;

using Buffer = std::vector<float>;

inline int Samples(float seconds, int rate) { return static_cast<int>(std::lround(seconds * rate)); }

// xorshift noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
    float Uniform01() { return 0.5f * (Next() + 1.0f); }

private:
    uint32_t state;
};

// Chamberlin state-variable filter; cutoff may change per sample.
struct Svf {
    float low = 0.0f, band = 0.0f, high = 0.0f;
    float damping = 1.0f;  // 2 = no resonance, small = ringing
    void Run(float x, float cutoff, int rate) {
        // 2 sin(pi fc / rate) by its series: the argument stays below 0.51.
        float w = pi * std::fmin(cutoff, rate * 0.16f) / rate;
        float f = 2.0f * (w - w * w * w * (1.0f / 6.0f));
        low += f * band;
        high = x - low - damping * band;
        band += f * high;
    }
};

struct OnePole {
    float y = 0.0f;
    float LowPass(float x, float cutoff, int rate) {
        // 1 - exp(-w) without the exponential: close enough for tone shaping and cheap
        // enough to sweep per sample.
        float w = twoPi * cutoff / rate;
        float a = w / (1.0f + w);
        y += a * (x - y);
        return y;
    }
};

inline float Saw(float phase) { return 2.0f * (phase - std::floor(phase)) - 1.0f; }
inline float Square(float phase, float duty = 0.5f) { return (phase - std::floor(phase)) < duty ? 1.0f : -1.0f; }
inline float Tri(float phase) {
    float p = phase - std::floor(phase);
    return 4.0f * std::fabs(p - 0.5f) - 1.0f;
}

// Fades the first and last few milliseconds so one-shots start and end without a click.
inline void Edges(Buffer& b, int rate, float fadeIn = 0.002f, float fadeOut = 0.01f) {
    int in = std::min<int>(Samples(fadeIn, rate), static_cast<int>(b.size()));
    int out = std::min<int>(Samples(fadeOut, rate), static_cast<int>(b.size()));
    for (int i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / out;
}

// Scales to the given peak.
inline void Normalize(Buffer& b, float peak) {
    float m = 0.0f;
    for (float s : b) m = std::fmax(m, std::fabs(s));
    if (m <= 0.0f) return;
    float k = peak / m;
    for (float& s : b) s *= k;
}

// Turns length + overlap samples into a seamless loop of length samples: the overlap past
// the end is crossfaded (equal power) into the start.
inline Buffer CrossfadeLoop(const Buffer& b, int length) {
    int overlap = static_cast<int>(b.size()) - length;
    Buffer out(b.begin(), b.begin() + length);
    for (int i = 0; i < overlap; ++i) {
        float t = (i + 0.5f) / overlap;
        out[i] = out[i] * std::sin(0.5f * pi * t) + b[length + i] * std::cos(0.5f * pi * t);
    }
    return out;
}

// Adds src into dst from start on, wrapping around the end (tails of notes in a loop).
inline void AddWrapped(Buffer& dst, long start, const Buffer& src, float gain = 1.0f) {
    long n = static_cast<long>(dst.size());
    long at = ((start % n) + n) % n;
    for (float s : src) {
        dst[at] += s * gain;
        if (++at == n) at = 0;
    }
}

}  // namespace vantor::synth
