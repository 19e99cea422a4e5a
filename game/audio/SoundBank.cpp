/*
 * Synthesises the game's sounds from formulas and keeps the finished clips by name. A recipe table
 * describes the effects, and BuildMusic supplies the music tracks. Every request for a clip ends
 * in Make, which builds a slot once whichever thread asks first, so a background worker can
 * prepare sounds while other threads ask for them. musicMutex guards the chosen track, the
 * worker's id and its priority setting. The worker makes the effects first, then waits for a track
 * to be chosen and builds that one.
 */
#include "game/audio/SoundBank.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "game/audio/SoundSynth.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace vantor {
namespace {

// Returns 0 where there is no such id, and SetThreadPriority takes 0 to mean no thread.
long ThisThreadsId() {
#if defined(__linux__)
    return static_cast<long>(syscall(SYS_gettid));
#else
    return 0;
#endif
}

// Each thread has a scheduling class and a nice value of its own here (Android included).
void SetThreadPriority(long thread, bool idleOnly) {
#if defined(__linux__)
    // To these system calls an id of 0 means the caller itself, so without this check the calling
    // thread would be slowed instead of the worker.
    if (thread <= 0) return;
    sched_param param{};
    // Both scheduling classes used here accept no static priority but 0.
    param.sched_priority = 0;
    // When the idle class is refused, the code falls through to the ordinary class with a raised
    // nice value.
    if (idleOnly && sched_setscheduler(static_cast<pid_t>(thread), SCHED_IDLE, &param) == 0) return;
    sched_setscheduler(static_cast<pid_t>(thread), SCHED_OTHER, &param);
    // On Linux this call changes the one thread whose id it is given, not the whole process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 10);
#else
    (void)thread;
    (void)idleOnly;
#endif
}

using namespace synth;
constexpr int rate = SoundBank::sampleRate;

// ---- loops: tonal parts use whole cycles per loop, noisy parts are crossfaded ----

// Phase (in cycles) of a partial with k whole cycles per loop of n samples.
inline double LoopPhase(double k, int i, int n) { return k * static_cast<double>(i) / n; }

// Filtered noise of n samples that loops: made longer and crossfaded.
Buffer NoiseLoop(int n, uint32_t seed, const std::function<float(float white, int i)>& shape) {
    // A quarter more than the loop is made, so shape also sees i from n up to n + n / 4 - 1.
    int overlap = n / 4;
    Buffer b(n + overlap);
    Noise noise(seed);
    // Samples are shaped in order, once each, so the callback may keep filter state between calls.
    for (int i = 0; i < static_cast<int>(b.size()); ++i) b[i] = shape(noise.Next(), i);
    return CrossfadeLoop(b, n);
}

// An engine: a pulse train of firing strokes (harmonics of the firing rate, stronger at
// the low ones) plus a rumble, over a loop of half a second.
Buffer EngineLoop(int firingCycles, float brightness, float roughness, uint32_t seed) {
    // Half a second, so a count of cycles per loop is half the frequency: 60 firing cycles are 120
    // Hz.
    const int n = rate / 2;
    Buffer b(n, 0.0f);
    for (int h = 1; h <= 24; ++h) {
        double k = static_cast<double>(firingCycles) * h;
        // k * 2 is the harmonic in Hz; stopping at 0.4 of the sample rate keeps below the half
        // where aliasing begins.
        if (k * 2.0 > rate * 0.4) break;
        // A larger brightness makes the upper harmonics fall faster: at 0.9 the second has 0.54 *
        // 0.7 = 0.38 of the first, at 1.6 about 0.23.
        float amp = std::pow(static_cast<float>(h), -brightness) * (h % 2 ? 1.0f : 0.7f);
        for (int i = 0; i < n; ++i) b[i] += amp * static_cast<float>(std::sin(twoPi * LoopPhase(k, i, n)));
    }
    // Uneven cylinders: a slow wobble at a whole number of cycles per loop.
    for (int i = 0; i < n; ++i)
        b[i] *= 1.0f + 0.25f * static_cast<float>(std::sin(twoPi * LoopPhase(firingCycles / 4, i, n)));
    Svf f;
    f.damping = 1.2f;
    Buffer rumble = NoiseLoop(n, seed, [&](float w, int) {
        f.Run(w, 300.0f + 600.0f * brightness, rate);
        return f.low;
    });
    // Added after the wobble, so the rumble itself stays even.
    for (int i = 0; i < n; ++i) b[i] += roughness * rumble[i];
    Normalize(b, 0.8f);
    return b;
}

// Mixes a narrow resonance around squealHz with dull noise below about 900 Hz; tone sets the
// balance, and grit adds random clicks.
Buffer SkidLoop(float squealHz, float tone, float grit, uint32_t seed) {
    const int n = rate;  // one second
    Svf band;
    band.damping = 0.08f;
    Svf body;
    body.damping = 1.0f;
    // A generator of its own, so the random draws for drift and crackle leave the main noise
    // sequence alone.
    Noise wobble(seed + 7);
    float drift = 0.0f;
    Buffer b = NoiseLoop(n, seed, [&](float w, int) {
        // A slow random walk with a pull back towards zero, so the squeal's pitch wanders without
        // running away.
        drift += 0.0005f * (wobble.Next() - drift * 0.1f);
        band.Run(w, squealHz * (1.0f + 0.05f * drift), rate);
        body.Run(w, 900.0f, rate);
        // Grit sets both the chance of a click and its size: 0.8 gives 1.6 % of samples, and 0
        // adds nothing.
        float crackle = (wobble.Uniform01() < grit * 0.02f) ? wobble.Next() : 0.0f;
        return tone * band.band * 4.0f + (1.0f - tone) * body.low + crackle * grit;
    });
    Normalize(b, 0.7f);
    return b;
}

Buffer WindLoop() {
    const int n = 2 * rate;
    Svf f;
    f.damping = 0.6f;
    Buffer b = NoiseLoop(n, 21, [&](float w, int i) {
        // Stays between 0 and 1, which moves the filter between 350 and 850 Hz. The 0.5 Hz sine is
        // zero at both ends of the two seconds, so gust is 0.5 on either side of the join.
        float gust = 0.5f + 0.5f * std::sin(twoPi * 0.5f * i / rate) * std::sin(twoPi * 0.25f * i / rate + 1.0f);
        f.Run(w, 350.0f + 500.0f * gust, rate);
        return f.band * (0.6f + 0.4f * gust);
    });
    Normalize(b, 0.6f);
    return b;
}

// Two squeal tones with whole cycles per second. The upper one is 3 Hz off twice the lower, so the
// two keep shifting against each other.
Buffer BrakeLoop() {
    const int n = rate;
    Buffer b(n);
    for (int i = 0; i < n; ++i)
        b[i] = 0.5f * static_cast<float>(std::sin(twoPi * LoopPhase(2400, i, n))) +
               0.2f * static_cast<float>(std::sin(twoPi * LoopPhase(4803, i, n)));
    Svf f;
    Buffer hiss = NoiseLoop(n, 31, [&](float w, int) {
        f.Run(w, 3000.0f, rate);
        return f.band;
    });
    // The squeal swells between 0.6 and 1 six times a second; the hiss stays outside that factor.
    for (int i = 0; i < n; ++i) b[i] = b[i] * (0.8f + 0.2f * std::sin(twoPi * LoopPhase(6, i, n))) + 0.4f * hiss[i];
    Normalize(b, 0.5f);
    return b;
}

// One white noise feeds both filters: the high-pass part becomes the hiss and the low-pass part
// the roar.
Buffer NitrousLoop(float hissHz, float roarHz, uint32_t seed) {
    const int n = rate;
    Svf hi, lo;
    hi.damping = 1.4f;
    lo.damping = 1.0f;
    Buffer b = NoiseLoop(n, seed, [&](float w, int) {
        hi.Run(w, hissHz, rate);
        lo.Run(w, roarHz, rate);
        return 0.6f * hi.high + 0.8f * lo.low;
    });
    Normalize(b, 0.7f);
    return b;
}

// The counts are per half second, so the main tone is 3000 Hz. The third, at 4512 cycles, sits
// slightly off the exact triple of 4500 and still closes the loop.
Buffer TurboWhine() {
    const int n = rate / 2;
    Buffer b(n);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<float>(0.6 * std::sin(twoPi * LoopPhase(1500, i, n)) +
                                  0.25 * std::sin(twoPi * LoopPhase(3000, i, n)) +
                                  0.1 * std::sin(twoPi * LoopPhase(4512, i, n)));
    Normalize(b, 0.5f);
    return b;
}

Buffer ReversingBeep() {
    const int n = rate;  // 0.5 s on, 0.5 s off
    Buffer b(n, 0.0f);
    int on = n / 2;
    for (int i = 0; i < on; ++i) {
        // Ramps of 200 samples at both ends of the beep prevent clicks where it meets the silence.
        float env = std::min({1.0f, i / 200.0f, (on - i) / 200.0f});
        b[i] = 0.5f * env * static_cast<float>(std::sin(twoPi * LoopPhase(1000, i, n)));
    }
    return b;
}

// ---- one-shots ----

// A one-shot of the given length, brought to a common peak so no effect clips and their
// loudness is set by the caller's volumes.
Buffer Decaying(float seconds, const std::function<float(float t, int i)>& f, float peak = 0.9f) {
    Buffer b(Samples(seconds, rate));
    // Called once per sample in rising order; the recipes below rely on it for their filters,
    // noise and summed phases.
    for (int i = 0; i < static_cast<int>(b.size()); ++i) b[i] = f(static_cast<float>(i) / rate, i);
    Edges(b, rate);
    Normalize(b, peak);
    return b;
}

// The starter gives way to the engine between 0.8 and 0.95 s, as caught goes from 0 to 1.
Buffer EngineStart() {
    Noise noise(41);
    OnePole lp;
    double phase = 0.0, crank = 0.0;
    return Decaying(1.6f, [&](float t, int) {
        // Starter motor: a buzzing whine pulsed by the cranking, then the engine catches.
        float caught = std::clamp((t - 0.8f) / 0.15f, 0.0f, 1.0f);
        float crankHz = 9.0f + 4.0f * t;
        crank += crankHz / rate;
        float pulse = 0.5f + 0.5f * std::sin(twoPi * static_cast<float>(crank));
        float starter = (1.0f - caught) * pulse * (0.5f * Saw(static_cast<float>(phase * 1.5)) + 0.2f * noise.Next());
        // The engine flares on catching: 40 + 40 + 60 = 140 Hz at 0.95 s, then it settles towards
        // 80 Hz.
        float engineHz = 40.0f + 40.0f * caught + 60.0f * std::exp(-(t - 0.95f) * 4.0f) * caught;
        // Starter and engine share this phase, so the whine's pitch follows engineHz at one and a
        // half times.
        phase += engineHz / rate;
        float engine = caught * (0.6f * Saw(static_cast<float>(phase)) + 0.3f * Square(static_cast<float>(phase * 0.5)));
        // Over the last 0.15 s the engine fades to nothing at the 1.6 s end.
        float s = starter + engine * (t > 1.45f ? (1.6f - t) / 0.15f : 1.0f);
        return lp.LowPass(s, 1800.0f, rate);
    });
}

// Two clicks over a low clunk. The second click follows after 50, 70 or 90 ms for variants 0 to 2,
// and a higher variant also sounds brighter.
Buffer GearShift(int variant) {
    Noise noise(51 + variant);
    Svf f;
    f.damping = 0.3f;
    float second = 0.05f + 0.02f * variant;
    return Decaying(0.18f, [&](float t, int) {
        float a = std::exp(-t * 300.0f) + 0.7f * (t > second ? std::exp(-(t - second) * 250.0f) : 0.0f);
        f.Run(noise.Next(), 2500.0f + 700.0f * variant, rate);
        float clunk = 0.5f * std::exp(-t * 40.0f) * std::sin(twoPi * (110.0f + 20 * variant) * t);
        return a * f.band * 2.0f + clunk;
    });
}

// Burst noise, ringing metal and a 60 Hz thump. The variant picks a row of partials, so it must be
// 0 to 3.
Buffer Crash(int variant) {
    Noise noise(61 + variant * 3);
    Svf body;
    body.damping = 1.0f;
    const float partials[4][4] = {
        {311, 587, 1130, 1720}, {263, 741, 1267, 2011}, {397, 655, 1490, 2380}, {229, 512, 980, 1610}};
    float length = 0.7f + 0.1f * variant;
    return Decaying(length, [&](float t, int) {
        float burst = std::exp(-t * (9.0f + variant));
        body.Run(noise.Next(), 1200.0f + 2500.0f * burst, rate);
        float metal = 0.0f;
        // The higher partials die sooner, at rates of 5, 8, 11 and 14, so the ring darkens as it
        // fades.
        for (int k = 0; k < 4; ++k) metal += std::sin(twoPi * partials[variant][k] * t) * std::exp(-t * (5.0f + 3 * k));
        float thump = std::exp(-t * 20.0f) * std::sin(twoPi * 60.0f * t);
        return 0.9f * burst * body.low + 0.25f * metal + 0.8f * thump;
    });
}

Buffer Scrape(int variant) {
    Noise noise(71 + variant);
    Svf f;
    f.damping = 0.25f;
    return Decaying(0.9f, [&](float t, int) {
        // A shake of 23 Hz for variant 0 and 34 Hz for variant 1, swinging the level between 0.2
        // and 1.
        float judder = 0.6f + 0.4f * std::sin(twoPi * (23.0f + 11 * variant) * t);
        f.Run(noise.Next(), 1800.0f + 900.0f * variant + 400.0f * std::sin(twoPi * 3.0f * t), rate);
        float env = std::min(1.0f, t * 30.0f) * std::exp(-t * 1.5f);
        return env * judder * f.band * 2.0f;
    });
}

Buffer DoorOpen() {
    Noise noise(81);
    double phase = 0.0;
    return Decaying(0.6f, [&](float t, int) {
        // Two bursts make the latch: one at the start and a softer one centred on 40 ms.
        float latch = std::exp(-t * 400.0f) * noise.Next() + 0.5f * std::exp(-std::fabs(t - 0.04f) * 600.0f) * noise.Next();
        float creakHz = 180.0f + 60.0f * std::sin(twoPi * 2.5f * t) + 20.0f * noise.Next();
        // The creak's pitch jitters with every sample, so its phase is summed; it also runs on
        // during the silent first 0.1 s.
        phase += creakHz / rate;
        float creak = (t > 0.1f ? std::exp(-(t - 0.1f) * 4.0f) : 0.0f) * 0.2f * Saw(static_cast<float>(phase));
        return latch + creak;
    });
}

Buffer DoorClose() {
    Noise noise(91);
    OnePole lp;
    return Decaying(0.4f, [&](float t, int) {
        // The thud's pitch term starts at 110 Hz and sinks towards 70 Hz.
        float thud = std::exp(-t * 18.0f) * std::sin(twoPi * (70.0f + 40.0f * std::exp(-t * 30.0f)) * t);
        float latch = 0.6f * std::exp(-std::fabs(t - 0.015f) * 500.0f) * noise.Next();
        return thud + lp.LowPass(latch, 4000.0f, rate);
    });
}

Buffer Splash() {
    Noise noise(101);
    Svf f;
    f.damping = 0.9f;
    return Decaying(1.3f, [&](float t, int) {
        float env = std::min(1.0f, t * 40.0f) * std::exp(-t * 3.0f);
        f.Run(noise.Next(), 600.0f + 3000.0f * std::exp(-t * 4.0f), rate);
        float bubbles = 0.0f;
        for (int k = 0; k < 3; ++k) {
            float start = 0.2f + 0.17f * k;
            if (t > start) {
                float u = t - start;
                // Each bubble chirps upwards from 500, 800 or 1100 Hz. As u multiplies the bracket
                // again, the heard pitch climbs by 4000 Hz per second, twice the written factor.
                bubbles += std::exp(-u * 25.0f) * std::sin(twoPi * (500.0f + 300.0f * k + 2000.0f * u) * u);
            }
        }
        return env * f.low * 1.4f + 0.3f * bubbles;
    });
}

// Strong hits are lower, longer and louder than light ones: 65 Hz over 0.5 s at peak 0.95, against
// 120 Hz over 0.22 s at 0.6 for variant 0.
Buffer RagdollImpact(bool strong, int variant) {
    Noise noise(111 + variant + (strong ? 10 : 0));
    OnePole lp;
    float pitch = (strong ? 65.0f : 120.0f) + 15.0f * variant;
    float decay = strong ? 9.0f : 22.0f;
    return Decaying(
        strong ? 0.5f : 0.22f,
        [&](float t, int) {
            float body = std::exp(-t * decay) * std::sin(twoPi * pitch * (1.0f + 0.5f * std::exp(-t * 40.0f)) * t);
            float slap = (strong ? 0.7f : 0.4f) * std::exp(-t * 90.0f) * lp.LowPass(noise.Next(), 2500.0f, rate);
            return body + slap;
        },
        strong ? 0.95f : 0.6f);
}

Buffer ButtonClick() {
    Noise noise(121);
    return Decaying(
        0.06f,
        [&](float t, int) {
            // A short 1800 Hz ping with a noise tick on top that decays ten times faster.
            return 0.6f * std::exp(-t * 90.0f) * std::sin(twoPi * 1800.0f * t) +
                   0.4f * std::exp(-t * 900.0f) * noise.Next();
        },
        0.6f);
}

Buffer PopupWhoosh() {
    Noise noise(131);
    Svf f;
    f.damping = 0.5f;
    const float length = 0.4f;
    return Decaying(length, [&](float t, int) {
        float u = t / length;
        // A squared sine over the whole length is zero at both ends and highest at 0.2 s, where
        // the filter sweep also peaks at 3900 Hz.
        float env = std::sin(pi * u) * std::sin(pi * u);
        f.Run(noise.Next(), 400.0f + 3500.0f * std::sin(pi * u), rate);
        return env * f.band * 1.5f;
    });
}

Buffer Blowoff(int variant) {
    Noise noise(141 + variant);
    Svf f;
    f.damping = 0.7f;
    return Decaying(0.45f + 0.1f * variant, [&](float t, int) {
        // A higher variant fades more slowly (6 against 7 per second) and has a longer buffer to
        // do so.
        float env = std::min(1.0f, t * 200.0f) * std::exp(-t * (7.0f - variant));
        f.Run(noise.Next(), 5000.0f * std::exp(-t * 3.0f) + 800.0f, rate);
        return env * (f.high * 0.6f + f.band);
    });
}

Buffer NitrousStart() {
    Noise noise(151);
    Svf f;
    f.damping = 0.8f;
    return Decaying(0.7f, [&](float t, int) {
        float env = std::min(1.0f, t * 25.0f) * std::exp(-t * 2.5f);
        // The filter opens from 700 to 5700 Hz in the first quarter second and then holds.
        f.Run(noise.Next(), 700.0f + 5000.0f * std::min(1.0f, t * 4.0f), rate);
        float thump = std::exp(-t * 14.0f) * std::sin(twoPi * 55.0f * t);
        return env * f.band * 1.5f + 0.6f * thump;
    });
}

// A small tuned voice for the stings: a soft square with a quick decay.
void Tone(Buffer& b, float start, float length, float hz, float gain) {
    int s0 = Samples(start, rate), n = Samples(length, rate);
    // Adds to what is already in the buffer and drops whatever would run past its end.
    for (int i = 0; i < n && s0 + i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        // The last factor brings the final 400 samples down to zero, as the decay alone would
        // leave a step.
        float env = std::min(1.0f, t * 200.0f) * std::exp(-t * 3.0f) * std::min(1.0f, (n - i) / 400.0f);
        float ph = hz * t;
        b[s0 + i] += gain * env * (0.6f * Square(ph, 0.3f) + 0.4f * std::sin(twoPi * ph));
    }
}
float Midi(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

// Four rising notes 0.12 s apart, then the same four together at 0.5 s. That chord ends at 1.9 s,
// inside the 2 s buffer.
Buffer WinJingle() {
    Buffer b(Samples(2.0f, rate), 0.0f);
    const int notes[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) Tone(b, 0.12f * k, 0.3f, Midi(notes[k]), 0.3f);
    for (int n : {72, 76, 79, 84}) Tone(b, 0.5f, 1.4f, Midi(n), 0.18f);
    OnePole lp;
    for (float& s : b) s = lp.LowPass(s, 6000.0f, rate);
    Edges(b, rate);
    Normalize(b, 0.8f);
    return b;
}

// Four falling notes over a boom and low noise, which carry on after the last note ends at 0.54 +
// 0.5 = 1.04 s.
Buffer WastedSting() {
    Buffer b(Samples(2.2f, rate), 0.0f);
    const int notes[] = {67, 63, 60, 55};
    for (int k = 0; k < 4; ++k) Tone(b, 0.18f * k, 0.5f, Midi(notes[k]), 0.3f);
    Noise noise(161);
    OnePole lp;
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        b[i] += 0.8f * std::exp(-t * 2.5f) * std::sin(twoPi * (45.0f + 30.0f * std::exp(-t * 6.0f)) * t);
        b[i] += 0.2f * std::exp(-t * 4.0f) * lp.LowPass(noise.Next(), 500.0f, rate);
    }
    Edges(b, rate);
    Normalize(b, 0.85f);
    return b;
}

// How to make one effect. Nothing is synthesised until make is called, so listing the recipes
// costs little.
struct Recipe {
    const char* name;
    std::function<Buffer()> make;
    bool loop;
};

const std::vector<Recipe>& Recipes() {
    // Slots keep pointers into this vector, so it must stay unchanged once built.
    static const std::vector<Recipe> recipes = {
        {"engine_on", [] { return EngineLoop(60, 0.9f, 0.25f, 1); }, true},
        {"engine_off", [] { return EngineLoop(50, 1.6f, 0.45f, 2); }, true},
        {"engine_idle", [] { return EngineLoop(24, 1.2f, 0.3f, 3); }, true},
        {"engine_start", EngineStart, false},
        {"gear_shift_0", [] { return GearShift(0); }, false},
        {"gear_shift_1", [] { return GearShift(1); }, false},
        {"gear_shift_2", [] { return GearShift(2); }, false},
        {"skid_asphalt", [] { return SkidLoop(1100.0f, 0.85f, 0.0f, 4); }, true},
        {"skid_grass", [] { return SkidLoop(500.0f, 0.1f, 0.2f, 5); }, true},
        {"skid_sand", [] { return SkidLoop(700.0f, 0.15f, 0.8f, 6); }, true},
        {"wind", WindLoop, true},
        {"brake", BrakeLoop, true},
        {"nos_loop", [] { return NitrousLoop(6000.0f, 180.0f, 7); }, true},
        {"nos_loop_2", [] { return NitrousLoop(4000.0f, 260.0f, 8); }, true},
        {"nos_start", NitrousStart, false},
        {"turbo_whine", TurboWhine, true},
        {"blow_off_0", [] { return Blowoff(0); }, false},
        {"blow_off_1", [] { return Blowoff(1); }, false},
        {"reversing_beep", ReversingBeep, true},
        {"crash_0", [] { return Crash(0); }, false},
        {"crash_1", [] { return Crash(1); }, false},
        {"crash_2", [] { return Crash(2); }, false},
        {"crash_3", [] { return Crash(3); }, false},
        {"scrape_0", [] { return Scrape(0); }, false},
        {"scrape_1", [] { return Scrape(1); }, false},
        {"door_open", DoorOpen, false},
        {"door_close", DoorClose, false},
        {"splash", Splash, false},
        // The ragdoll picks 0-1 for light impacts and 2-3 for strong ones.
        {"ragdoll_impact_0", [] { return RagdollImpact(false, 0); }, false},
        {"ragdoll_impact_1", [] { return RagdollImpact(false, 1); }, false},
        {"ragdoll_impact_2", [] { return RagdollImpact(true, 0); }, false},
        {"ragdoll_impact_3", [] { return RagdollImpact(true, 1); }, false},
        {"button_click", ButtonClick, false},
        {"popup_whoosh", PopupWhoosh, false},
        {"win_jingle", WinJingle, false},
        {"wasted_sting", WastedSting, false},
    };
    return recipes;
}

std::string MusicName(int index) { return "music_" + std::to_string(index); }
}  // namespace

