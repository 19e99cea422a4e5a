#pragma once
// Lays a level's stunt devices and moving dressing under its root: booster pads, roll and
// yaw rotator hoops, spinning launchers with their landing areas, wind turbines, spinning
// signs and fans on pillars.
#include "game/session/LevelData.h"

namespace vantor {

class Engine;
class SceneObject;
class Curve;

void BuildLevelDevices(Engine& engine, const LevelData& data, SceneObject& root);

// The progress curve a device's data names.
Curve DeviceCurve(const CurveData& data);

}  // namespace vantor
