#pragma once
#include <string_view>

namespace vantor {

// Deepest bracket nesting of a JSON text, counted without parsing it. JSON parsers recurse
// per level, so outside text (content files, the stored save, remote values) is measured
// with this before it is parsed.
int JsonNestingDepth(std::string_view text);

}  // namespace vantor
