/*
 * Maps piece kinds to and from their file names and reads typed settings out of a piece's
 * controller map. Every accessor goes through one lookup helper, so a missing key and a value of
 * another type are treated alike: the caller's fallback is returned, or an empty list for colours.
 */
#include "game/session/LevelData.h"

namespace vantor {
namespace {
struct KindName {
    PieceKind kind;
    const char* name;
};
// Both lookups scan this one table, so a new kind needs a row here to be recognised in either
// direction.
constexpr KindName kKinds[] = {{PieceKind::Road, "road"},       {PieceKind::WalledRoad, "walled_road"},
                               {PieceKind::Tube, "tube"},       {PieceKind::Loop, "loop"},
                               {PieceKind::Spiral, "spiral"},   {PieceKind::Metal, "metal"},
                               {PieceKind::Rainbow, "rainbow"}, {PieceKind::Gutter, "gutter"},
                               {PieceKind::DotTrack, "dot_track"}};

// Returns a pointer into the map, or null; get_if yields null when the variant holds another
// alternative. A width stored as a word therefore makes Number return its fallback.
template <class T>
const T* Get(const std::map<std::string, ControlValue>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

bool PieceKindFromName(const std::string& name, PieceKind& out) {
    for (const auto& k : kKinds)
        if (name == k.name) {
            out = k.kind;
            return true;
        }
    // On failure out keeps whatever the caller had in it.
    return false;
}

const char* PieceKindName(PieceKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "road";
}

float PieceData::Number(const std::string& key, float fallback) const {
    const float* v = Get<float>(controller, key);
    return v ? *v : fallback;
}
Color PieceData::ColorValue(const std::string& key, const Color& fallback) const {
    const Color* v = Get<Color>(controller, key);
    return v ? *v : fallback;
}
Vec2 PieceData::Vector2(const std::string& key, const Vec2& fallback) const {
    const Vec2* v = Get<Vec2>(controller, key);
    return v ? *v : fallback;
}
bool PieceData::Flag(const std::string& key, bool fallback) const {
    const bool* v = Get<bool>(controller, key);
    return v ? *v : fallback;
}
std::string PieceData::Word(const std::string& key, const std::string& fallback) const {
    const std::string* v = Get<std::string>(controller, key);
    return v ? *v : fallback;
}
std::vector<Color> PieceData::Colors(const std::string& key) const {
    const std::vector<Color>* v = Get<std::vector<Color>>(controller, key);
    return v ? *v : std::vector<Color>{};
}

}  // namespace vantor
