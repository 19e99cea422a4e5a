/*
 * Drives the interface toolkit from input to draw list. Most tests build a canvas of plain boxes
 * in a UITestScene, feed touches, mouse, keys or pad buttons, run frames, and then read callbacks,
 * screen rectangles or the built draw commands. Objects that were just made or changed need a
 * frame before they are hit or measured. Screen coordinates start at the lower left with y
 * pointing up, and at 1280×720 one canvas unit is one pixel, which is what the numbers in the
 * tests rest on.
 */
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIAtlas.h"
#include "tests/engine/ui/UITestScene.h"

using namespace vantor;
using vantor::test::UITestScene;

namespace {

SceneObject* MakeCanvas(Engine& e, int order = 0) {
    SceneObject* c = e.CreateObject("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>()->sortingOrder = order;
    return c;
}

// Anchor and pivot keep their defaults, so pos is the offset from the parent's centre to the box's
// centre. On a 1280×720 canvas, Vec2(-300, 0) puts the centre at (340, 360).
SceneObject* Box(Engine& e, SceneObject* parent, Vec2 pos, Vec2 size, Color col = Color::White()) {
    SceneObject* o = e.CreateObject("Box", &parent->GetTransform());
    auto* r = o->AddComponent<RectTransform>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    o->AddComponent<Image>()->color = col;
    return o;
}

struct Counter {
    int clicks = 0;
};

}  // namespace

TEST(UIToolkit, TapOnButtonClicksOnceAndDragOffDoesNot) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* b = Box(*s.engine, canvas, Vec2(0), Vec2(200, 100));
    auto* button = b->AddComponent<Button>();
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    s.Frame();
    Vec2 c = UITestScene::Center(button);
    EXPECT_EQ(c, Vec2(640, 360));

    s.Tap(c);
    EXPECT_EQ(clicks, 1);
    // Idle frames after the release show that the click is not delivered again.
    s.Frame(3);
    EXPECT_EQ(clicks, 1) << "one tap, one click";

    // Pressed on the button, dragged off it and released outside: no click.
    s.Down(c);
    // The button spans x from 540 to 740. The first move, to 700, is still on it; the second, to
    // 940, is well off it.
    s.Move(c + Vec2(60, 0));
    s.Move(c + Vec2(300, 0));
    s.Up(c + Vec2(300, 0));
    EXPECT_EQ(clicks, 1);

    // Pressed outside and released on it: no click either.
    s.Down(c + Vec2(300, 0));
    s.Up(c);
    EXPECT_EQ(clicks, 1);

    // Two fingers on two buttons at once each click their own.
    SceneObject* b2 = Box(*s.engine, canvas, Vec2(400, 0), Vec2(150, 100));
    int clicks2 = 0;
    b2->AddComponent<Button>()->onClick = [&] { ++clicks2; };
    s.Frame();
    Vec2 c2 = UITestScene::Center(b2->GetComponent<Button>());
    // Fed straight to Input because Down runs a frame after its event, and here both fingers have
    // to begin in the same frame.
    Input::FeedTouch(1, TouchPhase::Began, c);
    Input::FeedTouch(2, TouchPhase::Began, c2);
    s.Frame();
    Input::FeedTouch(1, TouchPhase::Ended, c);
    Input::FeedTouch(2, TouchPhase::Ended, c2);
    s.Frame();
    // The first button had one click from the tap at the start, so this touch makes it two.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(clicks2, 1);
}

