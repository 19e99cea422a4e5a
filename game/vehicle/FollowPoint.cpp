/*
 * Joins recorded positions and rotations into a track line, then derives direction and distance
 * from each pair of neighbours.
 */
#include "game/vehicle/FollowPoint.h"

namespace vantor {

std::vector<FollowPoint> BuildFollowPoints(const std::vector<Vec3>& positions,
                                           const std::vector<Quat>& rotations) {
    std::vector<FollowPoint> points(positions.size());
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].position = positions[i];
        // The positions set the count: missing rotations become identity and surplus ones are
        // ignored.
        points[i].rotation = i < rotations.size() ? rotations[i] : Math::Identity();
    }
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Vec3 d = points[i + 1].position - points[i].position;
        points[i].distanceForward = Math::Magnitude(d);
        points[i].forward = Math::Normalize(d);
    }
    if (points.size() >= 2) {
        points.back().forward = points[points.size() - 2].forward;
    } else if (points.size() == 1) {
        points[0].forward = points[0].rotation * Vector3::forward;
    }
    if (!points.empty()) points.back().distanceForward = 0.0f;
    return points;
}

}  // namespace vantor
