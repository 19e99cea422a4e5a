/*
 * Computes spawn poses from the marker's own transform: a row of four characters behind it and an
 * arc of cars, replacing whatever the four vectors held.
 */
#include "game/session/SpawnPosition.h"

#include "engine/scene/Transform.h"

namespace vantor {

void SpawnPosition::GetPoint(std::vector<Vec3>& characterPositions, std::vector<Quat>& characterRotations,
                             std::vector<Vec3>& carPositions, std::vector<Quat>& carRotations, int carCount) const {
    const Transform& t = GetTransform();
    const Vec3 p = t.Position();
    const Vec3 f = t.Forward();
    const Vec3 r = t.Right();
    const Quat q = t.Rotation();
    characterPositions.assign(4, Vec3(0.0f));
    characterRotations.assign(4, q);
    // Centres the row on the marker: with spacing 2 the slots lie 3, 1, -1 and -3 to its right, so
    // slot 0 is rightmost.
    for (int i = 0; i < 4; ++i)
        characterPositions[static_cast<size_t>(i)] =
            p - f * characterBackDistance - r * characterSpacing * (static_cast<float>(i) - 2.0f + 0.5f);

    const int n = carCount > 0 ? carCount : 0;
    carPositions.assign(static_cast<size_t>(n), Vec3(0.0f));
    carRotations.assign(static_cast<size_t>(n), q);
    // Arc centre; a car at angle 0 ends up carBackOffset behind the marker, whatever the radius.
    const Vec3 c = p + f * (carPlaceRadius - carBackOffset);
    for (int j = 0; j < n; ++j) {
        // Symmetric about the marker's heading: three cars at spacing 10 get -10, 0 and 10, two
        // get -5 and 5.
        const float angle = (static_cast<float>(j) - static_cast<float>(n) * 0.5f + 0.5f) * carSpacingAngle;
        const Quat rot = Math::AngleAxis(angle, Vector3::up) * q;
        carRotations[static_cast<size_t>(j)] = rot;
        carPositions[static_cast<size_t>(j)] = c - (rot * Vector3::forward) * carPlaceRadius;
    }
}

}  // namespace vantor
