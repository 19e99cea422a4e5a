#pragma once
// Keyframed float curves: tuning tables (torque, grip, camera ramps) and easing shapes
// authored in content files.
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantor {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per second) arriving at and leaving the key. An infinite slope makes the
    // segment hold the earlier key's value (a step).
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// Keys sorted by time, cubic Hermite between neighbours, held flat beyond both ends.
class Curve {
public:
    Curve() = default;
    // Keys keep the tangents they carry; they are sorted by time.
    Curve(std::initializer_list<Keyframe> keys);
    explicit Curve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static Curve Linear(float t0, float v0, float t1, float v1);
    // Starts and ends flat: an S from (t0, v0) to (t1, v1).
    static Curve EaseInOut(float t0, float v0, float t1, float v1);
    static Curve Constant(float value);

    // Adds a key with automatic smooth tangents; neighbours that were added the same way
    // have theirs recomputed so that a curve built key by key is smooth. Returns the key's
    // index, or -1 (nothing added) when a key already sits at that time.
    int AddKey(float time, float value);
    // Adds a key with the tangents it carries. Returns its index or -1 as above.
    int AddKey(const Keyframe& key);
    // Replaces key i (re-sorted by time); returns its new index, or -1 when i is out of range
    // or another key already sits at that time.
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);

    // Smooth rule: an inner key's slope runs through its two neighbours; an end key takes the
    // slope towards its only neighbour; a lone key is flat.
    void SmoothTangents(int index);
    void SetFlatTangents(int index);
    void SetAllFlat();

    float Evaluate(float time) const;

    int Length() const { return static_cast<int>(keys.size()); }
    bool Empty() const { return keys.empty(); }
    const Keyframe& operator[](int index) const { return keys[static_cast<size_t>(index)]; }
    const std::vector<Keyframe>& Keys() const { return keys; }
    // Time span covered by the keys (0 for fewer than two).
    float StartTime() const { return keys.empty() ? 0.0f : keys.front().time; }
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }

private:
    int Insert(const Keyframe& key, bool automatic);
    void RefreshAuto(int index);

    std::vector<Keyframe> keys;
    // Keys whose tangents follow their neighbours (added by time and value only).
    std::vector<bool> autoTangent;
};

// Reads a curve from content JSON. Accepted forms:
//   [[t, v], [t, v, inTangent, outTangent], {"time": t, "value": v, "inTangent": a,
//    "outTangent": b}, ...]   or   {"keys": [...]}
// Keys without tangents get automatic smooth ones. Times must be finite and strictly
// increasing, and there must be at least one key. On failure returns false and describes the
// problem in error (naming the key and field); out is left unchanged.
bool ReadCurve(const nlohmann::json& data, Curve& out, std::string& error);

}  // namespace vantor
