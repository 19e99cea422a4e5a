#include "game/session/TrackCommonData.h"

#include <algorithm>

namespace vantor {

int TrackCommonData::GetRewardCashForLevel(int level) {
    // Widened so that extreme levels cannot overflow on the subtraction.
    const long long i = std::clamp(static_cast<long long>(level) - 1, 0LL, 14LL);
    return rewardCashPool[static_cast<size_t>(i)];
}

}  // namespace vantor
