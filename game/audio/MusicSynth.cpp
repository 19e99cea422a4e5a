// The three music tracks: drums, bass, pad and a lead melody played from short note
// patterns over a four-chord loop, arranged in four-bar sections. Note tails that run past
// the end wrap round to the start, so each track loops without a seam.
#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "game/audio/SoundBank.h"
#include "game/audio/SoundSynth.h"

namespace vantor {
namespace {
using namespace synth;
constexpr int rate = SoundBank::sampleRate;

// One track as data. BuildMusic reads the patterns by step number without a length check, so each
// string needs 16 characters, and it counts sections as bars / 4, so bars should be a multiple of
// four.
struct Style {
    int bpm;
    int bars;
    int root;  // MIDI note of the key's root, the octave of the pad
    std::array<int, 7> scale;
    std::array<int, 4> progression;  // scale degrees of the chord roots, one per bar
    // 16 steps per bar. Drums: 'x' hit. Bass: 'x' root, 'o' octave, 'f' fifth.
    // Melody: a digit is a scale step above the chord root, '-' holds, '.' rests.
    std::string_view kick, snare, hat, openHat, bass, melodyA, melodyB;
    // Delay of the odd steps as a share of a step: 0.12 at 120 bpm is 0.12 * 125 ms = 15 ms.
    float swing;
    uint32_t seed;
};

constexpr std::array<int, 7> minor = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> major = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> dorian = {0, 2, 3, 5, 7, 9, 10};

const Style styles[SoundBank::musicTrackCount] = {
    {128, 36, 52, minor, {0, 5, 2, 6}, "x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.",
     "..x...x...x...x.", "x.x.x.x.x.x.x.o.", "4-2-0-2-4---7-6-", "4-4-5-4-2---0---", 0.0f, 11},
    {120, 32, 55, major, {0, 4, 5, 3}, "x.....x.x...x...", "....x.......x..x", "xxxxxxxxxxxxxxxx",
     "......x.......x.", "x..x..x.x..x.o..", "0-2-4-5-4---2-0-", "7-5-4-2-4---.---", 0.12f, 22},
    {140, 36, 50, dorian, {0, 3, 6, 4}, "x..x..x...x.x...", "....x.......x...", "x.xxx.xxx.xxx.xx",
     "..x.......x.....", "x.xfx.xox.xfx.xo", "0.2.3-4-.4.3-2-0", "7---6-4-3-4-2---", 0.0f, 33},
};

// tanh by a rational fit: a gentle limiter on the sum of the parts.
float SoftClip(float x) {
    // The fit reaches exactly 1 at x = 3 (3 * 36 / 108), so the cut-off here joins it without a
    // step.
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Equal temperament from note 69 = 440 Hz; 12 notes lower halves it, so 57 gives 220 Hz.
float Hz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// Turns a scale degree into a MIDI note, carrying every seven degrees into an octave. In minor
// from 52, degree 9 is one octave plus step 2: 52 + 12 + 3 = 67.
int ScaleNote(const Style& s, int degree, int octaveBase) {
    // Rounds down for negative degrees, where plain division would round towards zero: -1 gives
    // octave -1 and step 6, so the scale index stays within 0 to 6.
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return octaveBase + 12 * octave + s.scale[d];
}

Buffer Kick() {
    Buffer b(Samples(0.32f, rate));
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        // The pitch drops from 155 Hz towards 45 Hz. Summing the phase sample by sample keeps the
        // wave continuous while the frequency moves.
        phase += (45.0f + 110.0f * std::exp(-t * 30.0f)) / rate;
        b[i] = std::exp(-t * 9.0f) * std::sin(twoPi * static_cast<float>(phase)) + 0.3f * std::exp(-t * 400.0f);
    }
    return b;
}

Buffer Snare(uint32_t seed) {
    Buffer b(Samples(0.22f, rate));
    Noise noise(seed);
    Svf f;
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        f.Run(noise.Next(), 1800.0f, rate);
        // The 185 Hz body carries both decays (18 + 20 per second), so it dies away before the
        // noise does.
        b[i] = std::exp(-t * 18.0f) * (0.7f * f.high + 0.5f * std::sin(twoPi * 185.0f * t) * std::exp(-t * 20.0f));
    }
    return b;
}

Buffer Hat(uint32_t seed, float length, float decay) {
    Buffer b(Samples(length, rate));
    Noise noise(seed);
    Svf f;
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        f.Run(noise.Next(), 7500.0f, rate);
        b[i] = std::exp(-t * decay) * f.high;
    }
    // The decay alone still leaves some level at the cut: exp(-70 * 0.06) is about 0.015 for the
    // closed hat, exp(-14 * 0.25) about 0.03 for the open one.
    Edges(b, rate, 0.0005f, 0.005f);
    return b;
}

