#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

// Marker on the start platform: characters line up behind it, cars stand on an arc in
// front of it facing the arc's centre.
class SpawnPosition : public Component {
public:
    float characterBackDistance = 24.0f;
    float characterSpacing = 2.0f;
    float carBackOffset = 0.0f;
    float carPlaceRadius = 10.0f;
    float carSpacingAngle = 10.0f;

    // Always four character slots; carCount car slots (none for a count below 1).
    void GetPoint(std::vector<Vec3>& characterPositions, std::vector<Quat>& characterRotations,
                  std::vector<Vec3>& carPositions, std::vector<Quat>& carRotations, int carCount) const;
};

}  // namespace vantor
