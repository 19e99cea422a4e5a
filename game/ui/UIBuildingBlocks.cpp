/*
 * Plays the small motions that screens are built from and turns pointer and key input into slider
 * values. Each animation keeps its tween handle, and PlayTween returns it so that a caller can act
 * on its end. AnimatedUIController ties them together: InitializeAnimations records positions
 * once, Show plays the list, and Hide plays the fade and only then switches the node off. Slider
 * input from drags, presses and keys ends in one normalized value, reported through
 * OnValueChanged.
 */
#include "game/ui/UIBuildingBlocks.h"

#include "game/audio/OneShotUIAudioHandler.h"

namespace vantor {

void UIAnimationBase::StopTween() {
    if (tween.IsActive()) tween.Kill();
    tween = {};
}

// Takes the rect's current position as its resting place, so it must run before the first
// PlayTween and while the rect is at rest. Running it part-way through a slide would record the
// wrong place.
void UIAnimationAnchoredPos::Initialize() {
    if (!rectTransform) return;
    startPosition = rectTransform->anchoredPosition;
    endPosition = startPosition + offset;
}

Tween UIAnimationAnchoredPos::PlayTween() {
    if (!rectTransform) return {};
    // With inverse set, the rect jumps to the offset position and slides home: resting at (0, 0)
    // with an offset of (0, -80), it starts at (0, -80). Without resetOnStart it moves on from
    // wherever it is.
    if (resetOnStart) rectTransform->anchoredPosition = inverse ? endPosition : startPosition;
    Vec2 to = inverse ? startPosition : endPosition;
    RectTransform* r = rectTransform;
    tween = Tweens::To([r] { return Vec3(r->anchoredPosition, 0.0f); }, [r](const Vec3& v) { r->anchoredPosition = Vec2(v); },
                       Vec3(to, 0.0f), duration)
                .SetEase(curve)
                .SetDelay(delay)
                .SetLink(*r);
    return tween;
}

Tween UIAnimationCanvasGroup::PlayTween() {
    if (!canvasGroup) return {};
    CanvasGroup* g = canvasGroup;
    g->alpha = startValue;
    tween = Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, endValue, duration)
                .SetEase(curve)
                .SetDelay(delay)
                .SetLink(*g);
    if (disableTouch) {
        // A fade started over a running one keeps the flag from before the first.
        bool was = restorePending ? restoreValue : g->interactable;
        restorePending = true;
        // While a fade runs the group is already not interactable, so reading the flag again would
        // save false and leave the group dead after the fade.
        restoreValue = was;
        g->interactable = false;
        Ref<UIAnimationCanvasGroup> self(this);
        tween.OnComplete([self, g, was] {
            g->interactable = was;
            if (self) self->restorePending = false;
        });
    }
    return tween;
}

void UIAnimationCanvasGroup::StopTween() {
    // Killing the tween means its completion will not restore the flag, so that is done here.
    UIAnimationBase::StopTween();
    if (restorePending && canvasGroup) canvasGroup->interactable = restoreValue;
    restorePending = false;
}

Tween UIAnimationImage::PlayTween() {
    if (!image) return {};
    Image* i = image;
    i->color = startValue;
    tween = Tweens::To([i] { return i->color; }, [i](const Color& c) { i->color = c; }, endValue, duration)
                .SetEase(curve)
                .SetDelay(delay)
                .SetLink(*i);
    return tween;
}

void AnimatedUIController::InitializeAnimations() {
    for (UIAnimationBase* a : showAnimations)
        if (a) a->Initialize();
}

void AnimatedUIController::Show() {
    Owner().SetActive(true);
    // The last Hide left the group at the fade's end value, so without this the screen could open
    // invisible.
    if (fadeOutAnimation && fadeOutAnimation->canvasGroup) fadeOutAnimation->canvasGroup->alpha = 1.0f;
    if (OnShow) OnShow();
    Block(showBlockDuration);
    for (UIAnimationBase* a : showAnimations)
        if (a) a->PlayTween();
    if (OneShotUIAudioHandler* s = OneShotUIAudioHandler::current.Get()) s->PlayPopupShow();
}

