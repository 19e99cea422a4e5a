#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

// What the chase camera reads of the car it follows, each frame.
struct CameraTargetState {
    Vec3 position{0.0f};       // world
    Vec3 localPosition{0.0f};  // in its parent (the car and the rig both live at the root)
    Vec3 velocity{0.0f};       // body velocity, m/s
    Vec3 right{1, 0, 0};
    float speed = 0.0f;  // km/h
    Vec3 groundedNormal{0, 1, 0};
};

// Something other than the drivable car that the camera can follow (test rigs, replays).
class CameraTargetSource {
public:
    virtual ~CameraTargetSource() = default;
    virtual CameraTargetState ReadCameraTarget() const = 0;
};

// Reads the target's state (the drivable car or a CameraTargetSource); false when the
// component is neither.
bool ReadCameraTarget(const Component& target, CameraTargetState& out);

}  // namespace vantor
