#pragma once
// The stunt devices and moving dressing of a level file's "devices" section: booster pads,
// roll and yaw rotators, spinning launchers with their landing areas, and decoration that
// keeps turning (wind turbines on pillars, spinning signs, propeller fans).
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace vantor {

// A named shape or keys (time 0..1, value) of a progress curve.
struct CurveData {
    std::string shape = "ease_in_out";  // linear, ease_in_out, ease_in, ease_out; empty: keys
    std::vector<Vec2> keys;
};

struct BoosterData {
    Vec3 position{0.0f};  // centre of the pad on the road surface
    float yaw = 0.0f, pitch = 0.0f;
    Vec2 size{8.0f, 8.0f};  // width, length
    float velocityMul = 1.075f;
    int forceCount = 5;
    Color color{1.0f, 0.55f, 0.1f};
};

struct RotatorData {
    bool roll = true;  // roll about the car's forward axis, or yaw about its up axis
    Vec3 position{0.0f};  // centre of the trigger's floor
    float yaw = 0.0f;
    Vec3 size{10.0f, 5.0f, 3.0f};
    float bonusForceMagnitude = 100.0f;
    int forceMode = 1;  // ForceMode: 0 force, 1 acceleration, 2 impulse, 3 velocity change
    float totalAngleRotate = 360.0f;
    float targetYaw = 0.0f;  // heading the car is turned to during the flight
    bool targetYawSet = false;
    CurveData curve;
    Color colorA{0.2f, 0.8f, 1.0f}, colorB{1.0f, 1.0f, 1.0f};
};

struct DropPlaneData {
    Vec3 position{0.0f};
    float yaw = 0.0f, pitch = 0.0f;
    float width = 20.0f, height = 30.0f;
    std::string againstPiece;  // land on this piece's surface (optional)
};

struct LauncherData {
    Vec3 position{0.0f};  // centre of the trigger's floor
    float yaw = 0.0f;
    Vec3 size{12.0f, 5.0f, 3.0f};
    int spinType = 3;       // SpinType: 0 none, 1 pitch, 2 yaw, 3 roll
    int spinDirection = 0;  // 0 clockwise, 1 counter-clockwise
    int rotateTurnCount = 1;
    float spinTimeBias = 0.0f;
    float yawSpinBonusPitch = -20.0f;
    float maxPredictTime = 5.0f;
    float gravityScale = 1.0f;
    bool applySpringOnGrounded = true;
    CurveData curve;
    DropPlaneData dropPlane;
    Color colorA{1.0f, 0.3f, 0.6f}, colorB{1.0f, 0.9f, 0.2f};
};

struct DecorationData {
    std::string kind;  // wind_turbine, spinning_sign, fan
    Vec3 position{0.0f};  // foot of the pillar (on the sea, the ground or a platform)
    float yaw = 0.0f;
    float height = 30.0f;  // pillar height
    float size = 1.0f;     // scale of the head
    float speed = 60.0f;   // degrees per second
    Color colorA{0.95f, 0.95f, 0.97f}, colorB{1.0f, 0.35f, 0.3f};
};

struct LevelDevices {
    std::vector<BoosterData> boosters;
    std::vector<RotatorData> rotators;
    std::vector<LauncherData> launchers;
    std::vector<DecorationData> decorations;
    bool Empty() const { return boosters.empty() && rotators.empty() && launchers.empty() && decorations.empty(); }
};

}  // namespace vantor