TEST(UIToolkit, BlockingLayersSwallowTaps) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* b = Box(*s.engine, canvas, Vec2(0), Vec2(200, 100));
    int clicks = 0;
    b->AddComponent<Button>()->onClick = [&] { ++clicks; };
    // A transparent full-screen layer above, in a group that blocks raycasts.
    SceneObject* overlay = MakeCanvas(*s.engine, 5);
    // Centred and 2000 units each way, it covers the whole 1280×720 screen. Its zero alpha makes
    // it invisible, yet it still takes touches.
    SceneObject* cover = Box(*s.engine, overlay, Vec2(0), Vec2(2000, 2000), Color(0, 0, 0, 0));
    auto* group = overlay->AddComponent<CanvasGroup>();
    s.Frame();
    const Vec2 c(640, 360);
    s.Tap(c);
    EXPECT_EQ(clicks, 0) << "the tap went through a blocking layer";
    // The finger has lifted by now, so either the pointer's own record or a fresh query of the
    // point may give the answer.
    EXPECT_TRUE(Input::IsPointerOverUI(1) || s.ui->IsOverUI(c));

    // The same layer with blocksRaycasts off lets the tap through.
    group->blocksRaycasts = false;
    s.Frame();
    s.Tap(c);
    EXPECT_EQ(clicks, 1);

    // A group that is not interactable makes its buttons deaf, but still takes the touch.
    cover->SetActive(false);
    auto* own = b->AddComponent<CanvasGroup>();
    own->interactable = false;
    s.Frame();
    s.Tap(c);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(s.ui->IsOverUI(c));
    // This point is on no active box; the full-screen cover is inactive and must no longer count.
    EXPECT_FALSE(s.ui->IsOverUI(Vec2(20, 20)));
}

TEST(UIToolkit, OverUITestAnswersForTouchesAndMouse) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    Box(*s.engine, canvas, Vec2(0), Vec2(200, 100));
    s.Frame();
    // The box spans 540 to 740 by 310 to 410, so finger 4 lands on it and finger 5 does not.
    Input::FeedTouch(4, TouchPhase::Began, Vec2(640, 360));
    Input::FeedTouch(5, TouchPhase::Began, Vec2(30, 30));
    s.Frame();
    EXPECT_TRUE(Input::IsPointerOverUI(4));
    EXPECT_FALSE(Input::IsPointerOverUI(5));
    EXPECT_FALSE(Input::IsPointerOverUI(9)) << "an unknown finger";
}

TEST(UIToolkit, CanvasScaleModesFitLandscapeAndPortrait) {
    // ScaleFor needs only the mode and the reference size, so a bare canvas without an engine is
    // enough.
    Canvas c;
    c.referenceResolution = Vec2(1280, 720);
    // Against 1280×720, a 2400×1080 screen has the ratios 1.875 and 1.5. Expand takes the smaller,
    // so the whole reference fits; Shrink takes the larger. ShortSide compares the shorter side
    // with 720, so a phone held upright at 720×1280 keeps scale 1 where Expand drops to 0.5625. In
    // the last row the ratios are 2 and 1, and their geometric mean is √2.
    struct Case {
        ScreenMatchMode mode;
        int w, h;
        float scale;
    } cases[] = {
        {ScreenMatchMode::Expand, 1280, 720, 1.0f},     {ScreenMatchMode::Expand, 2400, 1080, 1.5f},
        {ScreenMatchMode::Expand, 720, 1280, 0.5625f},  {ScreenMatchMode::Shrink, 2400, 1080, 1.875f},
        {ScreenMatchMode::ShortSide, 720, 1280, 1.0f},  {ScreenMatchMode::ShortSide, 2400, 1080, 1.5f},
        {ScreenMatchMode::MatchWidthOrHeight, 2560, 720, std::sqrt(2.0f)},
    };
    for (const Case& k : cases) {
        c.matchMode = k.mode;
        EXPECT_NEAR(c.ScaleFor(k.w, k.h), k.scale, 1e-4f) << int(k.mode) << " " << k.w << "x" << k.h;
    }
}

