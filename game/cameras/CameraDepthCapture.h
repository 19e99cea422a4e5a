#pragma once
// The depth of the things standing in the sea (cars, characters, pillars), drawn by a
// secondary camera that sees only them: just before it renders, each registered object is
// moved into the "Depth" layer (the only one the camera sees) and just after, it gets its
// own layer back.
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

class Camera;

class CameraDepthCapture : public Component {
public:
    static CameraDepthCapture* current;
    static CameraDepthCapture* Current();

    int resolutionDownSample = 4;
    std::vector<Ref<SceneObject>> gameObjects;
    std::vector<int> layers;  // scratch: each registered object's own layer during a capture
    int layer = -1;           // the "Depth" layer

    void Add(SceneObject* obj);
    void Add(const std::vector<SceneObject*>& objects);
    void Remove(SceneObject* obj);
    void CleanDeadObjects();

    // Around the camera's render (wired to its hooks when created).
    void BeforeCull();
    void AfterRender();

    void OnCreate() override;
    void OnDestroy() override;
};

// Registers the objects it is given with the depth capture when created (the pillars).
class StaticDepthObjectsKeeper : public Component {
public:
    std::vector<Ref<SceneObject>> gameObjects;
    void OnStart() override;
};

}  // namespace vantor
