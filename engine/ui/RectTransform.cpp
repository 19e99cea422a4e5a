/*
 * Places interface rectangles relative to their parents and maps them to screen pixels.
 * ComputeRoot sets up the top rect and Compute derives a child from its parent's finished rect and
 * matrix, so parents have to be computed before children. UIComponent ties each interface
 * component to the RectTransform on its object.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/SceneObject.h"

namespace vantor {

UIMatrix UIMatrix::Inverse() const {
    float det = ax.x * ay.y - ay.x * ax.y;
    // A rect scaled to zero has no inverse; the zero matrix returned instead maps every point to
    // (0, 0).
    if (std::abs(det) < 1e-12f) return {{0, 0}, {0, 0}, {0, 0}};
    float id = 1.0f / det;
    UIMatrix m;
    m.ax = Vec2(ay.y * id, -ax.y * id);
    m.ay = Vec2(-ay.x * id, ax.x * id);
    m.t = -(m.ax * t.x + m.ay * t.y);
    return m;
}

RectTransform* RectTransform::Of(SceneObject& o) {
    for (auto& c : o.Components())
        if (auto* r = dynamic_cast<RectTransform*>(c.get())) return r;
    return nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    Transform* p = GetTransform().Parent();
    return p ? Of(p->Owner()) : nullptr;
}

RectTransform& RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    anchorMin = min;
    anchorMax = max;
    return *this;
}

RectTransform& RectTransform::Stretch(float l, float b, float r, float t) {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    pivot = Vec2(0.5f);
    // With the pivot centred, uneven margins become a shift. In a parent 1000 wide, margins of 100
    // and 20 give a width of 880 and a shift of 40, so the rect runs from 100 to 980.
    sizeDelta = Vec2(-(l + r), -(b + t));
    anchoredPosition = Vec2((l - r) * 0.5f, (b - t) * 0.5f);
    return *this;
}

UIRect RectTransform::ScreenBounds() const {
    // All four corners are needed because rotation or a negative scale can make any of them the
    // extreme.
    Vec2 c[4] = {toScreen.Apply(rect.Min()), toScreen.Apply(Vec2(rect.x + rect.width, rect.y)), toScreen.Apply(rect.Max()),
                 toScreen.Apply(Vec2(rect.x, rect.y + rect.height))};
    Vec2 lo = c[0], hi = c[0];
    for (auto& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::Compute(const UIRect& parent, const UIMatrix& parentToScreen) {
    Vec2 aMin = parent.Min() + anchorMin * parent.Size();
    Vec2 aMax = parent.Min() + anchorMax * parent.Size();
    Vec2 size = (aMax - aMin) + sizeDelta;
    Vec2 ref = aMin + (aMax - aMin) * pivot;
    pivotInParent = ref + anchoredPosition;
    // The rect is stored with its pivot at the origin, so rotation and scale turn around the
    // pivot: 200x100 with a centred pivot starts at (-100, -50).
    rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    float a = glm::radians(localRotation);
    float c = std::cos(a), s = std::sin(a);
    UIMatrix local;
    local.ax = Vec2(c, s) * localScale.x;
    local.ay = Vec2(-s, c) * localScale.y;
    local.t = pivotInParent;
    toScreen = parentToScreen * local;
}

void RectTransform::ComputeRoot(float w, float h, float scale) {
    // The scale must not be zero. At 1.5, a 1920x1080 screen becomes 1280x720 units.
    rect = {0.0f, 0.0f, w / scale, h / scale};
    pivotInParent = Vec2(0.0f);
    toScreen = {{scale, 0.0f}, {0.0f, scale}, {0.0f, 0.0f}};
}

void UIComponent::OnCreate() {
    rectTransform = RectTransform::Of(Owner());
    if (!rectTransform) rectTransform = Owner().AddComponent<RectTransform>();
    rectRef.Reset(rectTransform);
    Register(*rectTransform);
}

void UIComponent::OnDestroy() {
    // The rect may be destroyed before this component, so it is reached through the reference, not
    // the raw pointer.
    if (RectTransform* r = rectRef.Get()) Unregister(*r);
    rectTransform = nullptr;
}

}  // namespace vantor