TEST(UIToolkit, AnchorsPivotsAndSafeArea) {
    UITestScene s(720, 1280);
    SceneObject* canvas = MakeCanvas(*s.engine);
    // The short side is 720, so the scale is 1 and the offsets below are pixels even in portrait.
    canvas->GetComponent<Canvas>()->matchMode = ScreenMatchMode::ShortSide;
    SceneObject* safe = s.engine->CreateObject("Safe", &canvas->GetTransform());
    safe->AddComponent<RectTransform>();
    safe->AddComponent<SafeArea>();
    // The insets are shared by every scene, so the test clears them at the end; left set, they
    // would shift safe areas in later tests.
    SafeAreaInsets::Current() = {0, 40, 0, 80};  // a notch and a home bar
    SceneObject* corner = Box(*s.engine, safe, Vec2(60, -60), Vec2(100, 100));
    auto* r = RectTransform::Of(*corner);
    // Anchored to the upper left of the safe area, with its centre 60 in and 60 down. Half its
    // size is 50, which leaves a gap of 10 on both sides: the left edge is at 10 and the top edge
    // at 1280 - 80 - 10 = 1190.
    r->SetAnchor(Vec2(0, 1));
    // Rotated and scaled, around its pivot.
    SceneObject* spin = Box(*s.engine, canvas, Vec2(0), Vec2(100, 50));
    auto* sr = RectTransform::Of(*spin);
    // A quarter turn makes the 100×50 box 50×100, and doubling makes it 100×200 around (360, 640).
    // A point 90 above the centre is therefore inside, since the half height is 100, while one 90
    // to the side is outside the half width of 50.
    sr->localRotation = 90.0f;
    sr->localScale = Vec3(2, 2, 1);
    s.Frame(2);
    UIRect b = r->ScreenBounds();
    EXPECT_NEAR(b.x, 10.0f, 1e-3f);
    EXPECT_NEAR(b.y + b.height, 1280.0f - 80.0f - 10.0f, 1e-3f);
    UIRect sb = sr->ScreenBounds();
    EXPECT_NEAR(sb.width, 100.0f, 1e-3f);
    EXPECT_NEAR(sb.height, 200.0f, 1e-3f);
    EXPECT_TRUE(sr->ContainsScreenPoint(Vec2(360, 640 + 90)));
    EXPECT_FALSE(sr->ContainsScreenPoint(Vec2(360 + 90, 640)));
    SafeAreaInsets::Current() = {};
}

TEST(UIToolkit, LayoutGroupsLineUpChildren) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* row = Box(*s.engine, canvas, Vec2(0), Vec2(400, 100));
    auto* lg = row->AddComponent<LayoutGroup>();
    lg->spacing = 10;
    lg->padding = Vec4(5, 0, 5, 0);
    lg->childAlignment = TextAnchor::MiddleLeft;
    SceneObject* a = Box(*s.engine, row, Vec2(0), Vec2(100, 40));
    SceneObject* b = Box(*s.engine, row, Vec2(0), Vec2(50, 40));
    SceneObject* hidden = Box(*s.engine, row, Vec2(0), Vec2(70, 40));
    hidden->SetActive(false);
    SceneObject* c = Box(*s.engine, row, Vec2(0), Vec2(80, 40));
    s.Frame(2);
    // The row starts at 440. After a padding of 5, a takes 5 to 105, a gap of 10 puts b at 115 to
    // 165, and another puts c at 175. Had the hidden box of 70 been counted, c would start at 255.
    float left = 640 - 200;
    EXPECT_NEAR(RectTransform::Of(*a)->ScreenBounds().x, left + 5, 1e-3f);
    EXPECT_NEAR(RectTransform::Of(*b)->ScreenBounds().x, left + 115, 1e-3f);
    EXPECT_NEAR(RectTransform::Of(*c)->ScreenBounds().x, left + 175, 1e-3f) << "inactive children take no room";
    // MiddleLeft also centres the children across the row, on its own middle line.
    EXPECT_NEAR(RectTransform::Of(*c)->ScreenBounds().Center().y, 360, 1e-3f);
}

