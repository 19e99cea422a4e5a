#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/spline/SplineComputer.h"
#include "game/vehicle/FollowPoint.h"

namespace vantor {

class Velk_CarController;

// Trigger at the start of a stretch the car follows by itself (loops, spirals, tubes):
// hands the stretch's line to the car that enters and switches path following on.
class VelkCarFollowPath : public Component {
public:
    Ref<SplineComputer> splineComputer;
    float steeringSensitivity = 1.0f;
    std::vector<FollowPoint> points;

    // Built from the spline's world samples on the first frame.
    void OnStart() override { BuildPoints(); }
    // One point per sample; a spline with fewer than two samples leaves the table empty
    // (the car then keeps following from index 0 of nothing and stops at once).
    void BuildPoints();
    void OnTriggerEnter(Collider& other) override;
    // The hand-over itself (the trigger calls it for a car's collider).
    void EnterCar(Velk_CarController& car);
};

}  // namespace vantor
