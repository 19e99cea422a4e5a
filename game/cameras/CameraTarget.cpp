#include "game/cameras/CameraTarget.h"

namespace vantor {

bool ReadCameraTarget(const Component& target, CameraTargetState& out) {
    if (auto* s = dynamic_cast<const CameraTargetSource*>(&target)) {
        out = s->ReadCameraTarget();
        return true;
    }
    return false;
}

}  // namespace vantor
