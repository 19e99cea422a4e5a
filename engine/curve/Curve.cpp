/*
 * Keeps keyframes sorted by time and evaluates the curve between them. The key list and the list
 * of automatic flags run in parallel and must change together; a set flag means the key's slopes
 * come from its neighbours and are refreshed when a neighbour is added or removed. AddKey and
 * MoveKey go through Insert, which keeps the order and refuses a second key at the same time.
 * ReadCurve builds its curve through the same AddKey calls.
 */
#include "engine/curve/Curve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace vantor {

namespace {
// More keys than any tuning table needs; a bound keeps a bad file from eating memory.
constexpr size_t kMaxKeys = 4096;

bool KeyLess(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }
}  // namespace

Curve::Curve(std::initializer_list<Keyframe> list) : Curve(std::vector<Keyframe>(list)) {}

// Unlike Insert, this keeps keys with equal times, in the order given; Evaluate then jumps from
// one value to the other at that time. No key is flagged automatic, so later insertions leave
// these slopes alone.
Curve::Curve(std::vector<Keyframe> list) : keys(std::move(list)) {
    std::stable_sort(keys.begin(), keys.end(), KeyLess);
    autoTangent.assign(keys.size(), false);
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return Constant(v1);
    float slope = (v1 - v0) / (t1 - t0);
    return Curve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return Constant(v1);
    return Curve({Keyframe{t0, v0, 0.0f, 0.0f}, Keyframe{t1, v1, 0.0f, 0.0f}});
}

Curve Curve::Constant(float value) { return Curve({Keyframe{0.0f, value, 0.0f, 0.0f}}); }

int Curve::AddKey(float time, float value) { return Insert(Keyframe{time, value, 0.0f, 0.0f}, true); }

int Curve::AddKey(const Keyframe& key) { return Insert(key, false); }

int Curve::Insert(const Keyframe& key, bool automatic) {
    // NaN compares false with every time and would break the sorted order that the searches rely
    // on.
    if (!std::isfinite(key.time)) return -1;
    auto it = std::lower_bound(keys.begin(), keys.end(), key, KeyLess);
    if (it != keys.end() && it->time == key.time) return -1;
    int index = static_cast<int>(it - keys.begin());
    keys.insert(it, key);
    autoTangent.insert(autoTangent.begin() + index, automatic);
    // Both neighbours now have a different key beside them, so they are refreshed along with the
    // new one; RefreshAuto skips indices outside the list.
    RefreshAuto(index - 1);
    RefreshAuto(index);
    RefreshAuto(index + 1);
    return index;
}

int Curve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= Length()) return -1;
    // The clash check comes before the removal, so a clash returns with the key still in place.
    for (int i = 0; i < Length(); ++i)
        if (i != index && keys[i].time == key.time) return -1;
    bool automatic = autoTangent[index];
    RemoveKey(index);
    // An automatic key stays automatic, and the tangents passed in for it are ignored.
    return automatic ? Insert(Keyframe{key.time, key.value, 0.0f, 0.0f}, true) : Insert(key, false);
}

void Curve::RemoveKey(int index) {
    if (index < 0 || index >= Length()) return;
    keys.erase(keys.begin() + index);
    autoTangent.erase(autoTangent.begin() + index);
    // After the erase, index names the key that followed, so these two calls cover both sides of
    // the gap.
    RefreshAuto(index - 1);
    RefreshAuto(index);
}

void Curve::RefreshAuto(int index) {
    if (index >= 0 && index < Length() && autoTangent[index]) SmoothTangents(index);
}

// At either end the clamped index makes the key its own neighbour, which gives the one-sided
// slope. With keys (0, 0), (1, 2) and (3, 3) the slopes are 2, 1 and 0.5. Calling this directly
// does not set the automatic flag.
void Curve::SmoothTangents(int index) {
    if (index < 0 || index >= Length()) return;
    int n = Length();
    float slope = 0.0f;
    if (n >= 2) {
        const Keyframe& a = keys[std::max(index - 1, 0)];
        const Keyframe& b = keys[std::min(index + 1, n - 1)];
        float dt = b.time - a.time;
        slope = dt != 0.0f ? (b.value - a.value) / dt : 0.0f;
    }
    keys[index].inTangent = slope;
    keys[index].outTangent = slope;
}

void Curve::SetFlatTangents(int index) {
    if (index < 0 || index >= Length()) return;
    keys[index].inTangent = 0.0f;
    keys[index].outTangent = 0.0f;
    // With the flag still set, the next change beside this key would overwrite the flat slopes.
    autoTangent[index] = false;
}

