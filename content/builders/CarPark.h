#pragma once
// Parked cars the character can get into: each car built by the car builder with its
// enter-car volume, a driving deck beside the on-foot platform, and the keys for getting
// in, driving under the chase camera and getting out.
#include <string>
#include <vector>

#include "content/builders/CharacterStage.h"

namespace vantor {

class Collider;
class VelkCamera;
class Velk_CarController;

// A catalogue car (by id) built standing on ground at position facing yaw, frozen with its
// engine off, and its enter-car volume (tagged "EnterCar") around it. Null for an unknown id.
Velk_CarController* PlaceParkedCar(Engine& engine, const std::string& id, const Vec3& position, float yaw,
                                   Collider* ground, SceneObject** volumeOut = nullptr);

// Half size of the enter-car volume beyond the car's own footprint, metres.
inline constexpr float kEnterCarReach = 8.5f;

// E: get into the nearest listed car; while seated E gets out (a stopped car) or bails out
// (above the bail-out speed). The arrows or WASD drive; the chase camera follows the car.
class CarParkKeys : public Component {
public:
    Ref<CarInteractor> interactor;
    Ref<VelkCamera> chase;
    Ref<TPSCamera> onFoot;
    bool scripted = false;  // tests press the keys themselves
    bool enterPressed = false;
    void OnStart() override;
    void OnFrame() override;
    // What E does now.
    void PressEnter();

private:
    bool driving = false;
};

struct CarPark {
    std::vector<Velk_CarController*> cars;
    std::vector<SceneObject*> volumes;
    VelkCamera* chase = nullptr;
    CarParkKeys* keys = nullptr;
    Collider* deck = nullptr;
};

// A look at the driver through the side window: once the character is seated, this camera
// stands outside the driver's door at head height and the chase camera is switched off.
class WindowViewCamera : public Component {
public:
    Ref<CarInteractor> interactor;
    Ref<VelkCamera> chase;
    void OnAfterFrame() override;
};
// Adds the window view to a built car park (the camera starts switched off).
WindowViewCamera* AddWindowView(Engine& engine, CarPark& park);

// The on-foot ground with a wide deck at the platform's height and cars parked on it.
bool BuildCarPark(Engine& engine, OnFootGround& ground, CarPark& out, std::string& error,
                  const std::vector<std::string>& carIds = {"car_1", "car_8", "car_4"});

// Loads the vehicle settings and registers the catalogue's car templates (once per engine).
bool PrepareCatalogueCars(Engine& engine, std::string& error);

}  // namespace vantor
