#pragma once
// The interface's frame: lays out every enabled canvas, turns touches, the mouse, the
// keyboard and game pads into element events and focus moves, answers the over-UI test of
// Input, and builds the draw list the renderer puts over the cameras.
#include <functional>
#include <vector>

#include "engine/render/UIDrawList.h"
#include "engine/time/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

namespace vantor {

class UISystem : public EngineSystem, public UIDrawSource {
public:
    explicit UISystem(Engine& engine);
    ~UISystem() override;
    // The engine's UI system, added (and hooked to its renderer) on first use.
    static UISystem& Ensure(Engine& engine);

    void OnBeforeFrame(float stepFraction) override;
    const UIDrawList& BuildUI(int screenWidth, int screenHeight) override;

    // Screen size when there is no renderer (headless runs and tests).
    void SetScreenSize(int w, int h);
    int ScreenWidth() const;
    int ScreenHeight() const;

    // The topmost element that takes touches at a screen point (null: none).
    RectTransform* Raycast(const Vec2& screen) const;
    bool IsOverUI(const Vec2& screen) const { return Raycast(screen) != nullptr; }

    // Keyboard and pad focus.
    Selectable* Focused() const { return focused.Get(); }
    void SetFocus(Selectable* s, bool visible = true);
    bool FocusVisible() const { return focusVisible && focused; }
    // Selectables the keyboard reaches now, in order (the topmost screen's).
    std::vector<Selectable*> NavigableNow() const;

    const UIDrawList& LastDrawList() const { return list; }
    // Lays out now (tests that look at rects right after building).
    void Layout();

    float dragThreshold = 10.0f;  // pixels at 720 lines; scaled with the screen

    // Something drawn over the whole interface takes every touch and key (a full-screen
    // ad): while it answers true no element gets events, and a finger that went down
    // under it stays ignored until it lifts.
    static void SetInputCover(std::function<bool()> covered);

private:
    struct Node {
        RectTransform* rt;
        float alpha;
        bool blocks;
        bool interactable;
        bool clip;
        UIRect clipRect;
        Canvas* canvas;
    };
    struct Pointer {
        int id = 0;
        Vec2 pressPosition{0.0f}, last{0.0f};
        Ref<RectTransform> down, click, drag;
        std::vector<Ref<UIBehaviour>> hover;
        bool dragging = false;
    };
    void LayoutAll(int w, int h);
    void Walk(RectTransform& r, float alpha, bool blocks, bool interactable, bool clip, UIRect clipRect, Canvas* canvas,
              bool root);
    // The nearest element up from hit with a component taking the event.
    RectTransform* Target(RectTransform* hit, unsigned event) const;
    // Delivers to every usable component of the element that takes the event.
    template <class F>
    void Send(RectTransform* target, unsigned event, F&& f);
    void UpdateHover(Pointer& p, RectTransform* hit, PointerEventData& e);
    void ProcessPointers();
    void ProcessNavigation();
    void Move(MoveDirection d);
    void Submit(bool down);
    void Cancel();
    bool NodeEnabled(const Node& n) const;

    Engine& engine;
    int screenW = 1280, screenH = 720;
    std::vector<Node> nodes;
    std::vector<Pointer> pointers;
    Pointer mouseHover;
    UIDrawList list;
    Ref<Selectable> focused;
    Ref<Selectable> submitTarget;
    bool focusVisible = false;
    float stickRepeat = 0.0f;
    int stickDir = -1;
    bool hooked = false;
    std::vector<int> coveredFingers;  // went down while the interface was covered
    bool Covered();
};

}  // namespace vantor
