#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace vantor {

class StartLanding;
class LandingPlatform;

// Root component of a built level object.
class TrackLevel : public Component {
public:
    Ref<SceneObject> directionLight;
    // Child 0 carries the ocean renderer, child 1 the sea trigger.
    Ref<SceneObject> ocean;
    Ref<StartLanding> startLanding;
    // Direct children are the checkpoints, in level order.
    Ref<SceneObject> checkPoint;
    Ref<LandingPlatform> landingPlatform;
    Ref<SceneObject> falloutGroup;
    // Sky levels name their sky material here; empty for sea levels.
    std::string skyboxMaterial;

    // Components on the ocean's children (null when absent).
    template <class T>
    T* GetOceanRendering() const { return OceanChild<T>(0); }
    template <class T>
    T* GetOceanCollision() const { return OceanChild<T>(1); }
    // A new list with the checkpoint component of each child of checkPoint, in child order;
    // children without one are skipped.
    template <class T>
    std::vector<T*> GetCheckPoints() const {
        std::vector<T*> out;
        if (SceneObject* cp = checkPoint.Get())
            for (Transform* c : cp->GetTransform().Children())
                if (T* t = c->Owner().GetComponent<T>()) out.push_back(t);
        return out;
    }

private:
    template <class T>
    T* OceanChild(int index) const {
        SceneObject* o = ocean.Get();
        if (!o) return nullptr;
        Transform* c = o->GetTransform().GetChild(index);
        return c ? c->Owner().GetComponent<T>() : nullptr;
    }
};

}  // namespace vantor
