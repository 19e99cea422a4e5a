/*
 * Checks an RGBA pixel buffer against its stated size, then has stb_image_write encode it to a PNG
 * file.
 */
#include "engine/render/Screenshot.h"

#include <stb_image_write.h>

namespace vantor {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4 || path.empty()) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace vantor
