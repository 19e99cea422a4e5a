/*
 * Turns reads from a JSON object into typed values that meet the caller's limits, or into an
 * exception. The checks end in Fail, which builds its message with Where, so a nested reader needs
 * only the path of its own object. An absent optional field gives the fallback just as passed,
 * without a range check, while a field that is present must be valid even when it is optional.
 */
#pragma once
// Checked reads of the fields of one JSON object for the content readers (cars, the
// catalogue). The first problem stops the read by throwing a FieldProblem that names the
// field by its full path; the reader that catches it puts the file name in front.
#include <initializer_list>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/math/Math.h"

namespace vantor {

struct FieldProblem {
    std::string text;
};

class CheckedJsonFields {
public:
    CheckedJsonFields(const nlohmann::json& j, std::string path) : j(j), path(std::move(path)) {}

    // With path "finish" and key "radius" this gives "finish.radius"; at the top level the path is
    // empty and the key stands alone.
    std::string Where(const std::string& key) const { return path.empty() ? key : path + "." + key; }
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
        throw FieldProblem{Where(key) + ": " + problem};
    }
    bool Has(const std::string& key) const { return j.contains(key); }

    // Catches misspelt optional fields, which would otherwise quietly read as their fallback.
    void OnlyKeys(std::initializer_list<const char*> allowed) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Fail(it.key(), "unknown field");
        }
    }
    const nlohmann::json& Object(const std::string& key) const {
        if (!j.contains(key)) Fail(key, "missing");
        const nlohmann::json& v = j.at(key);
        if (!v.is_object()) Fail(key, "must be an object");
        return v;
    }
    std::string String(const std::string& key, bool required = true, const std::string& fallback = "") const {
        if (!j.contains(key)) {
            if (required) Fail(key, "missing");
            return fallback;
        }
        const nlohmann::json& v = j.at(key);
        // An empty string is refused for optional fields too; to get the fallback, the key has to
        // be left out.
        if (!v.is_string() || v.get<std::string>().empty()) Fail(key, "must be a non-empty string");
        return v.get<std::string>();
    }
    float Number(const std::string& key, float lo, float hi, bool required, float fallback) const {
        if (!j.contains(key)) {
            if (required) Fail(key, "missing");
            return fallback;
        }
        const nlohmann::json& v = j.at(key);
        if (!v.is_number()) Fail(key, "must be a number");
        double d = v.get<double>();
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // as well. Both ends are allowed.
        if (!(d >= lo && d <= hi)) {
            std::ostringstream s;
            s << "must lie in " << lo << " .. " << hi << " (is " << d << ")";
            Fail(key, s.str());
        }
        return static_cast<float>(d);
    }
    // Has no required flag: an absent key gives the fallback. A value written as 3.0 is stored as
    // a floating-point number and is refused.
    int Int(const std::string& key, int lo, int hi, int fallback) const {
        if (!j.contains(key)) return fallback;
        const nlohmann::json& v = j.at(key);
        if (!v.is_number_integer()) Fail(key, "must be a whole number");
        long long d = 0;
        // The range is tested on the wide value, so the cast to int below cannot overflow.
        if (!JsonInteger(v, d) || d < lo || d > hi) Fail(key, "must lie in " + std::to_string(lo) + " .. " + std::to_string(hi));
        return static_cast<int>(d);
    }
    Vec3 Vector(const std::string& key, float limit, bool required, Vec3 fallback) const {
        if (!j.contains(key)) {
            if (required) Fail(key, "missing");
            return fallback;
        }
        const nlohmann::json& v = j.at(key);
        if (!v.is_array() || v.size() != 3) Fail(key, "must be an array of three numbers");
        Vec3 out;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) Fail(key, "must be an array of three numbers");
            double d = v[i].get<double>();
            if (!(d >= -limit && d <= limit)) Fail(key, "values must lie in -" + std::to_string(limit) + " .. " + std::to_string(limit));
            out[i] = static_cast<float>(d);
        }
        return out;
    }
    Color Colour(const std::string& key, Color fallback) const {
        if (!j.contains(key)) return fallback;
        const nlohmann::json& v = j.at(key);
        Color c;
        if (!v.is_string() || !Color::FromHex(v.get<std::string>().c_str(), c)) Fail(key, "must be a colour \"#RRGGBB\"");
        return c;
    }

protected:
    // A reference, not a copy: the JSON object has to outlive this reader.
    const nlohmann::json& j;
    std::string path;
};

}  // namespace vantor
