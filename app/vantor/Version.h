#pragma once

namespace vantor {

// The game's version as input records name it: a record made by another version is refused,
// since a change of the car or the tracks plays the same keys differently.
inline constexpr const char* kVantorVersion = "0.1.0";

}  // namespace vantor