// One named sound and its state. The once_flag can be neither copied nor moved, so slots live
// behind unique_ptr.
struct SoundBank::Slot {
    std::string name;
    int music = -1;                      // track index, or -1 for an effect
    // Null for a music track, which is why Make tests music first.
    const Recipe* recipe = nullptr;
    std::once_flag once;
    std::shared_ptr<AudioClip> clip;     // set inside once
    // Lets TryMusicTrack look without entering call_once, which could block.
    std::atomic<bool> ready{false};
};

SoundBank::SoundBank() {
    for (const auto& r : Recipes()) {
        auto s = std::make_unique<Slot>();
        s->name = r.name;
        s->recipe = &r;
        slots.emplace(r.name, std::move(s));
    }
    for (int i = 0; i < musicTrackCount; ++i) {
        auto s = std::make_unique<Slot>();
        s->name = MusicName(i);
        s->music = i;
        slots.emplace(s->name, std::move(s));
    }
}

SoundBank::~SoundBank() {
    {
        // Set under the mutex, so the worker cannot check its wait condition and then miss the
        // notification that follows.
        std::lock_guard<std::mutex> lock(musicMutex);
        stopping = true;
    }
    musicChosen.notify_all();
    // The worker looks at stopping between sounds, so this may wait for the one being made.
    if (worker.joinable()) worker.join();
}