TEST(UIToolkit, ScrollStripCoastsAndSnapsToTheNearestChild) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* view = Box(*s.engine, canvas, Vec2(0), Vec2(600, 120), Color(0, 0, 0, 0));
    view->AddComponent<RectMask>();
    SceneObject* content = s.engine->CreateObject("Content", &view->GetTransform());
    auto* cr = content->AddComponent<RectTransform>();
    // Anchor and pivot both sit at the middle of the left edge, so the content's position is that
    // of its left end, whatever its width becomes.
    cr->SetAnchor(Vec2(0, 0.5f));
    cr->pivot = Vec2(0, 0.5f);
    cr->sizeDelta = Vec2(100, 120);
    auto* lg = content->AddComponent<LayoutGroup>();
    // A gap of 20 after cards of 200 makes the pitch 220. Five cards and four gaps come to 1080,
    // well over the 600 of the view.
    lg->spacing = 20;
    lg->fitToContent = true;
    std::vector<SceneObject*> cards;
    int clicks = 0;
    for (int i = 0; i < 5; ++i) {
        cards.push_back(Box(*s.engine, content, Vec2(0), Vec2(200, 100)));
        cards.back()->AddComponent<Button>()->onClick = [&] { ++clicks; };
    }
    auto* strip = view->AddComponent<ScrollRect>();
    strip->content = cr;
    strip->snap = true;
    int snapped = -1;
    strip->onSnapped = [&](int i) { snapped = i; };
    s.Frame(2);
    strip->ScrollToIndex(0, false);
    s.Frame(2);
    // Even the first card can be brought to the middle of the view; the strip does not stop with
    // it at the left edge.
    EXPECT_NEAR(UITestScene::Center(RectTransform::Of(*cards[0])).x, 640, 0.5f);

    // A slow drag of 1.4 cards to the left, released: the strip settles on card 1.
    Vec2 p(640, 360);
    s.Down(p);
    // Twenty steps of 15.4 pixels, a frame each, make up the 308, which is 1.4 times the pitch of
    // 220. The nearest card is then number 1.
    for (int i = 1; i <= 20; ++i) s.Move(p - Vec2(i * 308.0f / 20.0f, 0));
    s.Frame(30);  // the finger rests: the strip stops with it
    s.Up(p - Vec2(308, 0));
    s.Frame(40);
    EXPECT_EQ(snapped, 1);
    EXPECT_EQ(strip->NearestIndex(), 1);
    EXPECT_NEAR(UITestScene::Center(RectTransform::Of(*cards[1])).x, 640, 0.5f);
    EXPECT_EQ(clicks, 0) << "a swipe that starts on a card does not press it";

    // A fast flick carries further than the finger went.
    s.Down(p);
    // The finger covers 160 pixels in four frames, about 0.73 of a card. Starting from card 1, the
    // strip has to end on card 2 or beyond.
    for (int i = 1; i <= 4; ++i) s.Move(p - Vec2(i * 40.0f, 0));
    s.Up(p - Vec2(160, 0));
    s.Frame(40);
    EXPECT_GE(snapped, 2);
    // How far the flick carries is left open, so the card is looked up by the index the strip
    // reported.
    EXPECT_NEAR(UITestScene::Center(RectTransform::Of(*cards[size_t(snapped)])).x, 640, 0.5f);

    // A tap on a card still presses it.
    s.Tap(UITestScene::Center(RectTransform::Of(*cards[size_t(snapped)])));
    // Both swipes also began over cards, so a count of exactly one shows that neither of them
    // pressed anything.
    EXPECT_EQ(clicks, 1);
}