void AnimatedUIController::Hide() {
    if (OnHide) OnHide();
    Block(hideBlockDuration);
    if (!fadeOutAnimation || !fadeOutAnimation->canvasGroup) {
        Owner().SetActive(false);
        return;
    }
    CanvasGroup* g = fadeOutAnimation->canvasGroup;
    // Set before PlayTween, which saves the current flag as the one to give back when the fade
    // ends.
    g->interactable = true;
    Tween t = fadeOutAnimation->PlayTween();
    Ref<SceneObject> self(&Owner());
    auto done = [self, g] {
        if (self) self->SetActive(false);
        g->interactable = true;
    };
    // When there is no running fade to wait for, the node is switched off at once; otherwise the
    // screen would stay open.
    if (t.IsActive())
        t.OnComplete(done);
    else
        done();
}

void ButtonScaleAnimation::PointerDown() {
    RectTransform* r = Rect();
    if (!r) return;
    if (tween.IsActive()) tween.Kill();
    // The fraction of the way still to go, so a press that interrupts a release keeps the same
    // speed. From 1.0 the full 0.2 s is used; from 0.95, with a target of 0.9, f is 0.5 and the
    // move takes 0.1 s.
    float f = Math::InverseLerp(targetScale.x, normalScale.x, r->localScale.x);
    tween = Tweens::To([r] { return r->localScale; }, [r](const Vec3& v) { r->localScale = v; }, Vec3(targetScale, 1.0f),
                       f * scaleDuration)
                .SetLink(*r);
}

void ButtonScaleAnimation::PointerUp() {
    RectTransform* r = Rect();
    if (!r) return;
    if (tween.IsActive()) tween.Kill();
    float f = Math::InverseLerp(normalScale.x, targetScale.x, r->localScale.x);
    tween = Tweens::To([r] { return r->localScale; }, [r](const Vec3& v) { r->localScale = v; }, Vec3(normalScale, 1.0f),
                       f * scaleDuration)
                .SetLink(*r);
}

void ButtonLightingEffect::Apply(float t) {
    if (!material) return;
    float a = glm::radians(float(angle));
    Vec2 o = glm::mix(startOffset, endOffset, offsetCurve.Evaluate(t));
    material->values.SetFloat("_Brightness", brightness * brightCurve.Evaluate(t));
    material->values.SetFloat("_CosAngle", std::cos(a));
    material->values.SetFloat("_SinAngle", std::sin(a));
    // The scale goes in x and y and the moving offset in z and w. With the default offsets, a
    // linear curve at t = 0.5 puts the band at offset 0, half-way across its path.
    material->values.SetVector("_LightTilingOffset", Vec4(scaleX, scaleY, o.x, o.y));
}

void ButtonLightingEffect::OnEnable() {
    if (tween.IsActive()) tween.Kill();
    tween = Tweens::Value(0.0f, 1.0f, duration, [this](float t) { Apply(t); })
                .SetEase(Ease::Linear)
                .SetDelay(delay)
                .SetLoops(-1, LoopType::Restart)
                .SetLink(*this);
}

// The tween's callback holds a bare this and loops without end, so it is stopped as soon as the
// component is disabled.
void ButtonLightingEffect::OnDisable() {
    if (tween.IsActive()) tween.Kill();
    tween = {};
}

void ToggleButton::SetSelected(bool flag) {
    // Setting the current state again changes nothing, so the image keeps its authored sprite
    // until the first real change.
    if (flag == isSelected) return;
    isSelected = flag;
    if (image) image->sprite = isSelected ? selectedSprite : normalSprite;
}

void SimpleSlider::OnCreate() {
    Selectable::OnCreate();
    Initialise();
}

// Called from OnCreate and again before each use, so a value set before the slider is created
// still places the knob. After the first success it returns at once.
void SimpleSlider::Initialise() {
    if (initialized || !sliderRectTransform) return;
    float w = direction == SimpleSliderDirection::Horizontal ? sliderRectTransform->Rect().width : sliderRectTransform->Rect().height;
    // Before the first layout the rect is empty; the authored size is the track's.
    if (w <= 0.0f) w = direction == SimpleSliderDirection::Horizontal ? sliderRectTransform->sizeDelta.x : sliderRectTransform->sizeDelta.y;
    // Half the track's length: a track 200 wide lets the knob move from -100 to 100 around the
    // centre.
    slideDistance = std::max(0.0f, w * 0.5f);
    if (pointer) pointer->OnDragging = [this](PointerEventData& e) { OnDrag(e); };
    initialized = true;
}

