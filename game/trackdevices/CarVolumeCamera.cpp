/*
 * Sets the chase camera's grounded-normal mode to active when a car enters and puts the earlier
 * mode back when it leaves. Enter has to run before Leave, because it fills storedValue.
 */
#include "game/trackdevices/CarVolumeCamera.h"

#include "game/cameras/VelkCamera.h"
#include "game/core/CameraHandleManager.h"
#include "game/trackdevices/CarVolumeUtil.h"

namespace vantor {

void CarVolumeApplyCameraGroundedNormal::OnTriggerEnter(Collider& other) {
    if (!CarOfCollider(other)) return;
    if (VelkCamera* cam = CameraHandleManager::velkCamera.Get()) Enter(*cam);
}

void CarVolumeApplyCameraGroundedNormal::OnTriggerLeave(Collider& other) {
    if (!CarOfCollider(other)) return;
    if (VelkCamera* cam = CameraHandleManager::velkCamera.Get()) Leave(*cam);
}

void CarVolumeApplyCameraGroundedNormal::Enter(VelkCamera& camera) {
    storedValue = camera.IsGroundedNormalApplied();
    camera.ApplyGroundedNormal(active);
}

void CarVolumeApplyCameraGroundedNormal::Leave(VelkCamera& camera) {
    // With restoreOnExit off, the mode set on entry outlasts the visit.
    if (restoreOnExit) camera.ApplyGroundedNormal(storedValue);
}

}  // namespace vantor
