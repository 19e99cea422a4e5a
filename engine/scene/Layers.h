#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vantor {

// The 32 named object layers. Layer 0 is "Default"; the game names the others at start-up.
class Layers {
public:
    static constexpr int Count = 32;
    static void SetName(int layer, std::string_view name);
    static const std::string& Name(int layer);
    // Layer index of a name, or -1.
    static int FromName(std::string_view name);
    // Bit mask of the named layers; unknown names add nothing.
    static uint32_t Mask(std::initializer_list<std::string_view> names);
    static constexpr uint32_t All = 0xFFFFFFFFu;
};

}  // namespace vantor
