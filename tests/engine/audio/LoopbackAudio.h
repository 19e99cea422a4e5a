#pragma once
// An engine with the audio system on the silent loopback device, rendering only when the
// test asks, plus the measurements the audio tests make on the rendered samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/time/Engine.h"

namespace vantor {

inline std::shared_ptr<AudioClip> SineClip(float hz, float seconds, float amplitude = 0.5f, int rate = 48000) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2.0f * 3.14159265f * hz * i / rate);
    return AudioClip::FromPcm("sine", s, 1, rate);
}

struct Channels {
    double left = 0.0, right = 0.0;
    double Both() const { return std::sqrt((left * left + right * right) / 2.0); }
};

// RMS of each channel of interleaved stereo.
inline Channels Rms(const std::vector<float>& stereo) {
    double l = 0.0, r = 0.0;
    size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        l += stereo[2 * i] * stereo[2 * i];
        r += stereo[2 * i + 1] * stereo[2 * i + 1];
    }
    if (n == 0) return {};
    return {std::sqrt(l / n), std::sqrt(r / n)};
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        AudioSystemConfig cfg;
        cfg.allowHardwareDevice = false;
        cfg.autoRenderLoopback = false;
        audio = engine->AddSystem<AudioSystem>(cfg);
        ASSERT_TRUE(audio->IsLoopback());
    }
    void TearDown() override { engine.reset(); }
    // One frame (applies source state), then the steady part of the next 0.1 s.
    Channels Measure() {
        engine->Frame(1.0f / 60.0f);
        audio->Render(2048);  // past the gain ramps
        return Rms(audio->Render(4800));
    }
    std::unique_ptr<Engine> engine;
    AudioSystem* audio = nullptr;
};

}  // namespace vantor
