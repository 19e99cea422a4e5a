#pragma once
// Full-screen effects of the main camera: the boost flash, the wasted look and the view
// under the sea, chained as one image pass that exists only while an effect is on (an
// image pass makes the camera draw into an off-screen image first, which costs a frame's
// worth of copying on small devices).
#include <memory>

#include "engine/curve/Curve.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vantor {

class Camera;
class DirectionalLight;
class Renderer;
class RenderTarget;

class CameraFXBase : public Component {
public:
    MaterialPtr material;
    virtual void Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) = 0;

protected:
    // The bright-pass, blur and composite chain shared by the boost and the wasted look.
    void BloomBlit(RenderTarget& source, RenderTarget* destination, Renderer& renderer, int compositePass,
                   int blurIterations);
};

class CameraFXBoost : public CameraFXBase {
public:
    Curve curve = Curve{{0.0f, 0.0f}, {0.25f, 1.0f}, {1.0f, 0.0f}};
    float duration = 1.0f;
    float threshold = 0.7f;
    float intensity = 1.0f;
    float blurSize = 1.0f;
    int blurIterations = 2;
    Tween triggerTween;
    float targetIntensity = 1.0f;

    void Initialize();
    void UpdateMaterialProperties();
    void Trigger(std::function<void()> OnComplete);
    void Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) override;
};

class CameraFXWasted : public CameraFXBase {
public:
    float threshold = 0.7f;
    float intensity = 1.0f;
    float blurSize = 1.0f;
    int blurIterations = 2;

    void Initialize();
    void UpdateMaterialProperties();
    void Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) override;
};

class CameraFXUnderWater : public CameraFXBase {
public:
    MaterialPtr oceanMaterial;  // the sea's material: the fog and scatter values come from it
    bool initialized = false;

    void Initialize();
    void SetOceanSurfaceHeight(float height);
    void SetOceanLighting(const DirectionalLight& light);
    void SetUpUnderWaterParams();
    void Blit(RenderTarget& source, RenderTarget* destination, Renderer& renderer) override;

private:
    float surfaceHeight = 0.0f;
};

class CameraFXController : public Component {
public:
    static CameraFXController* current;
    static CameraFXController* Current();

    Ref<CameraFXUnderWater> fxUnderWater;
    Ref<CameraFXWasted> fxWasted;
    Ref<CameraFXBoost> fxBoosted;
    bool isUnderWaterEnabled = false, isWastedEnabled = false, isBoostedEnabled = false;

    // Adds the controller and its three effects (with their materials) to a camera object.
    static CameraFXController* AddTo(SceneObject& cameraObject);

    void SetUnderWaterEnabled(bool flag);
    void SetWastedEnabled(bool flag);
    void TriggerBoosted();
    void UpdateState();

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The image pass: source -> destination through the effects that are on.
    void RenderImage(RenderTarget& source, RenderTarget* destination, Renderer& renderer);

private:
    int passId = 0;
    bool started = false;
};

}  // namespace vantor