// A saw with a square an octave below, through a low-pass that closes from 1800 Hz towards 300 Hz.
// The buffer is 30 ms longer than the note, for the release.
Buffer Bass(float hz, float seconds) {
    int n = Samples(seconds + 0.03f, rate);
    Buffer b(n);
    OnePole lp;
    int held = Samples(seconds, rate);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / rate;
        float env = std::min(1.0f, t * 300.0f) * (0.6f + 0.4f * std::exp(-t * 12.0f));
        // Linear release over the extra samples; it starts after held, so the divisor is above
        // zero whenever this runs.
        if (i > held) env *= 1.0f - static_cast<float>(i - held) / (n - held);
        float x = 0.7f * Saw(hz * t) + 0.3f * Square(hz * 0.5f * t);
        b[i] = env * lp.LowPass(x, 300.0f + 1500.0f * std::exp(-t * 10.0f), rate);
    }
    return b;
}

Buffer Lead(float hz, float seconds) {
    int n = Samples(seconds + 0.1f, rate);
    Buffer b(n);
    OnePole lp;
    int held = Samples(seconds, rate);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / rate;
        // Notes shorter than 0.15 s stay steady. The vibrato bends the frequency by 0.4 % and goes
        // through the summed phase, so its entry makes no jump in the wave.
        float vibrato = t > 0.15f ? 0.004f * std::sin(twoPi * 5.5f * t) : 0.0f;
        phase += hz * (1.0f + vibrato) / rate;
        float env = std::min(1.0f, t * 120.0f) * (0.75f + 0.25f * std::exp(-t * 6.0f));
        if (i > held) env *= 1.0f - static_cast<float>(i - held) / (n - held);
        float p = static_cast<float>(phase);
        float x = 0.45f * Square(p, 0.25f) + 0.35f * Saw(p * 1.003f) + 0.2f * std::sin(twoPi * p);
        b[i] = env * lp.LowPass(x, 3500.0f, rate);
    }
    return b;
}

// Sums three chord tones, with 0.3 s of release that overlaps whatever follows the chord.
Buffer Pad(const std::array<float, 3>& chord, float seconds) {
    int n = Samples(seconds + 0.3f, rate);
    Buffer b(n, 0.0f);
    int held = Samples(seconds, rate);
    for (float hz : chord) {
        // The filter remembers earlier samples, so every tone starts with a new one.
        OnePole lp;
        for (int i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / rate;
            float env = std::min(1.0f, t * 5.0f);
            if (i > held) env *= 1.0f - static_cast<float>(i - held) / (n - held);
            // The second saw is 0.6 % sharp and starts 0.3 of a cycle later, so the pair beats
            // slowly: at 220 Hz about 1.3 times a second.
            float x = Saw(hz * t) + Saw(hz * 1.006f * t + 0.3f);
            b[i] += env * lp.LowPass(x, 1100.0f, rate) * 0.33f;
        }
    }
    return b;
}

Buffer Pluck(float hz) {
    Buffer b(Samples(0.18f, rate));
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float t = static_cast<float>(i) / rate;
        // The short ramp, full after 2.5 ms, softens the attack.
        b[i] = std::exp(-t * 22.0f) * std::min(1.0f, t * 400.0f) * Tri(hz * t);
    }
    return b;
}

// What plays in each four-bar section.
struct Section {
    bool kick, snare, hats, bass, pad, arp;
    int melody;  // 0 none, 1 A, 2 B
    int melodyOctave;
};

Section SectionAt(int section, int sectionCount) {
    // Tested first, so the last section is the outro whatever its number. With 36 bars there are
    // nine sections and number 8 is the outro; with 32 bars it is number 7, which then does not
    // reach the default case below.
    if (section == sectionCount - 1) return {true, true, true, true, true, false, 0, 0};  // outro leads back in
    switch (section % 8) {
        case 0: return {true, false, true, true, false, false, 0, 0};
        case 1: return {true, true, true, true, true, false, 0, 0};
        case 2: return {true, true, true, true, true, false, 1, 0};
        case 3: return {true, true, true, true, true, false, 2, 0};
        case 4: return {false, false, true, false, true, true, 1, 1};
        case 5: return {true, true, true, true, true, true, 1, 0};
        case 6: return {true, true, true, true, true, false, 2, 1};
        default: return {true, true, true, true, true, true, 1, 1};
    }
}
}  // namespace

