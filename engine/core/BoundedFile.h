#pragma once
// Reading a whole file that comes from outside (content, levels) with a size bound, so a
// huge or endless file is refused before a byte of it is held. Each reader words its own
// errors; this only says which step failed.
#include <cstdint>
#include <string>

namespace vantor {

enum class BoundedFileRead {
    ok,
    unreadable,  // no such file, or its size cannot be asked
    tooLarge,    // more than maxBytes; nothing is read
    unopenable,  // the size could be asked but the file will not open
};

// Reads path into text when it holds at most maxBytes. size (optional) gets the file's size
// whenever it could be asked.
BoundedFileRead ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes, std::string& text,
                                std::uintmax_t* size = nullptr);

}  // namespace vantor
