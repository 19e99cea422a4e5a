#pragma once
// The reading rules every part of a level file shares: typed fields with ranges, objects
// that refuse fields nobody read, and errors as "file: field: problem". Used by the level
// loader and by the readers of the level's sections.
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/math/Math.h"
#include "game/session/LevelLoader.h"

namespace vantor::levelread {

using nlohmann::json;

struct LevelError {
    std::string message;
};

struct Ctx {
    std::string file;
    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw LevelError{file + ": " + (path.empty() ? std::string("(top level)") : path) + ": " + problem};
    }
};

inline std::string TypeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a flag";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "text";
    if (v.is_array()) return "a list";
    return "an object";
}

inline std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
inline std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// A number with no range of its own is bounded by the world's extent: past it floats lose
// the precision the physics needs, and the meshes built from it grow without end.
inline constexpr float kWorldExtent = LevelLimits::worldExtent;

inline float ReadNumber(const json& v, const std::string& path, const Ctx& ctx, float lo = -kWorldExtent,
                        float hi = kWorldExtent) {
    if (!v.is_number()) ctx.Fail(path, "expected a number, got " + TypeName(v));
    double d = v.get<double>();
    if (!std::isfinite(d)) ctx.Fail(path, "not a finite number");
    if (d < lo || d > hi) {
        std::ostringstream s;
        s << "out of range (" << d << " not in " << lo << ".." << hi << ")";
        ctx.Fail(path, s.str());
    }
    return static_cast<float>(d);
}

inline int ReadInt(const json& v, const std::string& path, const Ctx& ctx, int lo, int hi) {
    if (!v.is_number_integer()) ctx.Fail(path, "expected a whole number, got " + TypeName(v));
    long long d = 0;
    // 2^64-1 would read as -1 through a plain get<long long>().
    if (!JsonInteger(v, d))
        ctx.Fail(path, "out of range (" + v.dump() + " not in " + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    if (d < lo || d > hi) ctx.Fail(path, "out of range (" + std::to_string(d) + " not in " + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return static_cast<int>(d);
}

// Every list of a level file is bounded, so no file can ask the builder for endless work.
inline void CheckListSize(const json& v, const std::string& path, const Ctx& ctx,
                          size_t maxCount = LevelLimits::maxListEntries) {
    if (v.is_array() && v.size() > maxCount)
        ctx.Fail(path, "too many entries (" + std::to_string(v.size()) + ", at most " + std::to_string(maxCount) + ")");
}

inline bool ReadBool(const json& v, const std::string& path, const Ctx& ctx) {
    if (!v.is_boolean()) ctx.Fail(path, "expected true or false, got " + TypeName(v));
    return v.get<bool>();
}

inline std::string ReadString(const json& v, const std::string& path, const Ctx& ctx) {
    if (!v.is_string()) ctx.Fail(path, "expected text, got " + TypeName(v));
    return v.get<std::string>();
}

template <int N>
inline glm::vec<N, float> ReadVec(const json& v, const std::string& path, const Ctx& ctx) {
    if (!v.is_array() || v.size() != N)
        ctx.Fail(path, "expected a list of " + std::to_string(N) + " numbers, got " + (v.is_array() ? "a list of " + std::to_string(v.size()) : TypeName(v)));
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) out[i] = ReadNumber(v[static_cast<size_t>(i)], Index(path, static_cast<size_t>(i)), ctx);
    return out;
}

inline Color ReadColor(const json& v, const std::string& path, const Ctx& ctx) {
    if (!v.is_string()) ctx.Fail(path, "expected a colour like \"#RRGGBB\", got " + TypeName(v));
    Color c;
    if (!Color::FromHex(v.get<std::string>().c_str(), c)) ctx.Fail(path, "not a colour: \"" + v.get<std::string>() + "\"");
    return c;
}

// Reads the fields of one object and, at the end, refuses any it did not read (a typo in
// a field name would otherwise silently fall back to a default).
class Obj {
public:
    Obj(const json& j, std::string path, const Ctx& ctx) : j(j), path(std::move(path)), ctx(ctx) {
        if (!j.is_object()) ctx.Fail(this->path, "expected an object, got " + TypeName(j));
    }
    bool Has(const char* key) const { return j.contains(key); }
    const json& Req(const char* key) {
        seen.insert(key);
        auto it = j.find(key);
        if (it == j.end()) ctx.Fail(Join(path, key), "missing");
        return *it;
    }
    const json* Opt(const char* key) {
        seen.insert(key);
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    std::string P(const char* key) const { return Join(path, key); }
    void Finish() const {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!seen.count(it.key())) ctx.Fail(Join(path, it.key()), "unknown field");
    }
    float NumberReq(const char* key, float lo = -kWorldExtent, float hi = kWorldExtent) {
        return ReadNumber(Req(key), P(key), ctx, lo, hi);
    }
    void Number(const char* key, float& out, float lo = -kWorldExtent, float hi = kWorldExtent) {
        if (const json* v = Opt(key)) out = ReadNumber(*v, P(key), ctx, lo, hi);
    }
    void Int(const char* key, int& out, int lo, int hi) {
        if (const json* v = Opt(key)) out = ReadInt(*v, P(key), ctx, lo, hi);
    }
    void Bool(const char* key, bool& out) {
        if (const json* v = Opt(key)) out = ReadBool(*v, P(key), ctx);
    }
    void Vec3Opt(const char* key, Vec3& out) {
        if (const json* v = Opt(key)) out = ReadVec<3>(*v, P(key), ctx);
    }
    Vec3 Vec3Req(const char* key) { return ReadVec<3>(Req(key), P(key), ctx); }
    void ColorOpt(const char* key, Color& out) {
        if (const json* v = Opt(key)) out = ReadColor(*v, P(key), ctx);
    }
    const json& j;
    std::string path;
    const Ctx& ctx;

private:
    std::set<std::string> seen;
};

}  // namespace vantor::levelread
