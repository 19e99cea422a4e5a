#pragma once
// The rectangle of an interface element inside its parent's: anchors, pivot, position, size,
// scale and rotation, in canvas units with y up. The canvas's layout pass fills the computed
// part (rect, matrix) every frame before events and before drawing.
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class Canvas;
class CanvasGroup;
class Graphic;
class LayoutGroup;
class RectMask;
class UIBehaviour;

struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom left corner
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 Size() const { return {width, height}; }
    bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A 2D affine map: linear part and translation.
struct UIMatrix {
    Vec2 ax{1, 0}, ay{0, 1}, t{0, 0};
    Vec2 Apply(const Vec2& p) const { return ax * p.x + ay * p.y + t; }
    UIMatrix operator*(const UIMatrix& o) const { return {ax * o.ax.x + ay * o.ax.y, ax * o.ay.x + ay * o.ay.y, Apply(o.t)}; }
    UIMatrix Inverse() const;
    float UniformScale() const { return std::sqrt(std::abs(ax.x * ay.y - ax.y * ay.x)); }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    float localRotation = 0.0f;  // degrees about the screen axis, counter-clockwise

    // The rect transform of an object (null when it has none).
    static RectTransform* Of(SceneObject& object);
    RectTransform* ParentRect() const;

    // Helpers for building layouts.
    RectTransform& SetAnchors(const Vec2& min, const Vec2& max);
    RectTransform& SetAnchor(const Vec2& point) { return SetAnchors(point, point); }
    // Fills the parent, inset by the margins (left, bottom, right, top).
    RectTransform& Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    RectTransform& SetPivot(const Vec2& p) { pivot = p; return *this; }
    RectTransform& SetPosition(const Vec2& p) { anchoredPosition = p; return *this; }
    RectTransform& SetSize(const Vec2& s) { sizeDelta = s; return *this; }

    // Computed by the layout pass.
    const UIRect& Rect() const { return rect; }        // in own space, around the pivot
    const UIMatrix& LocalToScreen() const { return toScreen; }
    Vec2 PivotInParent() const { return pivotInParent; }
    // Screen pixels to own space (the rect's coordinates).
    Vec2 ScreenToLocal(const Vec2& screen) const { return toScreen.Inverse().Apply(screen); }
    bool ContainsScreenPoint(const Vec2& screen) const { return rect.Contains(ScreenToLocal(screen)); }
    // Screen-space bounding box of the rect.
    UIRect ScreenBounds() const;

    // A canvas root: the whole screen of w by h pixels at scale pixels per unit.
    void ComputeRoot(float w, float h, float scale);
    // Places this rect inside a parent rect (parent's own space) under the parent's matrix.
    void Compute(const UIRect& parentRect, const UIMatrix& parentToScreen);

    // Parts registered by the components on the same object.
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    LayoutGroup* layout = nullptr;
    Canvas* canvas = nullptr;
    std::vector<UIBehaviour*> behaviours;

private:
    UIRect rect;
    UIMatrix toScreen;
    Vec2 pivotInParent{0.0f};
};

// Base of the components that live on a rect transform; adds one when the object has none.
class UIComponent : public Component {
public:
    RectTransform* Rect() const { return rectTransform; }
    void OnCreate() override;
    void OnDestroy() override;

protected:
    virtual void Register(RectTransform&) {}
    virtual void Unregister(RectTransform&) {}
    RectTransform* rectTransform = nullptr;
    Ref<RectTransform> rectRef;
};

}  // namespace vantor
