#pragma once
// A soft dark patch under the car on whatever it drives over: the car's shadow when the
// render quality draws no shadow map (a shadow pass costs small devices more than the
// whole rest of a frame). It follows the car after the frame's updates and fades with the
// height above the ground.
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/core/Object.h"

namespace vantor {

class MeshRenderer;

class CarBlobShadow : public Component {
public:
    Vec2 size{2.0f, 4.4f};   // width and length on the ground, metres
    float maxHeight = 6.0f;  // above this the patch is gone
    float strength = 0.45f;  // darkness right under a car on the ground
    uint32_t groundMask = 0;  // 0: the "Track" and "Ground" layers

    void OnCreate() override;
    void OnAfterFrame() override;
    void OnDestroy() override;

    // Whether the patch was drawn this frame (tests).
    bool Shown() const;

private:
    Ref<SceneObject> patch;
    MaterialPtr material;
};

}  // namespace vantor
