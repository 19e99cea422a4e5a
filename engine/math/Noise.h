#pragma once
// Smooth gradient noise in 0..1 (about 0.5 on average), the same everywhere for the same
// input.

namespace vantor::Math {

float PerlinNoise(float x, float y);

}  // namespace vantor::Math
