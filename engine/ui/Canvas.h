#pragma once
// The root of a screen of interface and the components that shape what is under it:
// canvas groups (alpha, interactable, blocks raycasts), rect masks and safe areas.
#include <functional>

#include "engine/ui/RectTransform.h"

namespace vantor {

enum class CanvasScaleMode {
    ConstantPixelSize,   // one unit is scaleFactor pixels
    ScaleWithScreenSize, // the reference resolution is fitted (see match)
};

enum class ScreenMatchMode {
    MatchWidthOrHeight,  // log-blend of the width and height ratios by matchWidthOrHeight
    Expand,              // the whole reference area stays visible (the smaller ratio)
    Shrink,              // the reference area fills the screen (the larger ratio)
    // The screen's short side spans the reference's short side, in landscape and in
    // portrait alike: controls keep their size when a phone turns.
    ShortSide,
};

class Canvas : public UIComponent {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    ScreenMatchMode matchMode = ScreenMatchMode::Expand;
    Vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;  // ConstantPixelSize
    // Drawn above canvases with a lower order; ties keep creation order.
    int sortingOrder = 0;
    // Arrow keys and the pad's stick move the focus between this canvas's buttons. Off for
    // the driving screens, where arrows steer.
    bool arrowNavigation = true;

    // Pixels per canvas unit for a screen of this size.
    float ScaleFor(int screenWidth, int screenHeight) const;
    float Scale() const { return scale; }

    // Set by the layout pass.
    void SetScreen(int w, int h);
    // Enabled canvases in the order they were enabled.
    static const std::vector<Canvas*>& Enabled();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    uint64_t EnableOrder() const { return enableOrder; }

private:
    uint64_t enableOrder = 0;
    void Register(RectTransform& r) override { r.canvas = this; }
    void Unregister(RectTransform& r) override {
        if (r.canvas == this) r.canvas = nullptr;
    }
    float scale = 1.0f;
};

class CanvasGroup : public UIComponent {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // true: the groups above this one do not count.
    bool ignoreParentGroups = false;

private:
    void Register(RectTransform& r) override { r.group = this; }
    void Unregister(RectTransform& r) override {
        if (r.group == this) r.group = nullptr;
    }
};

// Clips what is drawn under it (and what can be touched) to its rectangle, axis-aligned.
class RectMask : public UIComponent {
private:
    void Register(RectTransform& r) override { r.mask = this; }
    void Unregister(RectTransform& r) override {
        if (r.mask == this) r.mask = nullptr;
    }
};

// Insets, in pixels, of the screen's parts that a notch, a rounded corner or a system bar
// cover. The platform (or the window's size on desktop) sets them.
struct SafeAreaInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
    static SafeAreaInsets& Current();
};

// Keeps its rect inside the safe area: put one under each canvas, and the controls under it.
class SafeArea : public UIComponent {
public:
    void OnFrame() override;
};

}  // namespace vantor
