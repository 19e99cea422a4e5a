/*
 * Asks for the file's size before opening it, then copies the whole stream into text.
 */
#include "engine/core/BoundedFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantor {

BoundedFileRead ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes, std::string& text, std::uintmax_t* size) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (ec) return BoundedFileRead::unreadable;
    // Set before the limit is tested, so a caller can report the size of a refused file.
    if (size) *size = bytes;
    if (bytes > maxBytes) return BoundedFileRead::tooLarge;
    // Binary mode keeps line ends as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) return BoundedFileRead::unopenable;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return BoundedFileRead::ok;
}

}  // namespace vantor