std::shared_ptr<AudioClip> SoundBank::BuildMusic(int index) {
    // Wraps in both directions: 3 gives track 0 and -1 gives track 2.
    const Style& s = styles[((index % musicTrackCount) + musicTrackCount) % musicTrackCount];
    // A step is a quarter of a beat, kept as a fraction of samples. Positions are rounded from the
    // full product, so rounding errors do not add up over the track.
    const double stepSamples = 60.0 / s.bpm / 4.0 * rate;
    const int steps = s.bars * 16;
    const long total = std::lround(steps * stepSamples);
    Buffer drums(total, 0.0f), bass(total, 0.0f), pad(total, 0.0f), lead(total, 0.0f);

    const Buffer kick = Kick();
    const Buffer snare = Snare(s.seed);
    const Buffer closedHat = Hat(s.seed + 1, 0.06f, 70.0f);
    const Buffer openHat = Hat(s.seed + 2, 0.25f, 14.0f);
    auto stepStart = [&](int step) {
        double swing = (step % 2) ? s.swing * stepSamples : 0.0;
        return std::lround(step * stepSamples + swing);
    };
    const float stepSeconds = static_cast<float>(stepSamples / rate);
    const int sections = s.bars / 4;
    // The chords and riffs repeat, so each distinct note is synthesised once.
    std::map<int, Buffer> pads, basses, plucks;
    std::map<std::pair<int, int>, Buffer> leads;
    // Returns the stored buffer and calls make on a miss alone. References into a std::map stay
    // valid as it grows. The key must hold whatever changes the sound within one track, which is
    // why leads are keyed by note and length.
    auto cached = [](auto& cache, const auto& key, auto make) -> const Buffer& {
        auto it = cache.find(key);
        if (it == cache.end()) it = cache.emplace(key, make()).first;
        return it->second;
    };

    for (int bar = 0; bar < s.bars; ++bar) {
        Section sec = SectionAt(bar / 4, sections);
        int chord = s.progression[bar % 4];
        int chordRoot = ScaleNote(s, chord, s.root);
        if (sec.pad) {
            // Root, third and fifth are every other scale degree. In the first track chord 5 takes
            // degrees 5, 7 and 9, which are notes 60, 64 and 67.
            const Buffer& voice = cached(pads, chord, [&] {
                std::array<float, 3> tones = {Hz(ScaleNote(s, chord, s.root)), Hz(ScaleNote(s, chord + 2, s.root)),
                                              Hz(ScaleNote(s, chord + 4, s.root))};
                return Pad(tones, stepSeconds * 16);
            });
            AddWrapped(pad, stepStart(bar * 16), voice, 0.5f);
        }
        // With melody 0 this picks B, but the check on sec.melody below keeps it from being
        // played.
        std::string_view melody = sec.melody == 1 ? s.melodyA : s.melodyB;
        for (int st = 0; st < 16; ++st) {
            int step = bar * 16 + st;
            long at = stepStart(step);
            if (sec.kick && s.kick[st] == 'x') AddWrapped(drums, at, kick, 0.9f);
            if (sec.snare && s.snare[st] == 'x') AddWrapped(drums, at, snare, 0.6f);
            if (sec.hats && s.hat[st] == 'x') AddWrapped(drums, at, closedHat, st % 4 == 0 ? 0.2f : 0.13f);
            if (sec.hats && s.openHat[st] == 'x') AddWrapped(drums, at, openHat, 0.15f);
            if (sec.bass && s.bass[st] != '.') {
                // The bass sits an octave under the pad's root. For a chord root of 52, 'x' plays
                // 40, 'f' 47 and 'o' 52.
                int note = chordRoot - 12 + (s.bass[st] == 'o' ? 12 : s.bass[st] == 'f' ? 7 : 0);
                AddWrapped(bass, at, cached(basses, note, [&] { return Bass(Hz(note), stepSeconds * 0.85f); }), 0.55f);
            }
            if (sec.melody && melody[st] >= '0' && melody[st] <= '9') {
                // Counts the holds after the digit, stopping at the bar's end: "4---" lasts four
                // steps.
                int length = 1;
                while (st + length < 16 && melody[st + length] == '-') ++length;
                // An octave above the pad's root, or two when the section asks for it.
                int note = ScaleNote(s, chord + (melody[st] - '0'), s.root + 12 + 12 * sec.melodyOctave);
                const Buffer& voice = cached(leads, std::make_pair(note, length),
                                             [&] { return Lead(Hz(note), stepSeconds * length * 0.92f); });
                AddWrapped(lead, at, voice, 0.3f);
                // The echo comes three steps later at 0.09 against 0.3, under a third of the
                // note's level.
                AddWrapped(lead, at + std::lround(3 * stepSamples), voice, 0.09f);  // echo
            }
            if (sec.arp && st % 2 == 0) {
                // Walks the chord's root, third and fifth on the even steps and restarts every
                // bar: 0, 1, 2, 0, 1, 2, 0, 1.
                int note = ScaleNote(s, chord + 2 * ((st / 2) % 3), s.root + 12);
                AddWrapped(lead, at, cached(plucks, note, [&] { return Pluck(Hz(note)); }), 0.12f);
            }
        }
    }
    Buffer mix(total);
    // The parts are limited first and scaled afterwards, so the final peak does not depend on how
    // hard the limiter worked.
    for (long i = 0; i < total; ++i) mix[i] = SoftClip(drums[i] + bass[i] + pad[i] * 0.6f + lead[i]);
    Normalize(mix, 0.85f);
    return AudioClip::FromPcm("music_" + std::to_string(index), mix, 1, rate);
}

}  // namespace vantor
