#pragma once
#include "engine/core/Object.h"

namespace vantor {

class VelkCamera;
class TPSCamera;

// The two cameras of the current track scene, stored by the level session when it is
// created. Weak handles: they read as empty once the cameras are destroyed (outside a track
// scene, whatever the last one stored, if it still lives).
//
// Assigning needs the camera's full type (include its header where you store it); reading
// .Get() does not.
struct CameraHandleManager {
    static inline Ref<VelkCamera> velkCamera;
    static inline Ref<TPSCamera> tpsCamera;
};

}  // namespace vantor
