#pragma once
// The whole sandbox: ground, one car with its visuals and the chase camera following it.
#include <string>

#include "content/builders/CarVisuals.h"
#include "content/builders/SandboxGround.h"

namespace vantor {

class Engine;
class SandboxStandInCar;
class VelkCamera;

struct SandboxScene {
    SceneObject* ground = nullptr;
    SceneObject* car = nullptr;
    SandboxStandInCar* standIn = nullptr;
    VelkCamera* camera = nullptr;
};

// The look of a car by id, read from content/cars/<id>.json ("look" and "wheels"); false
// with a message when the id is unknown or the file is bad (the default look is kept).
bool LoadCarVisualParams(const std::string& carId, CarVisualParams& out, std::string& error);

SandboxScene BuildSandboxScene(Engine& engine, const CarVisualParams& look, const SandboxLayout& layout = {});

}  // namespace vantor
