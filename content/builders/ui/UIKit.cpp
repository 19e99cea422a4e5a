/*
 * Turns short calls into trees of scene objects with UI components. Node and Fill create the
 * objects, one placed at an anchor with a fixed size, the other stretched over its parent.
 * AddImage and Label put graphics on them, and the panel and button builders combine these into a
 * shadow, a face and an icon or text. Buttons record their face image as targetGraphic, which
 * LightSweep later reads back to give the face a shared material, so a sweep can be added only
 * after the button is built.
 */
#include "content/builders/ui/UIKit.h"

#include "game/audio/OneShotUIAudioHandler.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

// Returns the root, not the safe area. The safe-area child is made only when the caller passes a
// pointer to receive it.
SceneObject* UIKit::Canvas(const std::string& name, int order, SceneObject** safeArea, bool arrows) {
    SceneObject* o = engine.CreateObject(name);
    o->AddComponent<RectTransform>();
    auto* c = o->AddComponent<vantor::Canvas>();
    c->sortingOrder = order;
    c->matchMode = ScreenMatchMode::ShortSide;
    c->arrowNavigation = arrows;
    if (safeArea) {
        SceneObject* s = engine.CreateObject("SafeArea", &o->GetTransform());
        s->AddComponent<RectTransform>()->Stretch();
        s->AddComponent<SafeArea>();
        *safeArea = s;
    }
    return o;
}

SceneObject* UIKit::Node(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot) {
    SceneObject* o = engine.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    auto* r = o->AddComponent<RectTransform>();
    r->SetAnchor(anchor);
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o;
}

// The inset applies to all four sides. A negative one grows the node past its parent: -22 on a
// 400×300 panel gives a 444×344 shadow.
SceneObject* UIKit::Fill(SceneObject* parent, const std::string& name, float inset) {
    SceneObject* o = engine.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    o->AddComponent<RectTransform>()->Stretch(inset, inset, inset, inset);
    return o;
}

// An empty sprite name leaves the sprite null, so the image is just its colour. The corner value
// is used only for sliced images and is ignored otherwise.
Image* UIKit::AddImage(SceneObject* o, const std::string& sprite, Color color, bool sliced, float corner) {
    auto* i = o->AddComponent<Image>();
    i->sprite = sprite.empty() ? nullptr : UIAtlas::Instance().Find(sprite);
    i->color = color;
    if (sliced) {
        i->type = ImageType::Sliced;
        i->borderScale = corner;
    }
    return i;
}

Image* UIKit::Picture(SceneObject* parent, const std::string& name, const std::string& sprite, Color color, Vec2 anchor,
                      Vec2 pos, Vec2 size) {
    Image* i = AddImage(Node(parent, name, anchor, pos, size), sprite, color);
    i->preserveAspect = true;
    // Pictures sit on top of button faces. Turning this off leaves the face as the target for
    // touches.
    i->raycastTarget = false;
    return i;
}