void Curve::SetAllFlat() {
    for (int i = 0; i < Length(); ++i) SetFlatTangents(i);
}

float Curve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (std::isnan(time)) return keys.front().value;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The time now lies strictly between the first and last key, so the search cannot return begin
    // or end and the key before the result exists.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    // This must precede the blend, where an infinite slope times a zero weight would give NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    // s runs from 0 to 1 within the segment, and slopes are multiplied by dt because they are per
    // unit of time. From (0, 0) to (2, 10) with flat slopes, time 0.5 gives s = 0.25, h01 =
    // 0.15625 and the value 1.5625.
    float s = (time - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// ---- content reader ----

namespace {
bool ReadNumber(const nlohmann::json& j, const std::string& where, float& out, std::string& error) {
    if (!j.is_number()) {
        error = where + ": must be a number";
        return false;
    }
    double d = j.get<double>();
    // The bound sits below the largest float, so the narrowing cast cannot overflow. It also keeps
    // infinite step tangents out of curves read from content.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) {
        error = where + ": must be a finite number";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}
}  // namespace

bool ReadCurve(const nlohmann::json& data, Curve& out, std::string& error) {
    const nlohmann::json* list = &data;
    std::string prefix = "keys";
    if (data.is_object()) {
        auto it = data.find("keys");
        if (it == data.end()) {
            error = "curve: missing field \"keys\"";
            return false;
        }
        list = &*it;
    }
    if (!list->is_array()) {
        error = "curve: keys must be an array";
        return false;
    }
    if (list->empty()) {
        error = "curve: needs at least one key";
        return false;
    }
    if (list->size() > kMaxKeys) {
        error = "curve: too many keys (" + std::to_string(list->size()) + ", at most " +
                std::to_string(kMaxKeys) + ")";
        return false;
    }
    Curve curve;
    float lastTime = 0.0f;
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& k = (*list)[i];
        std::string where = prefix + "[" + std::to_string(i) + "]";
        Keyframe key;
        bool hasTangents = false;
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 4) {
                error = where + ": must be [time, value] or [time, value, inTangent, outTangent]";
                return false;
            }
            if (!ReadNumber(k[0], where + ".time", key.time, error)) return false;
            if (!ReadNumber(k[1], where + ".value", key.value, error)) return false;
            if (k.size() == 4) {
                if (!ReadNumber(k[2], where + ".inTangent", key.inTangent, error)) return false;
                if (!ReadNumber(k[3], where + ".outTangent", key.outTangent, error)) return false;
                hasTangents = true;
            }
        } else if (k.is_object()) {
            for (auto field = k.begin(); field != k.end(); ++field) {
                const std::string& name = field.key();
                if (name != "time" && name != "value" && name != "inTangent" && name != "outTangent") {
                    error = where + ": unknown field \"" + name + "\"";
                    return false;
                }
            }
            if (!k.contains("time")) {
                error = where + ": missing field \"time\"";
                return false;
            }
            if (!k.contains("value")) {
                error = where + ": missing field \"value\"";
                return false;
            }
            if (k.contains("inTangent") != k.contains("outTangent")) {
                error = where + ": give both \"inTangent\" and \"outTangent\" or neither";
                return false;
            }
            if (!ReadNumber(k["time"], where + ".time", key.time, error)) return false;
            if (!ReadNumber(k["value"], where + ".value", key.value, error)) return false;
            if (k.contains("inTangent")) {
                if (!ReadNumber(k["inTangent"], where + ".inTangent", key.inTangent, error)) return false;
                if (!ReadNumber(k["outTangent"], where + ".outTangent", key.outTangent, error)) return false;
                hasTangents = true;
            }
        } else {
            error = where + ": must be an array or an object";
            return false;
        }
        // Times are compared after narrowing to float, so 16777217 after 16777216 is refused as
        // equal. Past this check AddKey cannot return -1, which is why its result is not looked
        // at.
        if (i > 0 && key.time <= lastTime) {
            error = where + ".time: times must increase (" + std::to_string(key.time) + " after " +
                    std::to_string(lastTime) + ")";
            return false;
        }
        lastTime = key.time;
        if (hasTangents) curve.AddKey(key);
        else curve.AddKey(key.time, key.value);
    }
    out = std::move(curve);
    return true;
}

}  // namespace vantor
