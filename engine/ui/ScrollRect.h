#pragma once
// A strip of content dragged inside its own rect: inertia after release, elastic ends, and
// optional snapping that centres the nearest child (carousels, the garage's car strip).
#include <functional>

#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"

namespace vantor {

class ScrollRect : public UIBehaviour {
public:
    RectTransform* content = nullptr;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity left after one second
    float elasticity = 0.1f;
    bool snap = false;
    float snapDuration = 0.25f;
    // A snap settled on this child index (after a swipe or ScrollToIndex).
    std::function<void(int)> onSnapped;

    unsigned HandledEvents() const override { return EvDown | EvDrag; }
    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnFrame() override;
    void OnDisable() override;

    int ItemCount() const;
    // The child whose centre is nearest the centre of the view.
    int NearestIndex() const;
    void ScrollToIndex(int index, bool animate = true);
    int SnappedIndex() const { return snappedIndex; }
    Vec2 Velocity() const { return velocity; }
    bool IsDragging() const { return dragging; }

private:
    Vec2 Mask(const Vec2& v) const { return {horizontal ? v.x : 0.0f, vertical ? v.y : 0.0f}; }
    // anchoredPosition that centres child i.
    Vec2 CenteredPosition(int index) const;
    int NearestTo(const Vec2& anchoredPosition) const;
    void StopSnap();
    bool dragging = false;
    Vec2 dragStartContent{0.0f}, dragStartLocal{0.0f};
    Vec2 lastPosition{0.0f};
    Vec2 velocity{0.0f};
    double lastDragTime = 0.0;
    Tween snapTween;
    int snappedIndex = 0;
    // A jump asked for before the strip was laid out, applied once it is.
    int pendingIndex = -1;
    int pendingFrames = 0;
};

enum class LayoutAxis { Horizontal, Vertical };

// Lines up the active children along one axis by their sizes, with padding and spacing.
class LayoutGroup : public UIComponent {
public:
    LayoutAxis axis = LayoutAxis::Horizontal;
    Vec4 padding{0.0f};  // left, bottom, right, top
    float spacing = 0.0f;
    TextAnchor childAlignment = TextAnchor::MiddleCenter;
    bool controlCrossSize = false;  // children fill the cross axis
    bool fitToContent = false;      // own size along the axis follows the children
    // Called by the layout pass with this rect computed.
    void Apply();

private:
    void Register(RectTransform& r) override;
    void Unregister(RectTransform& r) override;
};

}  // namespace vantor
