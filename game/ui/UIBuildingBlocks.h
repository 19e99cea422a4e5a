#pragma once
// Reusable pieces of the screens: tweened show animations (slide, fade, colour), the
// animated-screen convention, the press-scale and light-sweep effects of buttons, the
// two-sprite toggle, the drag slider, the image with a private colour-texture material and
// the node that hides itself when created.
#include <functional>
#include <vector>

#include "engine/curve/Curve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/ui/BaseUIController.h"

namespace vantor {

class UIAnimationBase : public Component {
public:
    Curve curve = Curve::EaseInOut(0, 0, 1, 1);
    float duration = 1.0f;
    float delay = 0.0f;
    Tween tween;
    virtual void Initialize() {}
    virtual Tween PlayTween() = 0;
    virtual void StopTween();
};

class UIAnimationAnchoredPos : public UIAnimationBase {
public:
    RectTransform* rectTransform = nullptr;
    Vec2 offset{0.0f};
    bool resetOnStart = true;
    bool inverse = true;
    void Initialize() override;
    Tween PlayTween() override;

private:
    Vec2 startPosition{0.0f}, endPosition{0.0f};
};

class UIAnimationCanvasGroup : public UIAnimationBase {
public:
    CanvasGroup* canvasGroup = nullptr;
    float startValue = 0.0f;
    float endValue = 1.0f;
    bool disableTouch = true;
    Tween PlayTween() override;
    // A fade stopped part-way still gives the touches back.
    void StopTween() override;

private:
    bool restorePending = false;
    bool restoreValue = true;
};

class UIAnimationImage : public UIAnimationBase {
public:
    Image* image = nullptr;
    Color startValue = Color::White();
    Color endValue = Color::White();
    bool disableTouch = true;  // kept for authored data; colour tweens do not block
    Tween PlayTween() override;
};

// A screen that slides and fades in and fades out (home-scene screens, settings, shop).
class AnimatedUIController : public BaseUIController {
public:
    std::vector<UIAnimationBase*> showAnimations;
    UIAnimationCanvasGroup* fadeOutAnimation = nullptr;
    // Call once the animations are wired (when the screen is created).
    void InitializeAnimations();
    void Show() override;
    void Hide() override;
};

class ButtonScaleAnimation : public UIBehaviour {
public:
    float scaleDuration = 0.2f;
    Vec2 targetScale{0.9f, 0.9f};
    Vec2 normalScale{1.0f, 1.0f};
    Tween tween;
    unsigned HandledEvents() const override { return EvDown | EvUp; }
    void OnPointerDown(PointerEventData&) override { PointerDown(); }
    void OnPointerUp(PointerEventData&) override { PointerUp(); }
    void PointerDown();
    void PointerUp();
};

// The moving light band across buttons; every button sharing the material shows the same.
class ButtonLightingEffect : public Component {
public:
    UIMaterialPtr material;
    int angle = 30;
    float brightness = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    Vec2 startOffset{-1.0f, 0.0f}, endOffset{1.0f, 0.0f};
    float duration = 1.0f;
    float delay = 0.0f;
    Curve offsetCurve = Curve::Linear(0, 0, 1, 1);
    Curve brightCurve = Curve::Linear(0, 0, 1, 1);
    Tween tween;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply(float t);
};

class ToggleButton : public Component {
public:
    SpritePtr normalSprite, selectedSprite;
    Image* image = nullptr;
    void SetSelected(bool flag);
    bool IsSelected() const { return isSelected; }

private:
    bool isSelected = false;
};

class SimpleSliderPointer : public UIBehaviour {
public:
    std::function<void(PointerEventData&)> OnDragging;
    unsigned HandledEvents() const override { return EvDown | EvDrag; }
    void OnPointerDown(PointerEventData& e) override {
        if (OnDragging) OnDragging(e);
    }
    void OnDrag(PointerEventData& e) override {
        if (OnDragging) OnDragging(e);
    }
};

enum class SimpleSliderDirection { Horizontal = 0, Vertical = 1 };

// Drag the knob (or the track) to a value 0..1; with the keyboard or pad, focus it and
// press left and right.
class SimpleSlider : public Selectable {
public:
    std::function<void(float)> OnValueChanged;
    RectTransform* sliderRectTransform = nullptr;   // the track
    RectTransform* pointerRectTransform = nullptr;  // the knob
    SimpleSliderPointer* pointer = nullptr;
    SimpleSliderDirection direction = SimpleSliderDirection::Horizontal;
    float keyStep = 0.05f;

    float NormalizedValue() const { return normalizedValue; }
    void SetNormalizedValue(float v);
    void OnDrag(PointerEventData& event) override;
    // From authored event triggers: forwards pointer events to OnDrag.
    void OnDragBase(PointerEventData* eventData);
    unsigned HandledEvents() const override { return Selectable::HandledEvents() | EvDrag; }
    void OnPointerDown(PointerEventData& e) override;
    bool OnMove(MoveDirection d) override;
    void OnCreate() override;

private:
    void Initialise();
    bool initialized = false;
    float slideDistance = 0.0f;
    float normalizedValue = 0.0f;
};

// An image whose material is its own copy, with a colour texture.
class AlphaMaskUIComponent : public Component {
public:
    TexturePtr texture;
    Vec4 tilingOffset{1, 1, 0, 0};
    UIMaterialPtr sourceMaterial;
    Image* image = nullptr;
    void OnCreate() override;
    void OnDestroy() override;
    void SetTexture(TexturePtr tex);
    const UIMaterialPtr& RuntimeMaterial() const { return material; }

private:
    UIMaterialPtr material;
};

class DeactivateOnAwake : public Component {
public:
    void OnCreate() override { Owner().SetActive(false); }
};

}  // namespace vantor
