#pragma once
// Every car of the catalogue side by side on the test ground, each built by the car builder
// with its own record (paint, decal, wheel set, rim, tire, ride height), under a fixed
// camera: `vantor --lineup`.
#include <string>
#include <vector>

namespace vantor {

class Engine;
class SceneObject;
class Velk_CarController;

struct LineupScene {
    std::vector<Velk_CarController*> cars;  // catalogue order
    SceneObject* camera = nullptr;
};

// False with a message when the catalogue has no cars.
bool BuildLineupScene(Engine& engine, LineupScene& out, std::string& error);

}  // namespace vantor
