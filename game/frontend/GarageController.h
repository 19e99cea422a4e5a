#pragma once
// The 3D half of the garage: a display copy of one catalogue car on the showroom's
// turntable, its wheels resting on the floor, a soft shadow under body and wheels, the saved
// paint, decal and ride height, and a chassis that settles on a spring when the car appears.
#include <array>
#include <memory>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class ArchiveAssetCollection;
class CarCustomizeKeeper;
class CarCustomizeProperty;
class GarageCameraController;
class Oscilation;
class Velk_CarController;

class GarageController : public Component {
public:
    Transform* carPlacePoint = nullptr;
    GarageCameraController* garageCamera = nullptr;
    Oscilation* chassisOscilation = nullptr;
    Transform* carShadowTransform = nullptr;
    std::array<Transform*, 4> wheelShadowTransforms{nullptr, nullptr, nullptr, nullptr};
    Vec3 shadowExtend{1.0f, 1.0f, 1.0f};  // half size of the blob shadow at scale 1
    bool useSpring = true;

    // Run-time.
    SceneObject* currentCar = nullptr;
    std::shared_ptr<CarCustomizeProperty> currentCustomizeProperty;
    int currentCarIndex = -1;
    // What the wheel and suspension screen needs of the shown car.
    Transform* chassis = nullptr;
    Vec3 chassisStartPosition{0.0f};  // the chassis with no ride height
    Vec3 suspensionDirection{0.0f, 1.0f, 0.0f};

    void Initialize();
    void LoadCarModel(int index);
    Velk_CarController* CurrentController() const;
    CarCustomizeKeeper* CurrentKeeper() const;
    // Moves the spring's anchor to a ride height (0..1); the chassis eases there.
    void SetSuspensionPreview(float value);
    // Steers the front wheels as if parked turned (after a wheel set is rebuilt).
    void TurnFrontWheels();

private:
    ArchiveAssetCollection* assetCollection = nullptr;
};

}  // namespace vantor
