/*
 * Works out how many pixels one canvas unit covers, tracks the enabled canvases and keeps rects
 * inside the screen's insets. SetScreen stores the scale that SafeArea later divides by, so it has
 * to run first for the current screen size. The enabled canvases sit in one shared list of raw
 * pointers, which the enable, disable and destroy hooks keep current.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace vantor {

float Canvas::ScaleFor(int w, int h) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return std::max(0.01f, scaleFactor);
    float rx = float(w) / std::max(1.0f, referenceResolution.x);
    float ry = float(h) / std::max(1.0f, referenceResolution.y);
    switch (matchMode) {
        case ScreenMatchMode::Expand: return std::max(0.01f, std::min(rx, ry));
        case ScreenMatchMode::Shrink: return std::max(0.01f, std::max(rx, ry));
        case ScreenMatchMode::ShortSide:
            return std::max(0.01f, float(std::min(w, h)) / std::max(1.0f, std::min(referenceResolution.x, referenceResolution.y)));
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // Blending logarithms lets opposite ratios cancel: ratios 2 and 0.5 with a match of
            // 0.5 give exactly 1, where a plain average would give 1.25.
            return std::max(0.01f, std::exp2(std::log2(rx) * (1.0f - m) + std::log2(ry) * m));
        }
    }
}

void Canvas::SetScreen(int w, int h) { scale = ScaleFor(w, h); }

namespace {
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> list;
    return list;
}
uint64_t nextEnableOrder = 1;
}  // namespace

const std::vector<Canvas*>& Canvas::Enabled() { return EnabledCanvases(); }

void Canvas::OnEnable() {
    enableOrder = nextEnableOrder++;
    auto& l = EnabledCanvases();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::OnDisable() { std::erase(EnabledCanvases(), this); }

void Canvas::OnDestroy() {
    // Erasing a pointer that is already gone does nothing, so this works whether or not OnDisable
    // ran before.
    std::erase(EnabledCanvases(), this);
    UIComponent::OnDestroy();
}

SafeAreaInsets& SafeAreaInsets::Current() {
    static SafeAreaInsets insets;
    return insets;
}

void SafeArea::OnFrame() {
    RectTransform* r = Rect();
    if (!r) return;
    Canvas* canvas = nullptr;
    // The climb does not stop at the first canvas found, so with nested canvases the outermost one
    // supplies the scale.
    for (RectTransform* p = r->ParentRect(); p; p = p->ParentRect())
        if (p->canvas) canvas = p->canvas;
    float s = canvas ? canvas->Scale() : 1.0f;
    const SafeAreaInsets& in = SafeAreaInsets::Current();
    r->Stretch(in.left / s, in.bottom / s, in.right / s, in.top / s);
}

}  // namespace vantor