SoundBank& SoundBank::Instance() {
    static SoundBank bank;
    return bank;
}

SoundBank::Slot* SoundBank::Find(std::string_view name) {
    auto it = slots.find(name);
    return it == slots.end() ? nullptr : it->second.get();
}

std::shared_ptr<AudioClip> SoundBank::Make(Slot& slot) {
    // Threads that ask at the same moment wait here for the one that builds, then share its clip.
    // If building throws, the flag stays unset and the next request tries again.
    std::call_once(slot.once, [&] {
        slot.clip = slot.music >= 0 ? BuildMusic(slot.music) : AudioClip::FromPcm(slot.name, slot.recipe->make(), 1, rate);
        // Stored after the clip, with release order, so a reader that sees true also sees the
        // finished clip.
        slot.ready.store(true, std::memory_order_release);
    });
    return slot.clip;
}

// Makes the effects on the calling thread and leaves the music out.
void SoundBank::BuildEffects() {
    for (auto& [_, s] : slots)
        if (s->music < 0) Make(*s);
}

void SoundBank::StartBackgroundSynthesis(int musicIndex) {
    StartBackgroundSynthesis();
    {
        std::lock_guard<std::mutex> lock(musicMutex);
        // The first choice stands: a later call with another index changes nothing here.
        if (musicTrack < 0) musicTrack = ((musicIndex % musicTrackCount) + musicTrackCount) % musicTrackCount;
    }
    musicChosen.notify_all();
}

