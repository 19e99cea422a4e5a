#pragma once
// Finishes a car instance made from its catalogue template: the record's wheel set under the
// four wheel positions (rim and tire as the record says), the body raised by the ride
// height, the paint and decal on the body, and the car frozen with its engine off until
// the level lets the character drive it.
//
// Customization at run time: change the car's CarCustomizeProperty (the keeper's
// `property`, the same object the save holds) and call ApplyCustomization(car). Paint,
// decal, rim, tire and ride height are written in place; a different wheel set replaces the
// four wheel visuals. Nothing else of the car is rebuilt.
#include <array>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "game/core/SceneSingleton.h"

namespace vantor {

class Collider;
class Velk_CarController;
class Velk_WheelCollider;
struct ArchiveWheelTemplate;

class Velk_CarBuilder : public SceneSingleton<Velk_CarBuilder> {
public:
    MaterialPtr skidMaterial;  // handed to every built car as its skidMat
    Ref<Velk_CarController> Velk_Controller;  // the car being built
    // Authored with the builder, not read by it.
    MaterialPtr carSurfaceMaterial;
    bool rendererTireShadow = false;
    bool activeTireCaliper = false;

    void Build(Velk_CarController* carController);
    // The singleton's Build, then the car stood on collider facing forward.
    static void Build(Velk_CarController* carController, Collider* collider, const Vec3& forward);
    static void AlignCarRotation(Velk_WheelCollider* frontWheel, Velk_WheelCollider* rearWheel, Transform& carTransform,
                                 Collider* collider, const Vec3& targetForward, float raycastDistance);
    // One copy of the wheel set under each parent (right-hand copies turned about the
    // vertical), fitted to the car's wheel size and aligned with the wheel colliders. The
    // colliders' suspension is left as it is.
    static std::array<SceneObject*, 4> BuildWheels(const ArchiveWheelTemplate* wheelVisualPrefab,
                                                   Velk_CarController* car,
                                                   const std::array<Ref<SceneObject>, 4>& parents);

    // Writes the car's record onto the built car again (see the note at the top).
    static void ApplyCustomization(Velk_CarController* car);
    // The wheel set a record's id stands for: that one, else the default "Wheel_01", else
    // the first of the catalogue; null when the catalogue has none.
    static const ArchiveWheelTemplate* ResolveWheelSet(const std::string& wheelId);
    // Undoes the freeze of Build: controller and wheels on, body free, engine starting.
    // What the level does once the character is in.
    static void EnableBuiltCar(Velk_CarController* car);

private:
    static std::array<SceneObject*, 4> PlaceWheels(const ArchiveWheelTemplate* wheelSet, Velk_CarController* car,
                                                   const std::array<Ref<SceneObject>, 4>& parents);
    static void ApplyWheelLooks(Velk_CarController* car);
    static void ApplyRideHeight(Velk_CarController* car);
};

}  // namespace vantor
