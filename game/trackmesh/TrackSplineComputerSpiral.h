#pragma once
#include "engine/scene/Component.h"
#include "engine/spline/SplineComputer.h"

namespace vantor {

// Lays a spline's points on a helix around this node's forward axis, each normal pointing
// at the axis, so the swept road wraps round the inside of a corkscrew.
class TrackSplineComputerSpiral : public Component {
public:
    Ref<SplineComputer> splineComputer;
    float radius = 10.0f;
    float heightFallOff = 10.0f;
    float startAngle = 0.0f;
    float deltaAngle = 20.0f;

    // Authoring edit: rewrites every existing point of the spline.
    void Apply();
    // Helix point k in this node's local space, and its (local) normal.
    Vec3 LocalPoint(int k) const;
    Vec3 LocalNormal(int k) const;
};

}  // namespace vantor
