#pragma once
// One sample of a recorded track line that the car can follow by itself.
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

struct FollowPoint {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    float distanceForward = 0.0f;  // to the next point; 0 on the last
    Vec3 forward{0.0f, 0.0f, 1.0f}; // unit direction to the next point
};

// Fills distanceForward and forward from the positions: the last point copies the
// second-to-last point's forward (or keeps its rotation's forward when it is alone).
std::vector<FollowPoint> BuildFollowPoints(const std::vector<Vec3>& positions,
                                           const std::vector<Quat>& rotations);

}  // namespace vantor
