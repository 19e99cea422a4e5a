/*
 * Keeps one process-wide table of layer names and turns names into indices and bit masks.
 */
#include "engine/scene/Layers.h"

#include <array>

namespace vantor {
namespace {
std::array<std::string, Layers::Count>& Names() {
    static std::array<std::string, Layers::Count> names = [] {
        std::array<std::string, Layers::Count> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
}  // namespace

void Layers::SetName(int layer, std::string_view name) {
    if (layer >= 0 && layer < Count) Names()[layer] = std::string(name);
}
const std::string& Layers::Name(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= Count) return empty;
    return Names()[layer];
}
int Layers::FromName(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < Count; ++i)
        if (Names()[i] == name) return i;
    return -1;
}
// With layer 3 named Water, the names Default and Water give 1 | 8 = 9.
uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names)
        if (int l = FromName(n); l >= 0) m |= 1u << l;
    return m;
}

}  // namespace vantor
