#pragma once
// The pictures the front end renders from the game's own levels and cars (the map's track
// cards, the garage's car frames), kept as PNG files in the data directory so each is made
// once. A picture's file name carries a key made from everything it was rendered from (the
// source files, the record, the studio's version), so a changed source or renderer finds no
// file and a new picture is made; a file that does not decode to the expected size is
// removed and made again.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

struct CachedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

class PictureCache {
public:
    explicit PictureCache(std::filesystem::path directory) : dir(std::move(directory)) {}
    const std::filesystem::path& Directory() const { return dir; }

    // 16 hexadecimal digits from the parts (FNV-1a, each part's length mixed in).
    static std::string Key(std::initializer_list<std::string_view> parts);
    // The whole file as text; empty when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& path);

    // Where the picture of name made from key lives. Names are reduced to [a-z0-9_-].
    std::filesystem::path PathOf(std::string_view name, std::string_view key) const;
    // The stored picture, when there is one of that key and exactly that size. A file that
    // is there but damaged (or of another size) is removed.
    std::optional<CachedPicture> Find(std::string_view name, std::string_view key, int width, int height) const;
    // Writes the picture (through a temporary file, so a crash leaves no half picture) and
    // removes the pictures of the same name made from other keys. False when it could not.
    bool Store(std::string_view name, std::string_view key, const CachedPicture& picture) const;

private:
    std::filesystem::path dir;
};

}  // namespace vantor
