/*
 * Stores named values as variants in a map and reads them back by type. Writes go through Set, so
 * a name holds the last value given, whatever type it had before. The getters look the name up
 * once and then test the held type; Color and Vec4 are converted into each other, while the other
 * types must match exactly.
 */
#include "engine/render/Material.h"

namespace vantor {

void PropertySet::Set(std::string_view name, MaterialValue v) {
    // The map's std::less<> lets find take the string_view directly, so a std::string is built
    // only when a new name is inserted.
    auto it = values.find(name);
    if (it != values.end())
        it->second = std::move(v);
    else
        values.emplace(std::string(name), std::move(v));
}

void PropertySet::Remove(std::string_view name) {
    auto it = values.find(name);
    if (it != values.end()) values.erase(it);
}

float PropertySet::GetFloat(std::string_view name, float fallback) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

Color PropertySet::GetColor(std::string_view name, const Color& fallback) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    if (auto* c = std::get_if<Color>(&it->second)) return *c;
    if (auto* v = std::get_if<Vec4>(&it->second)) return Color::FromVec4(*v);
    return fallback;
}

Vec4 PropertySet::GetVector(std::string_view name, const Vec4& fallback) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    if (auto* v = std::get_if<Vec4>(&it->second)) return *v;
    if (auto* c = std::get_if<Color>(&it->second)) return c->ToVec4();
    return fallback;
}

TexturePtr PropertySet::GetTexture(std::string_view name) const {
    auto it = values.find(name);
    if (it == values.end()) return nullptr;
    if (auto* t = std::get_if<TexturePtr>(&it->second)) return *t;
    return nullptr;
}

// The returned pointer aims into the map entry, so removing the name or setting it to another type
// invalidates it.
const TargetTexture* PropertySet::GetTargetTexture(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? nullptr : std::get_if<TargetTexture>(&it->second);
}

void PropertySet::Overlay(const PropertySet& other) {
    for (auto& [k, v] : other.values) Set(k, v);
}

uint64_t Material::NextId() {
    static uint64_t next = 1;
    return next++;
}

}  // namespace vantor
