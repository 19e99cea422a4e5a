/*
 * Holds a curve as keys in time order and evaluates it with cubic Hermite segments. AddKey and
 * MoveKey refresh the automatic tangents around the key they touch through SmoothTangents, so
 * Evaluate only has to read them.
 */
#include "game/vehicle/VelkCurve.h"

#include <algorithm>

namespace vantor {

int VelkCurve::AddKey(float time, float value) {
    auto it = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const VelkKeyframe& k, float t) { return k.time < t; });
    if (it != keys.end() && it->time == time) return -1;
    int index = static_cast<int>(it - keys.begin());
    // Keys without a flag yet are padded with false, which keeps their tangents as given; this
    // must happen before the insert shifts the indices.
    autoTangent.resize(keys.size(), false);
    keys.insert(it, VelkKeyframe{time, value, 0.0f, 0.0f});
    autoTangent.insert(autoTangent.begin() + index, true);
    for (int i = index - 1; i <= index + 1; ++i)
        if (i >= 0 && i < Length() && autoTangent[i]) SmoothTangents(i);
    return index;
}

void VelkCurve::MoveKey(int index, const VelkKeyframe& k) {
    if (index < 0 || index >= Length()) return;
    autoTangent.resize(keys.size(), false);
    // The list is not sorted again, so the new time has to stay between those of the neighbours.
    keys[index] = k;
    autoTangent[index] = false;
    for (int i = index - 1; i <= index + 1; i += 2)
        if (i >= 0 && i < Length() && autoTangent[i]) SmoothTangents(i);
}

// Interior keys take the slope through both neighbours; an end key takes the slope towards
// its only neighbour, so a curve that ends falling keeps falling into its last key.
void VelkCurve::SmoothTangents(int i) {
    int n = Length();
    float slope = 0.0f;
    if (n >= 2) {
        // Clamping makes an end key one of its own pair: keys (0, 0) and (2, 4) both get slope 2.
        int a = std::max(0, i - 1), b = std::min(n - 1, i + 1);
        float dt = keys[b].time - keys[a].time;
        if (dt > 0.0f) slope = (keys[b].value - keys[a].value) / dt;
    }
    keys[i].inTangent = keys[i].outTangent = slope;
}

float VelkCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    // Holding the end values also guarantees that the search below finds a key that has another
    // before it.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const VelkKeyframe& k) { return x < k.time; });
    const VelkKeyframe& b = *it;
    const VelkKeyframe& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per unit of time, hence the factor dt. Halfway along, flat tangents give the
    // mean of both values.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace vantor
