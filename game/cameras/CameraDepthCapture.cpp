#include "game/cameras/CameraDepthCapture.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

CameraDepthCapture* CameraDepthCapture::current = nullptr;

CameraDepthCapture* CameraDepthCapture::Current() {
    if (!current)
        if (Engine* e = Engine::Current()) {
            auto all = e->FindObjectsOfType<CameraDepthCapture>(true);
            if (!all.empty()) current = all.front();
        }
    return current;
}

void CameraDepthCapture::OnCreate() {
    current = this;
    layer = Layers::FromName("Depth");
    if (Camera* cam = GetComponent<Camera>()) {
        cam->cullingMask = layer >= 0 ? (1u << layer) : 0u;
        Ref<CameraDepthCapture> self(this);
        cam->onPreCull = [self] {
            if (CameraDepthCapture* c = self.Get()) c->BeforeCull();
        };
        cam->onPostRender = [self] {
            if (CameraDepthCapture* c = self.Get()) c->AfterRender();
        };
    }
}

void CameraDepthCapture::OnDestroy() {
    if (current == this) current = nullptr;
}

void CameraDepthCapture::Add(SceneObject* obj) {
    gameObjects.emplace_back(obj);
    layers.push_back(0);
}

void CameraDepthCapture::Add(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) Add(o);
}

void CameraDepthCapture::Remove(SceneObject* obj) {
    auto it = std::find_if(gameObjects.begin(), gameObjects.end(), [&](const Ref<SceneObject>& r) { return r.Get() == obj; });
    if (it == gameObjects.end()) return;
    gameObjects.erase(it);
    layers.pop_back();
}

void CameraDepthCapture::CleanDeadObjects() {
    std::erase_if(gameObjects, [](const Ref<SceneObject>& r) { return !r; });
    layers.assign(gameObjects.size(), 0);
}

void CameraDepthCapture::BeforeCull() {
    if (layer < 0) return;
    for (size_t i = 0; i < gameObjects.size() && i < layers.size(); ++i)
        if (SceneObject* o = gameObjects[i].Get()) {
            layers[i] = o->Layer();
            o->SetLayer(layer);
        }
}

void CameraDepthCapture::AfterRender() {
    if (layer < 0) return;
    // In reverse, so an object listed twice ends with the layer it had before the first.
    for (size_t i = std::min(gameObjects.size(), layers.size()); i-- > 0;)
        if (SceneObject* o = gameObjects[i].Get()) o->SetLayer(layers[i]);
}

void StaticDepthObjectsKeeper::OnStart() {
    if (CameraDepthCapture* c = CameraDepthCapture::Current())
        for (auto& o : gameObjects)
            if (SceneObject* obj = o.Get()) c->Add(obj);
}

}  // namespace vantor
