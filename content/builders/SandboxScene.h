#pragma once
// The whole sandbox: the test ground with its colliders, one real car with its procedural
// look, the keyboard driver and the chase camera following the car.
#include <string>
#include <vector>

#include "content/builders/CarVisuals.h"
#include "content/builders/SandboxGround.h"
#include "engine/scene/Component.h"

namespace vantor {

class Engine;
class PhysicsWorld;
class RigidBody;
class VelkCamera;
class Velk_CarController;
struct VelkCarDefinition;

// Keyboard to car: arrows or WASD for gas, brake and steering, space for the handbrake, R to
// put the car back at the start. Scripted values replace the keys (benchmarks).
class SandboxDriver : public Component {
public:
    Ref<Velk_CarController> car;
    Ref<VelkCamera> chaseCamera;
    Vec3 startPosition{0.0f, 0.42f, 0.0f};
    Quat startRotation{1, 0, 0, 0};
    bool scripted = false;
    float scriptedGas = 0.0f, scriptedSteer = 0.0f;

    void ResetCar();
    void OnFrame() override;
};

// Draws the cars' shared skid-mark data through the renderer's skid-mark strips: new
// segments are handed over as they appear, the strips then fade on their own.
class SkidmarkView : public Component {
public:
    void OnFrame() override;

private:
    uint32_t seenSerial = 0;
    std::vector<int> stripIndex;  // car segment index -> strip point index
};

struct SandboxScene {
    PhysicsWorld* world = nullptr;
    SceneObject* ground = nullptr;
    SceneObject* car = nullptr;
    Velk_CarController* controller = nullptr;
    RigidBody* body = nullptr;
    VelkCamera* camera = nullptr;
    SandboxDriver* driver = nullptr;
};

// Builds the sandbox into engine (adding the physics world). False with a message when the
// car id is unknown or the car content is bad.
bool BuildSandboxScene(Engine& engine, const std::string& carId, SandboxScene& out, std::string& error,
                       const SandboxLayout& layout = {});

}  // namespace vantor