TEST(UIToolkit, KeyboardAndPadMoveFocusAndPress) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    std::vector<Button*> buttons;
    // Sized before the callbacks are made, because they keep a reference to the vector. The index
    // is captured by value, since the loop variable changes and then goes away.
    std::vector<int> presses(3, 0);
    for (int i = 0; i < 3; ++i) {
        SceneObject* b = Box(*s.engine, canvas, Vec2(-300.0f + 300.0f * i, 0), Vec2(150, 80));
        buttons.push_back(b->AddComponent<Button>());
        buttons.back()->onClick = [&presses, i] { ++presses[size_t(i)]; };
    }
    buttons[2]->isCancel = true;
    SceneObject* deaf = Box(*s.engine, canvas, Vec2(0, 200), Vec2(150, 80));
    deaf->AddComponent<Button>()->interactable = false;
    s.Frame();
    // Four buttons are on the canvas, but the one that is not interactable is left out of the
    // navigation.
    EXPECT_EQ(s.ui->NavigableNow().size(), 3u);
    // With nothing focused yet, Tab goes to the first button.
    s.Key(Key::Tab);
    EXPECT_EQ(s.ui->Focused(), buttons[0]);
    s.Key(Key::Right);
    EXPECT_EQ(s.ui->Focused(), buttons[1]);
    s.Key(Key::Return);
    EXPECT_EQ(presses[1], 1);
    Input::FeedGamepadConnected(7, true);
    // The direction is held for a frame and then released, and the focus moves by one button, from
    // the middle one to the left one.
    Input::FeedGamepadButton(7, GamepadButton::DPadLeft, true);
    s.Frame();
    Input::FeedGamepadButton(7, GamepadButton::DPadLeft, false);
    s.Frame();
    EXPECT_EQ(s.ui->Focused(), buttons[0]);
    Input::FeedGamepadButton(7, GamepadButton::A, true);
    s.Frame();
    EXPECT_EQ(presses[0], 0) << "pad A presses on release, like a click";
    Input::FeedGamepadButton(7, GamepadButton::A, false);
    s.Frame();
    EXPECT_EQ(presses[0], 1);
    // The focus is on the first button, so this press reaches the third one by its isCancel flag
    // and not by focus.
    s.Key(Key::Escape);
    EXPECT_EQ(presses[2], 1) << "Esc presses the cancel button";
    // Shift+Tab goes back round.
    Input::FeedKey(Key::Shift, true);
    s.Key(Key::Tab);
    Input::FeedKey(Key::Shift, false);
    EXPECT_EQ(s.ui->Focused(), buttons[2]);
}

TEST(UIToolkit, TextIsBakedAtItsPixelSizeAndTheScreenDrawsInOneBatch) {
    // The second screen is twice the first in both directions, so the same 40-unit text has to be
    // baked at 40 pixels on one and at 80 on the other.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}}) {
        UITestScene s(w, h);
        SceneObject* canvas = MakeCanvas(*s.engine);
        SceneObject* t = s.engine->CreateObject("Text", &canvas->GetTransform());
        t->AddComponent<RectTransform>()->sizeDelta = Vec2(600, 100);
        auto* text = t->AddComponent<Text>();
        text->text = "Hi";
        text->fontSize = 40;
        text->bestFit = false;
        for (int i = 0; i < 4; ++i) {
            // The boxes take turns between radially filled and sliced images, so two different
            // ways of building geometry have to end up in the same batch.
            SceneObject* b = Box(*s.engine, canvas, Vec2(-400.0f + 200 * i, -200), Vec2(120, 60));
            auto* img = b->GetComponent<Image>();
            img->sprite = UIAtlas::Instance().Find("rounded");
            img->type = i % 2 ? ImageType::Sliced : ImageType::Filled;
            img->fillMethod = FillMethod::Radial360;
            img->fillAmount = 0.6f;
        }
        s.Frame();
        const UIDrawList& list = s.ui->BuildUI(w, h);
        EXPECT_EQ(list.commands.size(), 1u) << "sprites and glyphs share one atlas";
        // The glyph quads are as tall as the glyph is at this pixel size.
        const Glyph& g = UIAtlas::Instance().GetGlyph(UIAtlas::Bold(), 'H', int(std::lround(40.0f * h / 720.0f)));
        bool found = false;
        // Glyph and sprite quads are four vertices in a row, with vertices 0 and 2 at opposite
        // corners, so the difference of their y is the quad's height. A match needs the baked
        // height and a left edge on a whole pixel.
        for (size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
            float qh = list.vertices[i + 2].position.y - list.vertices[i].position.y;
            if (std::abs(qh - g.height) < 0.01f && std::abs(list.vertices[i].position.x - std::round(list.vertices[i].position.x)) < 1e-4f)
                found = true;
        }
        EXPECT_TRUE(found) << w << "x" << h << ": no pixel-aligned glyph of the baked height";
    }
}

