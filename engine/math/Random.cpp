/*
 * Draws every value from one shared engine, so a call to Seed fixes the sequence for all later
 * draws.
 */
#include "engine/math/Random.h"

namespace vantor {

std::mt19937& Random::Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}
void Random::Seed(uint32_t seed) { Engine().seed(seed); }
int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns before drawing, so it doesn't advance the sequence.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the -1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Engine());
}
float Random::Range(float a, float b) {
    if (b <= a) return a;
    std::uniform_real_distribution<float> d(a, b);
    return d(Engine());
}
float Random::Value() {
    // generate_canonical can return 1.0 in rare rounding cases; fold it back.
    float v = std::generate_canonical<float, 24>(Engine());
    return v >= 1.0f ? 0.0f : v;
}

}  // namespace vantor
