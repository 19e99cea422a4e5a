#pragma once
// Interface elements that take input: pointer events (down, up, click, enter, exit, drag) for
// any component, selectables with keyboard and pad focus, buttons, hold buttons, toggles,
// sliders and the fixed on-screen joystick.
#include <functional>

#include "engine/ui/Graphic.h"

namespace vantor {

struct PointerEventData {
    int pointerId = 0;       // the touch's finger id (0: the mouse)
    Vec2 position{0.0f};     // pixels from the bottom left
    Vec2 delta{0.0f};
    Vec2 pressPosition{0.0f};
    bool dragging = false;
};

enum UIEventMask : unsigned {
    EvDown = 1u << 0,
    EvUp = 1u << 1,
    EvClick = 1u << 2,
    EvEnter = 1u << 3,
    EvExit = 1u << 4,
    EvDrag = 1u << 5,  // begin drag, drag, end drag
};

// A component that receives pointer events on its rect (and its children's graphics).
class UIBehaviour : public UIComponent {
public:
    // Which events this component takes; the event goes to the nearest one up the tree.
    virtual unsigned HandledEvents() const { return 0; }
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    // False while the element or a canvas group above it is not interactable.
    bool IsInteractableInHierarchy() const;

protected:
    void Register(RectTransform& r) override;
    void Unregister(RectTransform& r) override;
};

// Callbacks for every pointer event, wired in code (the hold buttons of the controls).
class PointerEvents : public UIBehaviour {
public:
    std::function<void(PointerEventData&)> onDown, onUp, onClick, onEnter, onExit, onBeginDrag, onDrag, onEndDrag;
    unsigned HandledEvents() const override;
    void OnPointerDown(PointerEventData& e) override { if (onDown) onDown(e); }
    void OnPointerUp(PointerEventData& e) override { if (onUp) onUp(e); }
    void OnPointerClick(PointerEventData& e) override { if (onClick) onClick(e); }
    void OnPointerEnter(PointerEventData& e) override { if (onEnter) onEnter(e); }
    void OnPointerExit(PointerEventData& e) override { if (onExit) onExit(e); }
    void OnBeginDrag(PointerEventData& e) override { if (onBeginDrag) onBeginDrag(e); }
    void OnDrag(PointerEventData& e) override { if (onDrag) onDrag(e); }
    void OnEndDrag(PointerEventData& e) override { if (onEndDrag) onEndDrag(e); }
};

enum class MoveDirection { Left, Right, Up, Down };

// Something the keyboard and the pad can focus and press.
class Selectable : public UIBehaviour {
public:
    bool interactable = true;
    // Reached by Tab and the arrows; off for the driving pedals, which keys drive directly.
    bool navigable = true;
    // Esc and the pad's B press the first cancel button of the focused screen.
    bool isCancel = false;
    // Tinted by state; null tints nothing.
    Graphic* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color highlightedColor{0.95f, 0.95f, 0.95f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

    unsigned HandledEvents() const override { return EvDown | EvUp | EvEnter | EvExit; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerEnter(PointerEventData&) override { hovered = true; }
    void OnPointerExit(PointerEventData&) override { hovered = false; }
    void OnFrame() override;
    void OnDisable() override;

    // Keyboard and pad: the submit key went down / up while focused.
    virtual void OnSubmitDown() { pressed = true; }
    virtual void OnSubmitUp() { pressed = false; }
    // An arrow while focused; true when the element used it (a slider), so focus stays.
    virtual bool OnMove(MoveDirection) { return false; }
    bool IsPressed() const { return pressed; }

protected:
    bool pressed = false;
    bool hovered = false;
};

class Button : public Selectable {
public:
    std::function<void()> onClick;
    unsigned HandledEvents() const override { return Selectable::HandledEvents() | EvClick; }
    void OnPointerClick(PointerEventData&) override { Press(); }
    void OnSubmitUp() override;
    // What a click does (also the tutorial's way of pressing the real button).
    void Press();
};

// A button that reports being held: pointer or submit key down, and up again.
class HoldButton : public Selectable {
public:
    std::function<void(bool held)> onHold;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSubmitDown() override;
    void OnSubmitUp() override;
    void OnDisable() override;

private:
    int holders = 0;
};

class Toggle : public Selectable {
public:
    bool isOn = false;
    Graphic* checkmark = nullptr;  // shown while on
    std::function<void(bool)> onValueChanged;
    unsigned HandledEvents() const override { return Selectable::HandledEvents() | EvClick; }
    void OnPointerClick(PointerEventData&) override { SetIsOn(!isOn); }
    void OnSubmitUp() override;
    void SetIsOn(bool value, bool notify = true);
    void OnFrame() override;
};

enum class SliderDirection { Horizontal = 0, Vertical = 1 };

// A 0..1 value set by dragging along the rect; the arrows step it while focused.
class Slider : public Selectable {
public:
    SliderDirection direction = SliderDirection::Horizontal;
    RectTransform* handle = nullptr;  // placed along the rect
    Image* fill = nullptr;            // fill amount follows the value
    float step = 0.05f;
    std::function<void(float)> onValueChanged;
    float Value() const { return value; }
    void SetValue(float v, bool notify = true);
    unsigned HandledEvents() const override { return Selectable::HandledEvents() | EvDrag; }
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override { SetFromScreen(e.position); }
    bool OnMove(MoveDirection d) override;
    void OnFrame() override;

private:
    void SetFromScreen(const Vec2& p);
    float value = 0.0f;
};

// The fixed on-screen stick: the handle follows the finger inside the base's radius.
class Joystick : public UIBehaviour {
public:
    RectTransform* handle = nullptr;
    float handleRange = 1.0f;  // share of the radius the handle may travel
    float deadZone = 0.0f;
    unsigned HandledEvents() const override { return EvDown | EvUp | EvDrag; }
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override { Reset(); }
    float Horizontal() const { return input.x; }
    float Vertical() const { return input.y; }
    Vec2 Direction() const { return input; }
    void Reset();

private:
    void Follow(const Vec2& screen);
    Vec2 input{0.0f};
    int pointer = -1;
};

}  // namespace vantor
