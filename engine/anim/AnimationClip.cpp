/*
 * Loads animation clips from JSON and samples their bone keys at a given time. The reader checks
 * each value as it goes, fills a local clip and hands it over only once everything has passed, so
 * a failed read leaves the caller's clip untouched. It refuses bone keys whose times do not rise,
 * and sampling depends on that: its binary search needs sorted keys. Events may come in any order
 * and are sorted at the end of the read.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace vantor {
namespace {

// Binary search over the half-open range lo to hi. Callers first handle empty lists and times at
// or beyond either end, so the key after the result exists. With keys at 0, 1, 2, 3 and t = 1.5,
// hi drops to 2, lo rises to 1, and 1 is returned.
template <class K>
size_t KeyBefore(const std::vector<K>& keys, float t) {
    // Keys are sorted; the last key at or before t.
    size_t lo = 0, hi = keys.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= t) lo = mid;
        else hi = mid;
    }
    return lo;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// No keys gives the identity rotation. Times outside the keys hold the first or last value;
// nothing is extrapolated or wrapped, so looping is up to the caller.
Quat AnimationClip::SampleRotation(const std::vector<RotationKey>& keys, float t) {
    if (keys.empty()) return Quat(1, 0, 0, 0);
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    size_t i = KeyBefore(keys, t);
    const RotationKey& a = keys[i];
    const RotationKey& b = keys[i + 1];
    // Fraction of the way from a to b: keys at 1.0 and 1.5 with t = 1.25 give 0.5. The floor keeps
    // the divisor from getting too close to zero when keys nearly coincide.
    float f = (t - a.time) / std::max(1e-6f, b.time - a.time);
    // Keys are dense: a normalised lerp on the shorter arc is as good as a slerp here.
    Quat q = b.value;
    // q and -q are the same rotation. A negative dot product means the blend would go the long way
    // round, so one end is negated first.
    if (glm::dot(a.value, q) < 0.0f) q = -q;
    return glm::normalize(a.value * (1.0f - f) + q * f);
}

// Same clamping as for rotations, with a plain linear blend. No keys gives a zero offset, which
// leaves the bone at its bind position.
Vec3 AnimationClip::SamplePosition(const std::vector<PositionKey>& keys, float t) {
    if (keys.empty()) return Vec3(0.0f);
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    size_t i = KeyBefore(keys, t);
    const PositionKey& a = keys[i];
    const PositionKey& b = keys[i + 1];
    float f = (t - a.time) / std::max(1e-6f, b.time - a.time);
    return a.value + (b.value - a.value) * f;
}

// Linear search that returns the first match, or null if the clip does not move this bone. The
// pointer refers into tracks and goes stale when that vector reallocates.
const BoneTrack* AnimationClip::Track(HumanBone b) const {
    for (const BoneTrack& t : tracks)
        if (t.bone == b) return &t;
    return nullptr;
}

void AnimationClip::SortEvents() {
    // A stable sort keeps events with equal times in the order they were listed.
    std::stable_sort(events.begin(), events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

// Stops at the first problem. Name and length are read first because later messages quote the name
// and later time checks need the length. The error text is written only on failure and is not
// cleared on success.
bool ReadAnimationClip(const nlohmann::json& data, AnimationClip& out, std::string& error) {
    using nlohmann::json;
    if (!data.is_object()) {
        error = "a clip must be an object";
        return false;
    }
    AnimationClip clip;
    if (!data.contains("name") || !data["name"].is_string() || data["name"].get<std::string>().empty()) {
        error = "name: missing or not a text";
        return false;
    }
    clip.name = data["name"].get<std::string>();
    const std::string where = "clip \"" + clip.name + "\": ";
    // The type is tested before the value is fetched, since get throws on a mismatched type.
    // Writing the test as not greater than zero also refuses NaN.
    if (!data.contains("length") || !data["length"].is_number() || !(data["length"].get<float>() > 0.0f) ||
        !Finite(data["length"].get<float>())) {
        error = where + "length: must be a positive number of seconds";
        return false;
    }
    clip.length = data["length"].get<float>();
    // Optional: without it the clip keeps its default and loops.
    if (data.contains("loop")) {
        if (!data["loop"].is_boolean()) {
            error = where + "loop: must be true or false";
            return false;
        }
        clip.loop = data["loop"].get<bool>();
    }
    // Shared by rotations and positions. Width counts the time as well, so 4 means a time and
    // three components. Each key is passed to put only after its own checks, so the callbacks can
    // store it directly.
    auto readKeys = [&](const json& arr, const std::string& field, int width, auto&& put) -> bool {
        if (!arr.is_array() || arr.empty()) {
            error = where + field + ": empty (a key list needs at least one key)";
            return false;
        }
        // Starts below zero so that a first key at time 0 counts as rising.
        float last = -1.0f;
        for (size_t i = 0; i < arr.size(); ++i) {
            const json& k = arr[i];
            if (!k.is_array() || int(k.size()) != width) {
                error = where + field + "[" + std::to_string(i) + "]: must be [time, " + (width == 4 ? "x, y, z]" : "value]");
                return false;
            }
            float v[4] = {};
            for (int c = 0; c < width; ++c) {
                if (!k[size_t(c)].is_number() || !Finite(k[size_t(c)].get<float>())) {
                    error = where + field + "[" + std::to_string(i) + "]: not a finite number";
                    return false;
                }
                v[c] = k[size_t(c)].get<float>();
            }
            // Equal times are refused too: 0, 0.5, 0.5 fails at index 2. The small tolerance lets
            // a last key overshoot the end through rounding, so 2.00005 passes in a clip of length
            // 2.
            if (v[0] <= last || v[0] < 0.0f || v[0] > clip.length + 1e-4f) {
                error = where + field + "[" + std::to_string(i) + "]: time must rise and lie within the clip";
                return false;
            }
            last = v[0];
            put(v);
        }
        return true;
    };
    if (data.contains("bones")) {
        if (!data["bones"].is_object()) {
            error = where + "bones: must be an object of bone names";
            return false;
        }
        for (auto& [boneName, track] : data["bones"].items()) {
            // An unknown bone fails the whole clip instead of being skipped, so a misspelt name is
            // noticed.
            auto bone = HumanBones::FromName(boneName);
            if (!bone) {
                error = where + "bones." + boneName + ": no bone of that name in the skeleton";
                return false;
            }
            if (!track.is_object() || (!track.contains("rotations") && !track.contains("positions"))) {
                error = where + "bones." + boneName + ": needs rotations or positions";
                return false;
            }
            BoneTrack bt;
            bt.bone = *bone;
            // Euler angles become quaternions here, once, so sampling only has to blend them. A
            // bone that gives just one of the two lists leaves the other empty, and sampling
            // handles that.
            if (track.contains("rotations") &&
                !readKeys(track["rotations"], "bones." + boneName + ".rotations", 4, [&](const float* v) {
                    bt.rotations.push_back({v[0], Math::Euler(v[1], v[2], v[3])});
                }))
                return false;
            if (track.contains("positions") &&
                !readKeys(track["positions"], "bones." + boneName + ".positions", 4,
                          [&](const float* v) { bt.positions.push_back({v[0], Vec3(v[1], v[2], v[3])}); }))
                return false;
            clip.tracks.push_back(std::move(bt));
        }
    }
    if (data.contains("curves")) {
        if (!data["curves"].is_object()) {
            error = where + "curves: must be an object of \"Component.field\" names";
            return false;
        }
        for (auto& [path, keys] : data["curves"].items()) {
            // Splits at the first dot, so any further dots stay in the field part: "A.b.c" gives
            // component "A" and field "b.c". A dot at either end would leave one part empty and is
            // refused.
            size_t dot = path.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) {
                error = where + "curves." + path + ": name must be \"Component.field\"";
                return false;
            }
            if (!keys.is_array() || keys.empty()) {
                error = where + "curves." + path + ": empty curve (it needs at least one key)";
                return false;
            }
            FloatCurveBinding b;
            b.component = path.substr(0, dot);
            b.field = path.substr(dot + 1);
            std::string e;
            // ReadCurve reports its problem without context, so the clip and curve names are put
            // in front of it.
            if (!ReadCurve(keys, b.curve, e)) {
                error = where + "curves." + path + ": " + e;
                return false;
            }
            clip.curves.push_back(std::move(b));
        }
    }
    if (data.contains("events")) {
        if (!data["events"].is_array()) {
            error = where + "events: must be a list";
            return false;
        }
        for (size_t i = 0; i < data["events"].size(); ++i) {
            const json& ev = data["events"][i];
            const std::string f = where + "events[" + std::to_string(i) + "]";
            if (!ev.is_object() || !ev.contains("function") || !ev["function"].is_string() ||
                ev["function"].get<std::string>().empty()) {
                error = f + ": needs a function name";
                return false;
            }
            AnimationEvent e;
            e.function = ev["function"].get<std::string>();
            // Both ends are allowed, so an event can sit exactly at the clip's length, but without
            // the tolerance that keys get. The function name is read first so that this message
            // can include it.
            if (!ev.contains("time") || !ev["time"].is_number() || !Finite(ev["time"].get<float>()) ||
                ev["time"].get<float>() < 0.0f || ev["time"].get<float>() > clip.length) {
                error = f + " (" + e.function + "): time must lie within the clip";
                return false;
            }
            e.time = ev["time"].get<float>();
            // The three parameters are optional and keep their defaults of 0, 0 and empty text.
            // The library treats 2.0 as a floating-point number, so it is refused here even though
            // it is whole.
            if (ev.contains("int")) {
                if (!ev["int"].is_number_integer()) {
                    error = f + " (" + e.function + "): int must be a whole number";
                    return false;
                }
                e.intParameter = ev["int"].get<int>();
            }
            if (ev.contains("float")) {
                if (!ev["float"].is_number()) {
                    error = f + " (" + e.function + "): float must be a number";
                    return false;
                }
                e.floatParameter = ev["float"].get<float>();
            }
            if (ev.contains("string")) {
                if (!ev["string"].is_string()) {
                    error = f + " (" + e.function + "): string must be a text";
                    return false;
                }
                e.stringParameter = ev["string"].get<std::string>();
            }
            clip.events.push_back(std::move(e));
        }
        clip.SortEvents();
    }
    out = std::move(clip);
    return true;
}

}  // namespace vantor