TEST(UIToolkit, MaskedStripsAndMaterialsBreakBatchesOnlyWhereNeeded) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    Box(*s.engine, canvas, Vec2(-300, 0), Vec2(100, 100));
    SceneObject* masked = Box(*s.engine, canvas, Vec2(0), Vec2(100, 100));
    masked->AddComponent<RectMask>();
    // Three times as wide as its mask, it sticks out by 100 on either side, so the clip has work
    // to do.
    Box(*s.engine, masked, Vec2(0), Vec2(300, 50));
    SceneObject* shiny = Box(*s.engine, canvas, Vec2(300, 0), Vec2(100, 100));
    auto mat = std::make_shared<UIMaterial>();
    mat->effect = UIEffect::LightSweep;
    shiny->GetComponent<Image>()->material = mat;
    s.Frame();
    const UIDrawList& list = s.ui->BuildUI(1280, 720);
    // The two plain boxes (the mask's own image is not clipped), the clipped child, the material.
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_FALSE(list.commands[0].clip);
    // Two quads of six indices each: the first box and the mask's own image share a command.
    EXPECT_EQ(list.commands[0].indexCount, 12u);
    EXPECT_TRUE(list.commands[1].clip);
    // The clip is as wide as the mask, not as the 300-unit child.
    EXPECT_EQ(list.commands[1].clipW, 100);
    EXPECT_EQ(list.commands[2].effect, UIEffect::LightSweep);
}

// A colour texture tiled over its own image: the image's corners sample the texture's
// corners wherever the image stands on the screen, and a tiling of 2 repeats it twice.
TEST(UIToolkit, AColourTextureInItsRectFollowsTheImage) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* box = Box(*s.engine, canvas, Vec2(-200, 100), Vec2(300, 150));
    auto mat = std::make_shared<UIMaterial>();
    mat->effect = UIEffect::ColorTexture;
    mat->colorTexInRect = true;
    mat->values.SetTexture("_ColorTex", Texture::Solid(Color::Red()));
    box->GetComponent<Image>()->material = mat;
    // In a tiling, x and y are the repeats and z and w the offset. The image's low corner must
    // sample the offset, and its high corner the offset plus the repeats. For (2, 1, 0.5, 0), u
    // runs from 0.5 at the left edge to 2.5 at the right.
    for (Vec4 tiling : {Vec4(1, 1, 0, 0), Vec4(2, 1, 0.5f, 0)}) {
        mat->values.SetVector("_ColorTex_ST", tiling);
        // The same box is moved after it has been drawn, so a mapping kept from the first place
        // would fail at the second.
        for (Vec2 at : {Vec2(-200, 100), Vec2(150, -60)}) {
            RectTransform::Of(*box)->anchoredPosition = at;
            s.Frame();
            const UIDrawList& list = s.ui->BuildUI(1280, 720);
            const UIDrawCommand* c = nullptr;
            for (const UIDrawCommand& d : list.commands)
                if (d.effect == UIEffect::ColorTexture) c = &d;
            ASSERT_NE(c, nullptr);
            const UIRect r = RectTransform::Of(*box)->ScreenBounds();
            // What the shader does: the pixel's share of the screen, tiled and offset.
            auto uv = [&](Vec2 p) { return Vec2(p.x / 1280.0f, p.y / 720.0f) * Vec2(c->params[0]) + Vec2(c->params[0].z, c->params[0].w); };
            // At (-200, 100) the box spans x from 290 to 590. With a tiling of 2 and an offset of
            // 0.5, the scale has to be 1280 / 300 * 2 = 8.533 and the shift 0.5 - 290 / 300 * 2 =
            // -1.433, which gives 0.5 at x = 290 and 2.5 at x = 590.
            const Vec2 lo = uv(r.Min()), hi = uv(r.Max());
            EXPECT_NEAR(lo.x, tiling.z, 1e-4f);
            EXPECT_NEAR(lo.y, tiling.w, 1e-4f);
            EXPECT_NEAR(hi.x, tiling.z + tiling.x, 1e-4f);
            EXPECT_NEAR(hi.y, tiling.w + tiling.y, 1e-4f);
        }
    }
}