void SoundBank::StartBackgroundSynthesis() {
    // A finished thread stays joinable until it is joined, so the worker is started once in the
    // bank's life.
    if (worker.joinable()) return;
    worker = std::thread([this] {
        // Below the frames in the processor's favour: sounds asked for early are made on
        // the spot, the rest can wait for a free moment while a level loads.
        {
            // Publishes the id and applies the priority in one locked step, so a SetYieldFully
            // call made before the thread ran still takes effect.
            std::lock_guard<std::mutex> lock(musicMutex);
            workerId = ThisThreadsId();
            ApplyPriority();
        }
        auto work = [this] {
            // Asked for while a scene is built (every screen's buttons, every car's doors):
            // made first, or the main thread makes them itself in the middle of the level.
            for (const char* name : {"button_click", "popup_whoosh", "door_open", "door_close"}) {
                if (stopping) return;
                if (Slot* slot = Find(name)) Make(*slot);
            }
            for (const auto& r : Recipes()) {
                if (stopping) return;
                // The four sounds made above are in this table too; Make returns at once for them.
                Make(*Find(r.name));
            }
            int track = -1;
            {
                std::unique_lock<std::mutex> lock(musicMutex);
                // Sleeps until a track is chosen or the bank is closing; a choice made earlier
                // passes straight through.
                musicChosen.wait(lock, [&] { return stopping || musicTrack >= 0; });
                track = musicTrack;
            }
            // The lock is released by now, so SetYieldFully can still change the priority during
            // the long synthesis.
            if (!stopping) Make(*Find(MusicName(track)));
        };
        work();
        // The id may name another thread once this one is gone.
        std::lock_guard<std::mutex> lock(musicMutex);
        workerId = 0;
    });
}

