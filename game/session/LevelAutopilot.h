#pragma once
// Drives a car along a level's driving line at the line's target speeds: pure pursuit on
// the line for steering, looking ahead for the slowest speed it must reach. While the car
// follows a track line by itself (loops, spirals, tubes) steering is left to the car.
#include <vector>

#include "engine/scene/Component.h"
#include "game/session/LevelData.h"

namespace vantor {

class Velk_CarController;

class LevelAutopilot : public Component {
public:
    Ref<Velk_CarController> car;
    std::vector<DrivingPoint> line;
    // Seconds of travel the pursuit point lies ahead (clamped to a distance range).
    float lookAheadTime = 0.55f;
    float minLookAhead = 7.0f, maxLookAhead = 28.0f;
    // Metres ahead over which a lower target speed starts braking.
    float brakeLookAhead = 45.0f;
    // Off: the autopilot only works out what to do (into `command`) and leaves the car to
    // another driver, e.g. one that presses keys to the same effect.
    bool drivesCar = true;
    struct Command {
        float gas = 0.0f, brake = 0.0f, steer = 0.0f;
        bool followingPath = false;
    };
    Command command;

    void OnFrame() override;

    // Index of the line segment nearest p, searching forward from the current one.
    int NearestSegment(const Vec3& p);
    // Point lookAhead metres along the line from p's projection on segment seg.
    Vec3 PointAhead(int seg, const Vec3& p, float lookAhead) const;
    // Target speed at p (km/h): the segment's speed, lowered by any slower point within
    // brakeLookAhead metres.
    float TargetSpeed(int seg, const Vec3& p) const;
    int CurrentSegment() const { return segment; }
    // Back to the start of the line (the car was put back on the start platform).
    void Reset() { segment = 0; }
    // Line progress 0..1 (by distance).
    float Progress() const;

private:
    void Apply(Velk_CarController& c, const Command& cmd);
    int segment = 0;
};

}  // namespace vantor
