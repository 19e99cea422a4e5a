#pragma once
// Reading JSON that comes from outside (content files, the stored save, remote values).
// Every reader of such text goes through ParseJsonText, so each gets the same guards: a
// size and nesting limit, a key given twice refused like any other bad field, a number
// beyond what a double holds reported with its place, and syntax errors with line and
// column.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantor {

// Deepest bracket nesting of a JSON text, counted without parsing it.
int JsonNestingDepth(std::string_view text);

struct JsonTextOptions {
    size_t maxBytes = 1u << 20;
    int maxDepth = 32;
    // The save: a number too large for a double reads as a value of no type ([]), so the
    // field it stood in gets its default instead of the whole document being lost.
    bool outOfRangeNumbersAsEmpty = false;
};

struct JsonTextError {
    // Dotted path of the field ("pieces[2].name"), empty for the text as a whole.
    std::string path;
    // What is wrong, with the line and column for errors in the text itself.
    std::string problem;
};

// Parses text into out. False with the error when the text is too large, nested too deep,
// not JSON, holds a number out of range, or gives a key twice in one object.
// `replaced` (optional) lists "line L, column C" of each out-of-range number read as [].
bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error, const JsonTextOptions& options = {},
                   std::vector<std::string>* replaced = nullptr);
bool ParseJsonText(std::string_view text, nlohmann::ordered_json& out, JsonTextError& error,
                   const JsonTextOptions& options = {}, std::vector<std::string>* replaced = nullptr);

// "line L, column C" of a byte offset in text (both 1-based).
std::string JsonTextPlace(std::string_view text, size_t offset);

// The value as a 64-bit signed integer: false for non-integers and for unsigned values above
// INT64_MAX (which a plain get<long long>() would wrap to negatives).
template <class J>
bool JsonInteger(const J& v, long long& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(LLONG_MAX)) return false;
        out = static_cast<long long>(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    out = v.template get<std::int64_t>();
    return true;
}

}  // namespace vantor