// Callers hold musicMutex, which protects both values read here.
void SoundBank::ApplyPriority() { SetThreadPriority(workerId, yieldFully); }

// May be called before the worker exists: the id is then not yet set, and the stored flag is
// applied when the thread starts.
void SoundBank::SetYieldFully(bool on) {
    std::lock_guard<std::mutex> lock(musicMutex);
    if (yieldFully == on) return;
    yieldFully = on;
    ApplyPriority();
}

bool SoundBank::IsLoop(std::string_view name) {
    // Decided by the prefix alone, whether or not such a track exists.
    if (name.substr(0, 6) == "music_") return true;
    for (const auto& r : Recipes())
        if (name == r.name) return r.loop;
    return false;
}

// An unknown name gives null. A sound that is not ready is made on the calling thread, or waited
// for if another thread is making it.
std::shared_ptr<AudioClip> SoundBank::Get(std::string_view name) {
    Slot* s = Find(name);
    return s ? Make(*s) : nullptr;
}

std::vector<std::shared_ptr<AudioClip>> SoundBank::Variants(std::string_view family) {
    std::vector<std::shared_ptr<AudioClip>> out;
    // Counts up to the first missing number: "crash" finds crash_0 to crash_3 and stops at
    // crash_4. A family without a _0 gives an empty list.
    for (int i = 0;; ++i) {
        std::string name = std::string(family) + "_" + std::to_string(i);
        auto clip = Get(name);
        if (!clip) break;
        out.push_back(std::move(clip));
    }
    return out;
}

// Blocks until the track is built, unlike TryMusicTrack.
std::shared_ptr<AudioClip> SoundBank::MusicTrack(int index) {
    int i = ((index % musicTrackCount) + musicTrackCount) % musicTrackCount;
    return Make(*Find(MusicName(i)));
}

std::shared_ptr<AudioClip> SoundBank::TryMusicTrack(int index) {
    int i = ((index % musicTrackCount) + musicTrackCount) % musicTrackCount;
    Slot* s = Find(MusicName(i));
    // Does not start any synthesis: null means not ready yet, so the caller can ask again later.
    return s->ready.load(std::memory_order_acquire) ? s->clip : nullptr;
}

std::vector<std::string> SoundBank::Names() const {
    std::vector<std::string> out;
    for (const auto& r : Recipes()) out.push_back(r.name);
    for (int i = 0; i < musicTrackCount; ++i) out.push_back(MusicName(i));
    return out;
}

}  // namespace vantor
