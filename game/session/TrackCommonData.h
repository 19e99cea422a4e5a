#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace vantor {

// Per-level reward and respawn settings on the level object.
class TrackCommonData : public Component {
public:
    int32_t rewardDiamond = 0;
    int32_t resetCount = 3;
    // Thumbnail of the level on the map (a sprite name in the UI atlas).
    std::string frameIcon;

    static constexpr std::array<int, 15> rewardCashPool = {200, 250, 350, 350, 400, 450, 500, 600,
                                                            650, 650, 700, 750, 800, 900, 1000};
    // Cash paid for winning track `level` (1-based); the last entry serves every later track.
    static int GetRewardCashForLevel(int level);
};

}  // namespace vantor
