/*
 * Turns pointer events and submit or arrow keys into the state of interface elements and calls
 * their callbacks when it changes. Handlers mostly set flags or values; OnFrame then copies these
 * to the tint, checkmark, fill and handle, so a value set silently still shows. Presses by key and
 * by pointer meet in shared methods, which keeps both ways alike. Disabling an element drops its
 * press, because the matching release may never arrive.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace vantor {

void UIBehaviour::Register(RectTransform& r) { r.behaviours.push_back(this); }
void UIBehaviour::Unregister(RectTransform& r) { std::erase(r.behaviours, this); }

// Checks the element's own flag, then each enabled group from its own rect upwards. A group that
// ignores its parents still applies its own flag before the walk ends.
bool UIBehaviour::IsInteractableInHierarchy() const {
    if (auto* s = dynamic_cast<const Selectable*>(this); s && !s->interactable) return false;
    for (RectTransform* r = rectTransform; r; r = r->ParentRect()) {
        if (r->group && r->group->IsActiveAndEnabled()) {
            if (!r->group->interactable) return false;
            if (r->group->ignoreParentGroups) break;
        }
    }
    return true;
}

// Built from the callbacks set at the moment of asking, so an unset one does not claim its event.
// The three drag callbacks share one bit.
unsigned PointerEvents::HandledEvents() const {
    unsigned m = 0;
    if (onDown) m |= EvDown;
    if (onUp) m |= EvUp;
    if (onClick) m |= EvClick;
    if (onEnter) m |= EvEnter;
    if (onExit) m |= EvExit;
    if (onBeginDrag || onDrag || onEndDrag) m |= EvDrag;
    return m;
}

void Selectable::OnPointerDown(PointerEventData&) { pressed = true; }
void Selectable::OnPointerUp(PointerEventData&) { pressed = false; }

void Selectable::OnDisable() {
    pressed = false;
    hovered = false;
}

// The order is the priority: disabled wins over pressed, pressed over hovered. The tint is
// rewritten on each run, so a tint set elsewhere on this graphic does not last.
void Selectable::OnFrame() {
    if (!targetGraphic) return;
    if (!IsInteractableInHierarchy())
        targetGraphic->tint = disabledColor;
    else if (pressed)
        targetGraphic->tint = pressedColor;
    else if (hovered)
        targetGraphic->tint = highlightedColor;
    else
        targetGraphic->tint = normalColor;
}

// Fires only when the key also went down on this button; a release after focus arrived with the
// key held does nothing.
void Button::OnSubmitUp() {
    bool was = pressed;
    pressed = false;
    if (was) Press();
}

// The check sits here so that clicks, the submit key and direct calls all obey it.
void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
    if (onClick) onClick();
}

// Pointers and the submit key are counted together and only the first reports. Finger down (1,
// onHold true), key down (2), finger up (1), key up (0, onHold false).
void HoldButton::OnPointerDown(PointerEventData&) {
    pressed = true;
    if (holders++ == 0 && onHold) onHold(true);
}

void HoldButton::OnPointerUp(PointerEventData&) {
    // A release after OnDisable has cleared the count must not take it below zero.
    if (holders == 0) return;
    if (--holders == 0) {
        pressed = false;
        if (onHold) onHold(false);
    }
}

void HoldButton::OnSubmitDown() {
    PointerEventData e;
    OnPointerDown(e);
}

void HoldButton::OnSubmitUp() {
    PointerEventData e;
    OnPointerUp(e);
}

void HoldButton::OnDisable() {
    // A button hidden while held lets go, so no input stays stuck on.
    if (holders > 0) {
        // Cleared before the callback, so the late release finds nothing to let go and false is
        // not reported twice.
        holders = 0;
        if (onHold) onHold(false);
    }
    Selectable::OnDisable();
}

void Toggle::OnSubmitUp() {
    bool was = pressed;
    pressed = false;
    if (was) SetIsOn(!isOn);
}

// Setting the present value calls nothing, so two toggles that set each other from their callbacks
// come to rest. Pass notify as false to show a stored value without reacting to it.
void Toggle::SetIsOn(bool v, bool notify) {
    if (v == isOn) return;
    isOn = v;
    if (notify && onValueChanged) onValueChanged(v);
}

void Toggle::OnFrame() {
    Selectable::OnFrame();
    // This switches the checkmark's whole object, so it needs an object of its own; on the
    // toggle's it would hide the toggle as well.
    if (checkmark) checkmark->Owner().SetActive(isOn);
}

void Slider::SetValue(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    bool changed = v != value;
    // Stored before the callback runs, so Value() already agrees with the argument.
    value = v;
    if (notify && changed && onValueChanged) onValueChanged(v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromScreen(e.position);
}

void Slider::SetFromScreen(const Vec2& p) {
    RectTransform* r = Rect();
    if (!r) return;
    Vec2 l = r->ScreenToLocal(p);
    const UIRect& rc = r->Rect();
    // Local coordinates start at the pivot, so the low edge is subtracted first: in a rect 200
    // wide with a centred pivot x is -100, and a press at 50 gives 150 / 200 = 0.75. Points
    // outside are clamped by SetValue.
    float v = direction == SliderDirection::Horizontal ? (l.x - rc.x) / std::max(1e-4f, rc.width)
                                                        : (l.y - rc.y) / std::max(1e-4f, rc.height);
    SetValue(v);
}

// Arrows along the slider count as used even at its ends, so focus does not slip away there;
// arrows across it are left for moving focus.
bool Slider::OnMove(MoveDirection d) {
    bool horizontal = direction == SliderDirection::Horizontal;
    if (horizontal && (d == MoveDirection::Left || d == MoveDirection::Right)) {
        SetValue(value + (d == MoveDirection::Right ? step : -step));
        return true;
    }
    if (!horizontal && (d == MoveDirection::Up || d == MoveDirection::Down)) {
        SetValue(value + (d == MoveDirection::Up ? step : -step));
        return true;
    }
    return false;
}

void Slider::OnFrame() {
    Selectable::OnFrame();
    if (fill) fill->fillAmount = value;
    if (handle && Rect()) {
        const UIRect& rc = Rect()->Rect();
        if (direction == SliderDirection::Horizontal) {
            // Placed by anchor rather than offset, so the handle keeps its share of the rect when
            // the size changes.
            handle->SetAnchor(Vec2(value, 0.5f));
            handle->anchoredPosition = Vec2(0.0f);
        } else {
            handle->SetAnchor(Vec2(0.5f, value));
            handle->anchoredPosition = Vec2(0.0f);
        }
        (void)rc;
    }
}

void Joystick::Follow(const Vec2& screen) {
    RectTransform* r = Rect();
    if (!r) return;
    Vec2 l = r->ScreenToLocal(screen) - r->Rect().Center();
    float radius = std::max(1.0f, std::min(r->Rect().width, r->Rect().height) * 0.5f);
    Vec2 v = l / radius;
    float len = glm::length(v);
    // Limits the stick to a circle without changing its direction: with a radius of 100, an offset
    // of (300, 0) gives (1, 0).
    if (len > 1.0f) v /= len;
    // Values past the dead zone are not rescaled: with 0.2, a length of 0.19 gives 0 and 0.21
    // stays 0.21.
    if (len < deadZone) v = Vec2(0.0f);
    input = v;
    if (handle) handle->anchoredPosition = v * radius * handleRange;
}

// The first finger owns the stick until it lifts; -1 means free, so other fingers neither move nor
// release it.
void Joystick::OnPointerDown(PointerEventData& e) {
    if (pointer >= 0) return;
    pointer = e.pointerId;
    Follow(e.position);
}

void Joystick::OnDrag(PointerEventData& e) {
    if (e.pointerId == pointer) Follow(e.position);
}

void Joystick::OnPointerUp(PointerEventData& e) {
    if (e.pointerId == pointer) Reset();
}

void Joystick::Reset() {
    pointer = -1;
    input = Vec2(0.0f);
    if (handle) handle->anchoredPosition = Vec2(0.0f);
}

}  // namespace vantor