Text* UIKit::Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
                   Vec2 anchor, Vec2 pos, Vec2 box, TextAnchor align) {
    auto* t = Node(parent, name, anchor, pos, box)->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

SceneObject* UIKit::Panel(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color) {
    SceneObject* p = Node(parent, name, anchor, pos, size);
    SceneObject* shadow = Fill(p, "Shadow", -22.0f);
    R(shadow)->anchoredPosition += Vec2(0, -8);
    AddImage(shadow, "soft_shadow", Color::White(), true, 0.9f)->raycastTarget = false;
    AddImage(Fill(p, "Face"), "rounded", color, true, 0.75f);
    return p;
}

Button* UIKit::IconButton(SceneObject* parent, const std::string& name, const std::string& icon, const std::string& label,
                          Color color, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* b = Node(parent, name, anchor, pos, size);
    SceneObject* shadow = Fill(b, "Shadow", -14.0f);
    R(shadow)->anchoredPosition += Vec2(0, -6);
    AddImage(shadow, "soft_shadow", Color::White(), true, 0.6f)->raycastTarget = false;
    // The corner scale follows the shorter side, so small buttons keep their shape, and stops at
    // 0.6. A side of 48 gives 0.5; from about 58 upward the cap applies.
    Image* face = AddImage(Fill(b, "Face"), "button", color, true, std::min(0.6f, std::min(size.x, size.y) / 96.0f));
    const float h = size.y;
    if (label.empty()) {
        float s = std::min(size.x, size.y) * 0.56f;
        Picture(b, "Icon", icon, Color::White(), Vec2(0.5f), Vec2(0, 3), Vec2(s));
    } else {
        float s = h * 0.5f;
        bool hasIcon = !icon.empty();
        // Space taken on the left, up to where the label box begins. For a 240×80 button with an
        // icon, s is 40 and left is 17.6 + 40 = 57.6, which is the icon's right edge. The right
        // margin is 20, so the label is 162.4 wide.
        float left = hasIcon ? h * 0.22f + s : h * 0.25f;
        if (hasIcon) Picture(b, "Icon", icon, Color::White(), Vec2(0, 0.5f), Vec2(h * 0.22f + s * 0.5f, 3), Vec2(s));
        Text* t = Label(b, "Label", label, h * 0.38f, Color::White(), Vec2(0.5f), Vec2(0, 3), Vec2(size.x - left - h * 0.25f, h * 0.7f));
        // Moves the centred box by half the difference between the two margins: (57.6 - 20) / 2 =
        // 18.8 in the same example. Without an icon both margins are equal and the shift is zero.
        // Only x is overwritten, so the label keeps its offset of 3 in y, like the icon.
        R(&t->Owner())->anchoredPosition.x = (left - h * 0.25f) * 0.5f;
        t->shadow = true;
        t->shadowColor = Color(0, 0, 0, 0.28f);
        t->shadowOffset = Vec2(0, -2.5f);
    }
    auto* button = b->AddComponent<Button>();
    button->targetGraphic = face;
    b->AddComponent<ButtonScaleAnimation>();
    b->AddComponent<ButtonClickSoundEffect>();
    return button;
}

Button* UIKit::RoundButton(SceneObject* parent, const std::string& name, const std::string& icon, Color color, Vec2 anchor,
                           Vec2 pos, float d) {
    SceneObject* b = Node(parent, name, anchor, pos, Vec2(d));
    SceneObject* shadow = Fill(b, "Shadow", -12.0f);
    R(shadow)->anchoredPosition += Vec2(0, -5);
    AddImage(shadow, "glow", Color(0, 0, 0, 0.45f))->raycastTarget = false;
    Image* face = AddImage(Fill(b, "Face"), "circle", color);
    // The rim lies over the face, so it must not take touches, or the face beneath would stop
    // being the target.
    AddImage(Fill(b, "Rim", 3.0f), "ring", Color(1, 1, 1, 0.35f))->raycastTarget = false;
    Picture(b, "Icon", icon, Color::White(), Vec2(0.5f), Vec2(0), Vec2(d * 0.5f));
    auto* button = b->AddComponent<Button>();
    button->targetGraphic = face;
    b->AddComponent<ButtonScaleAnimation>();
    b->AddComponent<ButtonClickSoundEffect>();
    return button;
}

// Unlike the click buttons, it adds no click sound and is not navigable. An empty icon name leaves
// the icon node out.
HoldButton* UIKit::HoldControl(SceneObject* parent, const std::string& name, const std::string& icon, Color color, Vec2 anchor,
                               Vec2 pos, Vec2 size, float iconScale) {
    SceneObject* b = Node(parent, name, anchor, pos, size);
    // Face and rim use the same corner formula. Change both together, or the outline no longer
    // follows the face.
    Image* face = AddImage(Fill(b, "Face"), "rounded", color, true, std::min(0.7f, std::min(size.x, size.y) / 110.0f));
    AddImage(Fill(b, "Rim"), "rounded_outline", Color(1, 1, 1, 0.55f), true, std::min(0.7f, std::min(size.x, size.y) / 110.0f))
        ->raycastTarget = false;
    float s = std::min(size.x, size.y) * iconScale;
    if (!icon.empty()) Picture(b, "Icon", icon, Color::White(), Vec2(0.5f), Vec2(0), Vec2(s));
    auto* hold = b->AddComponent<HoldButton>();
    hold->targetGraphic = face;
    hold->navigable = false;
    hold->pressedColor = Color(0.75f, 0.75f, 0.75f, 1.35f);
    b->AddComponent<ButtonScaleAnimation>()->targetScale = Vec2(0.92f);
    return hold;
}

SceneObject* UIKit::Blocker(SceneObject* parent) {
    // Reaches 4000 units past each side of the parent, so it still covers the screen when the
    // parent is smaller, such as a safe area.
    SceneObject* b = Fill(parent, "Blocker", -4000.0f);
    // Transparent, but raycastTarget is left as it is, unlike on the decorations; an image is
    // needed here for touches to land on. The caller has to activate the node to use it.
    AddImage(b, "", Color(0, 0, 0, 0));
    b->SetActive(false);
    return b;
}

// Null is not always a failure. It means no button, a face that is not an Image, or a material
// passed in by the caller; in that last case the face has been set up. For a group, call it once
// without a material and pass the returned effect's material for the others.
ButtonLightingEffect* UIKit::LightSweep(Button* button, UIMaterialPtr shared) {
    if (!button) return nullptr;
    auto* face = dynamic_cast<Image*>(button->targetGraphic);
    if (!face) return nullptr;
    // Must be read before the next block fills in shared; afterwards it would be true for every
    // call, and no button would drive the sweep.
    const bool driven = shared != nullptr;
    if (!shared) {
        shared = std::make_shared<UIMaterial>();
        shared->effect = UIEffect::LightSweep;
    }
    face->material = shared;
    if (driven) return nullptr;
    // A tilted band a few button widths apart from the next: it crosses a button in under a
    // second, then the face rests until the next one comes by.
    auto* sweep = button->Owner().AddComponent<ButtonLightingEffect>();
    sweep->material = shared;
    sweep->angle = 28;
    sweep->brightness = 0.85f;
    sweep->scaleX = sweep->scaleY = 1.5f;
    sweep->startOffset = Vec2(0.0f);
    sweep->endOffset = Vec2(1.0f, 0.0f);
    sweep->duration = 2.2f;
    sweep->delay = 0.4f;
    sweep->brightCurve = Curve::Constant(1.0f);
    // Added to a node that is on, it has started with the defaults: start again with these.
    if (button->Owner().ActiveInHierarchy()) sweep->OnEnable();
    return sweep;
}

}  // namespace vantor
