/*
 * Places a spline's points along a helix in this node's local space, then moves them into world
 * space. The node's transform is read only when Apply runs, so a later move or field change needs
 * another Apply.
 */
#include "game/trackmesh/TrackSplineComputerSpiral.h"

#include <cmath>

#include "engine/scene/Transform.h"

namespace vantor {

Vec3 TrackSplineComputerSpiral::LocalPoint(int k) const {
    const float a = (startAngle + deltaAngle * static_cast<float>(k)) * Math::Deg2Rad;
    // With the default fields, k = 3 gives 60 degrees and a point near (5, 8.66, 30).
    return Vec3(0.0f, 0.0f, static_cast<float>(k) * heightFallOff) + Vec3(std::cos(a), std::sin(a), 0.0f) * radius;
}

Vec3 TrackSplineComputerSpiral::LocalNormal(int k) const {
    const float a = (startAngle + deltaAngle * static_cast<float>(k)) * Math::Deg2Rad;
    return -Vec3(std::cos(a), std::sin(a), 0.0f);
}

void TrackSplineComputerSpiral::Apply() {
    SplineComputer* sc = splineComputer.Get();
    if (!sc) return;
    const Transform& t = GetTransform();
    for (int k = 0; k < sc->PointCount(); ++k) {
        sc->SetPointPosition(k, t.TransformPoint(LocalPoint(k)));
        sc->SetPointNormal(k, t.TransformDirection(LocalNormal(k)));
    }
}

}  // namespace vantor
