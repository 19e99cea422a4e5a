#pragma once
#include "engine/scene/Component.h"

namespace vantor {

class VelkCamera;

// Camera hint over loops, spirals and tubes: while the car is inside, the registered chase
// camera follows the road's normal (its height leans with the road, so it stays inside
// the loop instead of behind the track); leaving gives back the mode it had on entry.
class CarVolumeApplyCameraGroundedNormal : public Component {
public:
    bool active = false;
    bool restoreOnExit = true;
    bool storedValue = false;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void Enter(VelkCamera& camera);
    void Leave(VelkCamera& camera);
};

}  // namespace vantor
