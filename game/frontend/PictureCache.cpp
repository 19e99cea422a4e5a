/*
 * Keeps rendered pictures as PNG files named name.key.png and hands back their RGBA bytes. A
 * lookup and a store meet only through that file name, so both need the same name and key. Nothing
 * is indexed in memory: the directory is the only state, and a miss comes back as an empty
 * optional, a failed write as false.
 */
#include "game/frontend/PictureCache.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <stb_image.h>

#include "engine/render/Screenshot.h"

namespace vantor {
namespace {

// Works byte by byte, so "Track 1" becomes "track_1", and names that differ only in case share a
// file. Dots become '_' too, which Store relies on to tell the name from the key.
std::string SafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        out.push_back(ok ? c : '_');
    }
    return out.empty() ? std::string("picture") : out;
}

}  // namespace

std::string PictureCache::Key(std::initializer_list<std::string_view> parts) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](unsigned char b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    // Each length goes in ahead of its bytes, so {"ab", "c"} and {"a", "bc"} hash different input
    // although their joined text is the same.
    for (std::string_view p : parts) {
        const uint64_t n = p.size();
        for (int i = 0; i < 8; ++i) mix((unsigned char)(n >> (8 * i)));
        for (char c : p) mix((unsigned char)c);
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)h);
    return buf;
}

std::string PictureCache::ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path PictureCache::PathOf(std::string_view name, std::string_view key) const {
    return dir / (SafeName(name) + "." + SafeName(key) + ".png");
}

std::optional<CachedPicture> PictureCache::Find(std::string_view name, std::string_view key, int width, int height) const {
    const std::filesystem::path path = PathOf(name, key);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!px || w != width || h != height) {
        if (px) stbi_image_free(px);
        std::filesystem::remove(path, ec);
        return std::nullopt;
    }
    CachedPicture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    return p;
}

bool PictureCache::Store(std::string_view name, std::string_view key, const CachedPicture& picture) const {
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)
        return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = PathOf(name, key);
    std::filesystem::path tmp = path;
    // The temporary file sits beside the target, so the rename stays within one file system and
    // can replace a file of the same key.
    tmp += ".part";
    if (!WritePng(tmp.string(), picture.width, picture.height, picture.rgba)) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // Older pictures of the same thing are of no further use.
    const std::string prefix = SafeName(name) + ".";
    // For the name "track", the file "track.0a1b.png" has 14 characters and its next dot after the
    // prefix at 10, which is size minus 4, so it matches. Files of "track_2" fail the prefix test
    // and ".part" files the ending. A removal that fails does not change the result.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string f = entry.path().filename().string();
        if (entry.path() != path && f.size() > prefix.size() && f.compare(0, prefix.size(), prefix) == 0 &&
            f.find('.', prefix.size()) == f.size() - 4 && f.ends_with(".png"))
            std::filesystem::remove(entry.path(), ec);
    }
    return true;
}

}  // namespace vantor