void SimpleSlider::OnDrag(PointerEventData& e) {
    Initialise();
    if (!sliderRectTransform) return;
    // Measured from the centre of the rect, so the result does not depend on the track's pivot.
    Vec2 local = sliderRectTransform->ScreenToLocal(e.position) - sliderRectTransform->Rect().Center();
    const bool h = direction == SimpleSliderDirection::Horizontal;
    float along = h ? local.x : local.y;
    float placed = std::clamp(along, -slideDistance, slideDistance);
    if (pointerRectTransform) pointerRectTransform->anchoredPosition = h ? Vec2(placed, 0.0f) : Vec2(0.0f, placed);
    // With a slide distance of 100, a pointer at 50 gives (50 + 100) / 200 = 0.75, and one at 130
    // gives 1 with the knob held at 100. A track without length gives 0 instead of dividing by
    // zero.
    normalizedValue = slideDistance > 0.0f ? std::clamp((along + slideDistance) / (2.0f * slideDistance), 0.0f, 1.0f) : 0.0f;
    if (OnValueChanged) OnValueChanged(normalizedValue);
}

void SimpleSlider::OnDragBase(PointerEventData* eventData) {
    if (eventData) OnDrag(*eventData);
}

void SimpleSlider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    OnDrag(e);
}

// Takes v as given, so the caller keeps it in 0..1. Listeners are called even if the value is the
// same, which lets a first call fill in the labels.
void SimpleSlider::SetNormalizedValue(float v) {
    normalizedValue = v;
    Initialise();
    float placed = Math::Lerp(-slideDistance, slideDistance, v);
    if (pointerRectTransform)
        pointerRectTransform->anchoredPosition = direction == SimpleSliderDirection::Horizontal ? Vec2(placed, 0.0f) : Vec2(0.0f, placed);
    if (OnValueChanged) OnValueChanged(v);
}

bool SimpleSlider::OnMove(MoveDirection d) {
    const bool h = direction == SimpleSliderDirection::Horizontal;
    float step = 0.0f;
    if (h && d == MoveDirection::Right) step = keyStep;
    if (h && d == MoveDirection::Left) step = -keyStep;
    if (!h && d == MoveDirection::Up) step = keyStep;
    if (!h && d == MoveDirection::Down) step = -keyStep;
    // A move across the slider's axis is not used and returns false. A move along it returns true
    // even at the end of the track, where 0.98 + 0.05 is held at 1.
    if (step == 0.0f) return false;
    SetNormalizedValue(std::clamp(normalizedValue + step, 0.0f, 1.0f));
    return true;
}

void AlphaMaskUIComponent::OnCreate() {
    if (!image) image = Owner().GetComponent<Image>();
    // A copy of its own lets this image change its texture without changing other images that use
    // the source material.
    material = sourceMaterial ? sourceMaterial->Clone() : std::make_shared<UIMaterial>();
    material->effect = UIEffect::ColorTexture;
    // The tiling is the image's own, as it is authored: it moves and scrolls with the image.
    material->colorTexInRect = true;
    if (image) image->material = material;
    material->values.SetTexture("_ColorTex", texture);
    material->values.SetVector("_ColorTex_ST", tilingOffset);
}

void AlphaMaskUIComponent::SetTexture(TexturePtr tex) {
    // Before OnCreate there is no material yet; the texture is only kept, and OnCreate applies it.
    texture = std::move(tex);
    if (material) material->values.SetTexture("_ColorTex", texture);
    // The image draws from the material every frame, so the change shows at once.
}

void AlphaMaskUIComponent::OnDestroy() {
    // The image may be gone already; it keeps its own reference to the copy.
    material.reset();
}

}  // namespace vantor
