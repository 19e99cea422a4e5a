#pragma once
// Small components a car template carries: what its visuals are made of, its customization
// record and its catalogue data; and the one on each wheel-set template.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "game/core/UserData.h"

namespace vantor {

class Collider;
class MeshRenderer;

class CarVisualKeeper : public Component {
public:
    std::vector<Ref<Collider>> meshColliders;   // colliders of the body
    Ref<MeshRenderer> shadowRenderer;           // the fake shadow, if any
    std::vector<Ref<MeshRenderer>> mainRenderers;  // the body's renderers
    // One per wheel, in the controller's order front-left, front-right, rear-left,
    // rear-right: the wheel visuals are placed under these.
    std::array<Ref<SceneObject>, 4> wheelPositions;

    // The body's local position before any ride height was added, so re-applying the
    // suspension never stacks.
    Vec3 bodyBaseLocalPosition{0.0f};
    bool bodyBaseKnown = false;
    // The visual wheel size of this car: every wheel set is fitted to it.
    float wheelRadius = 0.34f, wheelWidth = 0.25f;

    // Points that the on-foot character uses to get in, in the car's frame (the door is on
    // the left). Read by the car-entry code.
    Vec3 doorHinge{0.0f};        // front edge of the driver's door, at the belt line
    float doorLength = 1.0f;     // hinge to the door's rear edge
    float doorOpenAngle = 65.0f;  // degrees, opening outwards
    Vec3 entryPoint{0.0f};       // where the character stands to open the door
    Vec3 seatPoint{0.0f};        // the driver's hips when seated
    Vec3 steeringWheelPoint{0.0f};
    float steeringWheelRadius = 0.18f;
    Vec3 leftHandTarget{0.0f}, rightHandTarget{0.0f};  // on the rim of the steering wheel
    Vec3 leftFootTarget{0.0f}, rightFootTarget{0.0f};  // on the pedals
    float roofInside = 1.0f;     // height of the roof's underside over the seat
    bool hasRoof = true;         // false: an open car
    Ref<SceneObject> door;  // the door panel, turned about its hinge (y axis) to open
};

class WheelVisual : public Component {
public:
    float radius = 0.34f;
    float width = 0.25f;
    Ref<MeshRenderer> shadow, brake, wheel;
    std::string wheelSetId;

    // The rim visual (first child) and the tire visual (second child).
    MeshRenderer* Rim() const;
    MeshRenderer* Tire() const;
};

class CarCustomizeKeeper : public Component {
public:
    // The car's record: shared with the catalogue and, once the home scene has matched
    // them, with the save, so a change made anywhere is seen here.
    std::shared_ptr<CarCustomizeProperty> property = std::make_shared<CarCustomizeProperty>();
    Ref<MeshRenderer> renderer;  // the body renderer
    int materialIndex = 0;       // the material slot that carries the paint

    // Paint, decal colour and decal image into the body renderer's overrides for the paint
    // slot ("_MainColor", "_DecalColor", "_MainTex").
    void UpdateMaterialProperty();
};

class CarCommonData : public Component {
public:
    std::string name;
    int priceCash = 0, priceDiamond = 0, priceAds = 0;
    std::string frameIcon;  // name of the garage's frame icon
};

}  // namespace vantor
