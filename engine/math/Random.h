#pragma once
#include <cstdint>
#include <random>

namespace vantor {

// The one shared random generator of the game; tests seed it for repeatable runs.
class Random {
public:
    static void Seed(uint32_t seed);
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive for an empty range.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1).
    static float Value();
    static std::mt19937& Engine();
};

}  // namespace vantor
