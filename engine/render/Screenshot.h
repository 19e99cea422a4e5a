#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

// Writes RGBA pixels (top row first) as a PNG. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace vantor