TEST(UIToolkit, HoverTogglesSlidersAndTextHelpers) {
    UITestScene s;
    SceneObject* canvas = MakeCanvas(*s.engine);
    SceneObject* h = Box(*s.engine, canvas, Vec2(-300, 0), Vec2(100, 100));
    auto* ev = h->AddComponent<PointerEvents>();
    int enters = 0, exits = 0, drags = 0;
    ev->onEnter = [&](PointerEventData&) { ++enters; };
    ev->onExit = [&](PointerEventData&) { ++exits; };
    ev->onDrag = [&](PointerEventData&) { ++drags; };
    s.Frame();
    Input::FeedMousePosition(Vec2(340, 360));
    s.Frame();
    // Moving within the box must not count as entering again, so the count below stays at one.
    Input::FeedMousePosition(Vec2(345, 362));
    s.Frame();
    EXPECT_EQ(enters, 1);
    Input::FeedMousePosition(Vec2(10, 10));
    s.Frame();
    EXPECT_EQ(exits, 1);
    s.Down(Vec2(340, 360), 0);
    // The box ends at x = 390, so both moves are already outside it. A drag belongs to the object
    // it began on, which therefore gets both.
    s.Move(Vec2(400, 360), 0);
    s.Move(Vec2(420, 360), 0);
    s.Up(Vec2(420, 360), 0);
    EXPECT_EQ(drags, 2);
    Input::FeedMousePosition(Vec2(0), false);

    SceneObject* t = Box(*s.engine, canvas, Vec2(0, 200), Vec2(80, 80));
    auto* toggle = t->AddComponent<Toggle>();
    std::vector<bool> changes;
    toggle->onValueChanged = [&](bool v) { changes.push_back(v); };
    SceneObject* sl = Box(*s.engine, canvas, Vec2(0, -200), Vec2(400, 40));
    auto* slider = sl->AddComponent<Slider>();
    s.Frame();
    s.Tap(UITestScene::Center(toggle));
    s.Tap(UITestScene::Center(toggle));
    // The toggle starts off, so two taps report on and then off.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // The slider spans x from 440 to 840. The tap at 740 is 300 of its 400 units along, which
    // gives 0.75.
    s.Tap(UITestScene::Center(slider) + Vec2(100, 0));
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
    s.ui->SetFocus(slider);
    s.Key(Key::Left);
    // One press of the arrow takes away 0.05.
    EXPECT_NEAR(slider->Value(), 0.70f, 1e-4f) << "arrows step a focused slider";
    EXPECT_EQ(s.ui->Focused(), slider) << "and the focus stays on it";

    // Groups of three are counted from the right, so nothing is added below a thousand, and a
    // minus sign stays in front of the first group.
    EXPECT_EQ(Text::FormatNumber(0), "0");
    EXPECT_EQ(Text::FormatNumber(999), "999");
    EXPECT_EQ(Text::FormatNumber(12500), "12,500");
    EXPECT_EQ(Text::FormatNumber(-1234567), "-1,234,567");
    SceneObject* para = s.engine->CreateObject("Para", &canvas->GetTransform());
    para->AddComponent<RectTransform>()->sizeDelta = Vec2(200, 400);
    auto* text = para->AddComponent<Text>();
    text->text = "Drive the car to the finish without falling into the sea";
    text->wrap = true;
    text->bestFit = false;
    text->fontSize = 30;
    // On one line the sentence is wider than the 200 units it is given; otherwise the checks below
    // would say nothing about wrapping.
    EXPECT_GT(text->MeasureLine(text->text, 30), 200.0f);
    s.Frame();
    const UIDrawList& list = s.ui->BuildUI(1280, 720);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    size_t glyphs = 0;
    for (const UIVertex& v : list.vertices) {
        // The window is the paragraph's own rectangle, 200×400 around (640, 360). Vertices outside
        // it belong to the other widgets of this scene and would spoil the extents.
        if (v.position.x < 540 || v.position.x > 740 || v.position.y < 160 || v.position.y > 560) continue;
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
        ++glyphs;
    }
    // Vertices are counted here, four to a quad, so this asks for more than 25 quads' worth.
    EXPECT_GT(glyphs, 100u);
    EXPECT_LE(maxX - minX, 201.0f) << "wrapped inside its width";
    EXPECT_GT(maxY - minY, 100.0f) << "on several lines";
}
