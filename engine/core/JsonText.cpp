/*
 * Reads JSON more strictly than the library's own DOM parse: repeated keys, excess depth and
 * oversized text are refused with a path or a place in the text. ParseJsonText hands both document
 * types to ParseAny, which runs the library's event parser into a StrictBuilder. The builder keeps
 * a stack of open containers, and a callback that returns false stops the parse. On request,
 * ParseAny swaps an out-of-range number for an empty array and parses again from the start.
 */
#include "engine/core/JsonText.h"

#include <algorithm>
#include <set>

namespace vantor {

// Counts brackets without checking that they match. Those inside strings are skipped, so
// [{"a":"]"}] has depth 2.
int JsonNestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

std::string JsonTextPlace(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

// Builds the document from the parser's events, so that it sees every key as it comes (the
// ready-made DOM keeps the last of two equal keys without a word).
template <class J>
class StrictBuilder {
public:
    StrictBuilder(J& root, int maxDepth, std::string_view text) : root(root), maxDepth(maxDepth), text(text) {}

    bool null() { return Put(J(nullptr)); }
    bool boolean(bool v) { return Put(J(v)); }
    bool number_integer(typename J::number_integer_t v) { return Put(J(v)); }
    bool number_unsigned(typename J::number_unsigned_t v) { return Put(J(v)); }
    bool number_float(typename J::number_float_t v, const typename J::string_t&) { return Put(J(v)); }
    bool string(typename J::string_t& v) { return Put(J(std::move(v))); }
    bool binary(typename J::binary_t& v) { return Put(J::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(J::object(), false); }
    bool start_array(std::size_t) { return Open(J::array(), true); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(typename J::string_t& k) {
        Frame& f = stack.back();
        // Each open object has its own key set, so the same key in two different objects is fine.
        if (!f.keys.insert(k).second) {
            error.path = Join(f.path, k);
            error.problem = "given twice";
            failed = true;
            return false;
        }
        f.key = k;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
        failed = true;
        // The parser reports how many characters it has read, so the last one read is one before
        // that.
        errorOffset = position > 0 ? position - 1 : 0;
        errorToken = token;
        // The library's error id for a number too large to store.
        outOfRange = ex.id == 406;
        // A number is named where it starts; the parser stands on its last character.
        if (outOfRange && !token.empty() && errorOffset + 1 >= token.size()) errorOffset = errorOffset + 1 - token.size();
        error.path.clear();
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        if (auto colon = what.find(": "); colon != std::string::npos && what.find("parse error") < colon)
            what = what.substr(colon + 2);
        else if (auto close = what.find("] "); close != std::string::npos)
            what = what.substr(close + 2);
        // The place is worked out from the text itself, which is why the library's own position
        // was cut from the message.
        error.problem = JsonTextPlace(text, errorOffset) + ": " +
                        (outOfRange ? "number out of range (" + token + ")" : "not valid JSON (" + what + ")");
        return false;
    }

    bool failed = false;
    bool outOfRange = false;
    size_t errorOffset = 0;
    std::string errorToken;
    JsonTextError error;

private:
    // One open object or array. value points into its parent, and stays valid because the parent
    // gains no element until this frame is popped.
    struct Frame {
        J* value;
        bool isArray;
        std::string path;
        std::set<typename J::string_t> keys;
        typename J::string_t key;
    };

    static std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

    // Where the next value goes, and the path it will have.
    J* Slot(std::string& path) {
        // Nothing is open, so this is the top-level value.
        if (stack.empty()) {
            path.clear();
            return &root;
        }
        Frame& f = stack.back();
        if (f.isArray) {
            // The size before adding is the new element's index: the third entry of cars becomes
            // cars[2].
            path = f.path + "[" + std::to_string(f.value->size()) + "]";
            f.value->push_back(J());
            return &f.value->back();
        }
        path = Join(f.path, f.key);
        // Creates the member that key() announced just before.
        return &(*f.value)[f.key];
    }
    bool Put(J&& v) {
        std::string path;
        *Slot(path) = std::move(v);
        return true;
    }
    bool Open(J&& v, bool isArray) {
        std::string path;
        J* slot = Slot(path);
        *slot = std::move(v);
        // Tested before the push, so exactly maxDepth containers may be open: with a limit of 2,
        // the third opening bracket fails.
        if (static_cast<int>(stack.size()) >= maxDepth) {
            error.path = path;
            error.problem = "nested deeper than " + std::to_string(maxDepth) + " levels";
            failed = true;
            return false;
        }
        stack.push_back(Frame{slot, isArray, std::move(path), {}, {}});
        return true;
    }
    bool Close() {
        stack.pop_back();
        return true;
    }

    J& root;
    int maxDepth;
    std::string_view text;
    std::vector<Frame> stack;
};

template <class J>
bool ParseAny(std::string_view text, J& out, JsonTextError& error, const JsonTextOptions& options,
              std::vector<std::string>* replaced) {
    // Checked before any parsing, so an oversized text costs no more than this comparison.
    if (text.size() > options.maxBytes) {
        error = {"", "larger than " + std::to_string(options.maxBytes) + " bytes (" + std::to_string(text.size()) + ")"};
        return false;
    }
    // Each out-of-range number is swapped for [] and the text read again; a text made of
    // nothing else stops after a bounded number of tries.
    std::string edited;
    std::string_view current = text;
    // Each try swaps one number at most, so up to 63 swaps can still end in a successful parse.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // A fresh root each time discards the partial document; out is written on success alone.
        J root;
        StrictBuilder<J> builder(root, options.maxDepth, current);
        const bool ok = J::sax_parse(current.begin(), current.end(), &builder);
        if (ok && !builder.failed) {
            out = std::move(root);
            return true;
        }
        if (builder.outOfRange && options.outOfRangeNumbersAsEmpty && !builder.errorToken.empty()) {
            const size_t end = std::min(builder.errorOffset + builder.errorToken.size(), current.size());
            // Looks back from the end of the token for its start. In [1e999] the token starts at
            // offset 1, and the text becomes [[]].
            const size_t start = current.substr(0, end).rfind(builder.errorToken);
            if (start != std::string_view::npos) {
                if (replaced) replaced->push_back(JsonTextPlace(current, start));
                std::string next(current.substr(0, start));
                next += "[]";
                next += current.substr(start + builder.errorToken.size());
                // next is built apart from edited because current may be a view of edited, which
                // must stay intact until the copying is done.
                edited = std::move(next);
                current = edited;
                continue;
            }
        }
        // Keeps the builder's own message for a repeated key or excess depth, where the parser
        // reports no error itself.
        error = builder.error;
        if (error.problem.empty()) error.problem = "not valid JSON";
        return false;
    }
    error = {"", "too many numbers out of range"};
    return false;
}

}  // namespace

// Keeps object members sorted by key, as this document type does.
bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error, const JsonTextOptions& options,
                   std::vector<std::string>* replaced) {
    return ParseAny(text, out, error, options, replaced);
}

// Here members keep the order in which the text gives them; the checks are the same.
bool ParseJsonText(std::string_view text, nlohmann::ordered_json& out, JsonTextError& error,
                   const JsonTextOptions& options, std::vector<std::string>* replaced) {
    return ParseAny(text, out, error, options, replaced);
}

}  // namespace vantor
