#pragma once
// Keyframed curve used for the per-gear torque tables.
//
// The engine's own curve module was not on main when the car was written; this is the
// small part of it the drivetrain needs (keys with in/out tangents, automatic smooth
// tangents for added keys, Hermite evaluation, ends held flat). It can be swapped for the
// engine's curve without touching the controller: only AddKey, MoveKey and Evaluate are used.
#include <vector>

namespace vantor {

struct VelkKeyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class VelkCurve {
public:
    VelkCurve() = default;
    explicit VelkCurve(std::vector<VelkKeyframe> keys) : keys(std::move(keys)) {}

    // Inserts a key in time order with automatic smooth tangents (and re-smooths its
    // neighbours, which also are automatic). Returns its index, or -1 when a key already
    // sits at that time.
    int AddKey(float time, float value);
    // Replaces key index with k (flat or authored tangents as given in k).
    void MoveKey(int index, const VelkKeyframe& k);
    float Evaluate(float time) const;

    int Length() const { return static_cast<int>(keys.size()); }
    const std::vector<VelkKeyframe>& Keys() const { return keys; }

private:
    void SmoothTangents(int index);
    std::vector<VelkKeyframe> keys;
    std::vector<bool> autoTangent;
};

}  // namespace vantor
