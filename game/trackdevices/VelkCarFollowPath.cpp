/*
 * Converts a spline's world samples into a table of follow points and copies that table to a car
 * that enters the trigger. BuildPoints has to run before the first car arrives, because EnterCar
 * passes on whatever the table holds at that moment.
 */
#include "game/trackdevices/VelkCarFollowPath.h"

#include "engine/core/Log.h"
#include "game/trackdevices/CarVolumeUtil.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

void VelkCarFollowPath::BuildPoints() {
    points.clear();
    SplineComputer* sc = splineComputer.Get();
    if (!sc) return;
    const auto samples = sc->WorldSamples();
    if (samples.size() < 2) return;
    points.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        points[i].position = samples[i].position;
        points[i].rotation = samples[i].rotation;
        points[i].distanceForward = 0.0f;
        points[i].forward = Vec3(0.0f);
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3 d = points[i + 1].position - points[i].position;
        points[i].forward = Math::Normalize(d);
        points[i].distanceForward = Math::Magnitude(d);
    }
    // The last point has no successor, so it borrows the direction before it and keeps a distance
    // of 0. The early return for fewer than two samples makes this index valid.
    points.back().forward = points[points.size() - 2].forward;
}

void VelkCarFollowPath::OnTriggerEnter(Collider& other) {
    if (Velk_CarController* car = CarOfCollider(other)) EnterCar(*car);
}

void VelkCarFollowPath::EnterCar(Velk_CarController& car) {
    car.points = points;
    car.isFollowingPath = true;
    car.followPathSteeringSensitivity = steeringSensitivity;
    // Called after the new table is in place, so that the car's index is looked up on this stretch
    // and not on an earlier one.
    car.FindClosestPoint();
    SplineComputer* sc = splineComputer.Get();
    Log::Info("Follow path: " + (sc ? sc->Owner().name : std::string()));
}

}  // namespace vantor
