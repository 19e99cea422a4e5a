/*
 * Builds the canvases used on a track, the settings screen and the loading overlay, and wires them
 * to their controllers. Track screens mostly follow one path: Screen makes a canvas and switches
 * it off, the block adds a controller, builds widgets and stores the pointers the controller
 * needs, and Finish switches the root on and off again so the controller starts with its fields
 * set. Button handlers capture the controller and only forward to it. Settings and loading do the
 * same switching by hand because they need extra steps in between. What comes back is controllers,
 * not widgets.
 */
#include "content/builders/ui/TrackScreens.h"

#include "content/builders/ui/UIKit.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"
#include "game/audio/OneShotUIAudioHandler.h"
#include "game/frontend/LoadingUIController.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/BannerClearance.h"
#include "game/ui/SettingsUIController.h"
#include "game/ui/TrackUIControllers.h"

namespace vantor {
namespace {

// Offsets are measured from these anchors with y up: inward is negative from the right or top edge
// and positive from the left or bottom.
const Vec2 C(0.5f, 0.5f), TL(0, 1), TR(1, 1), BL(0, 0), BR(1, 0), TC(0.5f, 1), BC(0.5f, 0);

// Adds a new component on each call, so call it once per object and keep the result if it is
// needed again.
CanvasGroup* Group(SceneObject* o) { return o->AddComponent<CanvasGroup>(); }

// A screen's root canvas, built inactive so that its components are created with their
// fields set; Finish activates and then hides it.
SceneObject* Screen(UIKit& k, const std::string& name, int order, SceneObject*& safe, bool arrows = true) {
    // The safe area comes back through the reference. The track screens share one variable for it,
    // so after this call safe means the new screen's area and the previous one can no longer be
    // reached through it.
    SceneObject* root = k.Canvas(name, order, &safe, arrows);
    root->SetActive(false);
    return root;
}

// Call it when the controller's pointers are in place, since switching the root on is what lets
// its components start. It leaves the root hidden, and returning the controller lets the caller
// store it in the same statement.
template <class T>
T* Finish(SceneObject* root, T* controller) {
    root->SetActive(true);
    root->SetActive(false);
    return controller;
}

// This dim has no tween: it is simply there whenever its root is. The image is left as a raycast
// target, so touches beside a panel do not fall through to the canvases below.
SceneObject* Dim(UIKit& k, SceneObject* parent, Color c = Palette::dim) {
    SceneObject* d = k.Fill(parent, "Dim", -4000.0f);
    k.AddImage(d, "", c);
    d->GetTransform().SetAsFirstSibling();  // under the safe area's content
    return d;
}

// The parts of a volume row that a controller has to update. The scene objects own them; this only
// carries the pointers to VolumeRows.
struct SliderRow {
    SimpleSlider* slider;
    Text* percent;
    Image* fill;
};

// Builds icon, slider and percentage in one 540-wide row. The invisible touch area is 72 high
// against a track of 22, so a finger need not hit the thin bar. Track and fill give up their
// raycasts so the touch reaches that area.
SliderRow VolumeRow(UIKit& k, SceneObject* parent, const std::string& name, const std::string& icon, float y) {
    SceneObject* row = k.Node(parent, name, C, Vec2(0, y), Vec2(540, 80));
    k.Picture(row, "Icon", icon, Palette::yellow, Vec2(0, 0.5f), Vec2(36, 0), Vec2(56));
    SceneObject* s = k.Node(row, "Slider", C, Vec2(-6, 0), Vec2(300, 72));
    k.AddImage(s, "", Color(0, 0, 0, 0));  // the touch area
    SceneObject* track = k.Node(s, "Track", C, Vec2(0), Vec2(300, 22));
    k.AddImage(track, "rounded", Color(1, 1, 1, 0.18f), true, 0.25f)->raycastTarget = false;
    // Anchored and pivoted at the left middle, so the bar's left end stays on the track's left end
    // however it is filled.
    SceneObject* fillNode = k.Node(track, "Fill", Vec2(0, 0.5f), Vec2(0), Vec2(300, 22), Vec2(0, 0.5f));
    Image* fill = k.AddImage(fillNode, "rounded", Palette::yellow, true, 0.25f);
    fill->raycastTarget = false;
    SceneObject* knob = k.Node(s, "Knob", C, Vec2(0), Vec2(58));
    k.AddImage(knob, "circle", Color::White());
    k.Picture(knob, "Dot", "circle", Palette::yellow, C, Vec2(0), Vec2(24));
    // The row is built under an inactive screen, so the slider gets its rects and pointer before
    // it starts.
    auto* slider = s->AddComponent<SimpleSlider>();
    slider->sliderRectTransform = UIKit::R(s);
    slider->pointerRectTransform = UIKit::R(knob);
    slider->pointer = knob->AddComponent<SimpleSliderPointer>();
    // The text is a placeholder for the controller to replace. Right alignment keeps the percent
    // sign in place when the number of digits changes.
    Text* pct = k.Label(row, "Percent", "100%", 34, Color::White(), Vec2(1, 0.5f), Vec2(-50, 0), Vec2(100, 50), TextAnchor::MiddleRight);
    return {slider, pct, fill};
}

// The music row above the sound row, wired into a screen that sets both volumes (pause,
// settings).
template <class Controller>
void VolumeRows(UIKit& k, SceneObject* panel, Controller* c, float musicY, float soundY) {
    // Any controller with these six members will do; the template needs no common base class. Both
    // callers place the rows 110 apart, which leaves 30 between rows 80 high.
    SliderRow m = VolumeRow(k, panel, "Music", "music", musicY);
    SliderRow s = VolumeRow(k, panel, "Sound", "sound", soundY);
    c->musicSlider = m.slider;
    c->textMusicVolume = m.percent;
    c->filledImageMusicVolume = m.fill;
    c->soundSlider = s.slider;
    c->textSoundVolume = s.percent;
    c->filledImageSoundVolume = s.fill;
}

}  // namespace

// Builds all the track canvases in one go and returns their controllers. The canvas orders decide
// what covers what: driving and on-foot controls 5, carousel 6, HUD 10, intro 15, pause 20, wasted
// 25, fail and complete 30, fade 90. The names become carousel cards in the given order, and an
// empty introTitle leaves the title out.
TrackScreens BuildTrackScreens(Engine& engine, const std::vector<std::string>& names, const std::string& introTitle) {
    UISystem::Ensure(engine);
    EnsureInterfaceSounds(engine);
    UIKit k(engine);
    TrackScreens out;
    SceneObject* safe = nullptr;

    // ---- HUD
    {
        SceneObject* root = Screen(k, "TrackPlayUI", 10, safe);
        auto* c = root->AddComponent<TrackPlayUIController>();
        c->canvasGroup = Group(root);
        Button* pause = k.RoundButton(safe, "Pause", "pause", Palette::blue, TL, Vec2(74, -74), 100);
        pause->onClick = [c] { c->Pause(); };
        Button* back = k.RoundButton(safe, "Respawn", "retry", Palette::orange, TR, Vec2(-74, -74), 100);
        back->onClick = [c] { c->Replay(); };
        // The controller's backButton is this Respawn button, whose click calls Replay; it is not
        // a way home.
        c->backButton = &back->Owner();
        c->textResetCount = k.Label(safe, "ResetCount", "x3", 44, Color::White(), TR, Vec2(-186, -74), Vec2(110, 60), TextAnchor::MiddleRight);
        c->textResetCount->outline = true;
        SceneObject* notice = k.Node(safe, "CheckPoint", TC, Vec2(0, -170), Vec2(420, 80));
        // The notice has a group of its own, so it can fade without touching the rest of the HUD.
        c->checkPointCanvasGroup = Group(notice);
        k.AddImage(k.Fill(notice, "Face"), "rounded", Palette::green, true, 0.8f);
        k.Picture(notice, "Flag", "flag", Color::White(), Vec2(0, 0.5f), Vec2(52, 0), Vec2(50));
        Text* t = k.Label(notice, "Text", "CHECKPOINT!", 38, Color::White(), C, Vec2(30, 0), Vec2(320, 60));
        t->shadow = true;
        // Finish toggles only the root, so the notice needs its own flag off or it would appear
        // together with the HUD.
        notice->SetActive(false);
        out.play = Finish(root, c);
    }

    // ---- driving controls
    {
        SceneObject* root = Screen(k, "VelkUI", 5, safe, false);
        auto* c = root->AddComponent<VelkUIController>();
        c->canvasGroup = Group(root);
        const Color glass(0.06f, 0.10f, 0.24f, 0.42f);
        // Hold controls report a bool instead of a click, so the controller hears of the release
        // as well as the press. The two steering pads are 170 apart and 150 wide, which leaves 20
        // between them.
        auto* left = k.HoldControl(safe, "SteerLeft", "steer_left", glass, BL, Vec2(100, 100), Vec2(150, 150), 0.5f);
        left->onHold = [c](bool h) { c->PressLeft(h); };
        auto* right = k.HoldControl(safe, "SteerRight", "steer_right", glass, BL, Vec2(270, 100), Vec2(150, 150), 0.5f);
        right->onHold = [c](bool h) { c->PressRight(h); };
        auto* gas = k.HoldControl(safe, "Gas", "pedal_gas", Color(0.22f, 0.74f, 0.30f, 0.78f), BR, Vec2(-92, 130), Vec2(136, 230), 1.05f);
        gas->onHold = [c](bool h) { c->PressGas(h); };
        auto* brake = k.HoldControl(safe, "Brake", "pedal_brake", Color(0.92f, 0.24f, 0.28f, 0.78f), BR, Vec2(-262, 90), Vec2(160, 150), 0.9f);
        brake->onHold = [c](bool h) { c->PressBrake(h); };
        // Built without an icon; the letter added below serves as its face.
        auto* hand = k.HoldControl(safe, "Handbrake", "", glass, BR, Vec2(-262, 250), Vec2(120, 120), 0.5f);
        Text* p = k.Label(&hand->Owner(), "P", "P", 60, Color::White(), C, Vec2(0, 2), Vec2(90, 90));
        p->shadow = true;
        hand->onHold = [c](bool h) { c->PressHandBrake(h); };
        Button* exitCar = k.RoundButton(safe, "JumpOut", "eject", Palette::yellow, BR, Vec2(-92, 340), 112);
        exitCar->onClick = [c] { c->ExitCar(); };
        // The controller gets the whole object and not just the Button, so it can show or hide it.
        c->exitCarButton = &exitCar->Owner();
        SceneObject* speed = k.Node(safe, "Speed", TC, Vec2(0, -58), Vec2(250, 92));
        k.AddImage(speed, "rounded", Color(0.05f, 0.08f, 0.2f, 0.7f), true, 0.8f)->raycastTarget = false;
        // Right-aligned against the unit, so extra digits grow to the left and "km/h" stays put.
        c->textSpeed = k.Label(speed, "Value", "0", 60, Color::White(), Vec2(0, 0.5f), Vec2(78, 2), Vec2(140, 80), TextAnchor::MiddleRight);
        // With the pivot in the middle, scaling the number works from its centre and does not
        // shift it sideways.
        UIKit::R(&c->textSpeed->Owner())->pivot = Vec2(0.5f);
        k.Label(speed, "Unit", "km/h", 26, Palette::yellow, Vec2(1, 0.5f), Vec2(-52, -8), Vec2(80, 40), TextAnchor::MiddleLeft);
        out.velk = Finish(root, c);
    }

    // ---- on foot
    {
        SceneObject* root = Screen(k, "TPSUI", 5, safe, false);
        auto* c = root->AddComponent<TPSUIController>();
        c->canvasGroup = Group(root);
        SceneObject* base = k.Node(safe, "Joystick", BL, Vec2(190, 190), Vec2(270, 270));
        // The base is the one part of the stick that takes touches. The rim and the handle switch
        // theirs off so a drag starting on them still reaches the Joystick on the base.
        k.AddImage(base, "circle", Color(0.06f, 0.10f, 0.24f, 0.38f));
        k.AddImage(k.Fill(base, "Rim"), "ring", Color(1, 1, 1, 0.5f))->raycastTarget = false;
        for (int i = 0; i < 4; ++i) {
            // Icons and directions are matched by index, so reorder both or neither. Each arrow
            // sits 100 units from the centre, inside the base's radius of 135.
            const char* icons[4] = {"arrow_up", "arrow_right", "arrow_down", "arrow_left"};
            Vec2 d[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
            k.Picture(base, icons[i], icons[i], Color(1, 1, 1, 0.55f), C, d[i] * 100.0f, Vec2(40));
        }
        SceneObject* handle = k.Node(base, "Handle", C, Vec2(0), Vec2(118));
        k.AddImage(handle, "circle", Color(1, 1, 1, 0.92f))->raycastTarget = false;
        k.Picture(handle, "Dot", "circle", Palette::blue, C, Vec2(0), Vec2(56));
        c->joyStick = base->AddComponent<Joystick>();
        c->joyStick->handle = UIKit::R(handle);
        c->joyStick->handleRange = 0.62f;
        Button* run = k.RoundButton(safe, "Run", "sprint", Color(0.06f, 0.10f, 0.24f, 0.55f), BR, Vec2(-104, 110), 136);
        run->onClick = [c] { c->TriggerRun(); };
        // Takes the button's last child to be its icon. That holds only while nothing else has
        // been added to the button, so keep this ahead of any extra child. The carousel's Prev and
        // Next use the same lookup.
        c->runButtonImage = run->Owner().GetTransform().Children().back()->Owner().GetComponent<Image>();
        Button* enter = k.IconButton(safe, "EnterCar", "car", "ENTER", Palette::green, BR, Vec2(-164, 280), Vec2(280, 112));
        enter->onClick = [c] { c->EnterCar(); };
        c->enterCarButton = &enter->Owner();
        // Hidden on its own flag, so showing the on-foot screen does not bring up the ENTER
        // button; the controller turns it on through enterCarButton.
        enter->Owner().SetActive(false);
        out.tps = Finish(root, c);
    }

    // ---- character carousel
    {
        SceneObject* root = Screen(k, "SCRUI", 6, safe);
        auto* c = root->AddComponent<SCRUIController>();
        Text* title = k.Label(safe, "Title", "CHOOSE YOUR DRIVER", 52, Color::White(), TC, Vec2(0, -74), Vec2(560, 80));
        // Between the corner buttons, whatever the screen's width.
        UIKit::R(&title->Owner())->SetAnchors(Vec2(0, 1), Vec2(1, 1));
        // With anchors stretched from edge to edge, the width is relative to the parent: -300
        // leaves 150 free on each side, so a parent of 720 gives a title of 420. The corner button
        // ends at 124. The 560 from the label above would now mean 560 wider than the parent, so
        // it has to be replaced.
        UIKit::R(&title->Owner())->sizeDelta = Vec2(-300, 80);
        title->outline = true;
        title->outlineColor = Color(0.05f, 0.1f, 0.3f, 0.7f);
        Button* home = k.RoundButton(safe, "Home", "home", Palette::blue, TL, Vec2(74, -74), 100);
        home->onClick = [c] { c->BackHome(); };
        home->isCancel = true;
        Button* prev = k.RoundButton(safe, "Prev", "arrow_left", Color(0.06f, 0.10f, 0.24f, 0.5f), Vec2(0, 0.5f), Vec2(84, 0), 116);
        prev->onClick = [c] { c->Prev(); };
        c->buttonPrev = prev->Owner().GetTransform().Children().back()->Owner().GetComponent<Image>();
        Button* next = k.RoundButton(safe, "Next", "arrow_right", Color(0.06f, 0.10f, 0.24f, 0.5f), Vec2(1, 0.5f), Vec2(-84, 0), 116);
        next->onClick = [c] { c->Next(); };
        c->buttonNext = next->Owner().GetTransform().Children().back()->Owner().GetComponent<Image>();
        // The cards: swipe them, and the nearest snaps to the middle.
        // The cards and CHOOSE stand clear of the ad banner while one is wanted.
        SceneObject* clear = k.Fill(safe, "BannerClear");
        // Only the cards and CHOOSE hang under this node. The title, Home and the two arrows are
        // children of the safe area and do not move with it.
        clear->AddComponent<BannerClearance>();
        SceneObject* view = k.Node(clear, "Cards", BC, Vec2(0, 262), Vec2(560, 120));
        // Transparent, but there to catch swipes: the cards switch off their own raycasts, so a
        // drag on a card or in a gap lands on the view that carries the ScrollRect.
        k.AddImage(view, "", Color(0, 0, 0, 0));
        view->AddComponent<RectMask>();
        SceneObject* content = k.Node(view, "Content", Vec2(0, 0.5f), Vec2(0), Vec2(100, 120), Vec2(0, 0.5f));
        auto* lg = content->AddComponent<LayoutGroup>();
        lg->spacing = 30;
        lg->fitToContent = true;
        // The side padding is (560 - 260) / 2 = 150, the view's width less a card's, halved. It
        // lets the first and last card reach the middle; change it if either width changes. With
        // the spacing, neighbouring cards are 290 apart.
        lg->padding = Vec4(150, 0, 150, 0);
        const Color tints[] = {Palette::orange, Palette::blue, Palette::purple, Palette::green, Palette::red, Palette::yellow};
        for (size_t i = 0; i < names.size(); ++i) {
            SceneObject* card = k.Node(content, "Card" + std::to_string(i), C, Vec2(0), Vec2(260, 104));
            k.AddImage(card, "rounded", Color::White(), true, 0.6f)->raycastTarget = false;
            SceneObject* badge = k.Node(card, "Badge", Vec2(0, 0.5f), Vec2(56, 0), Vec2(72));
            // The 6 is the length of tints and must change with it. A seventh name starts again at
            // orange.
            k.AddImage(badge, "circle", tints[i % 6])->raycastTarget = false;
            k.Picture(badge, "Person", "person", Color::White(), C, Vec2(0), Vec2(46));
            k.Label(card, "Name", names[i], 38, Palette::ink, C, Vec2(40, 0), Vec2(160, 70));
        }
        // The scroll component goes on the fixed, masked view and moves the content node inside
        // it.
        c->carousel = view->AddComponent<ScrollRect>();
        c->carousel->content = UIKit::R(content);
        c->carousel->snap = true;
        Button* choose = k.IconButton(clear, "Choose", "play", "CHOOSE", Palette::green, BC, Vec2(0, 112), Vec2(340, 116));
        choose->onClick = [c] { c->Choose(); };
        out.scr = Finish(root, c);
    }

    // ---- pause
    {
        SceneObject* root = Screen(k, "TrackPauseUI", 20, safe);
        auto* c = root->AddComponent<TrackPauseUIController>();
        Dim(k, root);
        SceneObject* panel = k.Panel(safe, "Panel", C, Vec2(0), Vec2(620, 560), Palette::navy);
        Text* t = k.Label(panel, "Title", "PAUSED", 64, Color::White(), TC, Vec2(0, -72), Vec2(500, 90));
        t->shadow = true;
        VolumeRows(k, panel, c, 90, -20);
        Button* home = k.RoundButton(panel, "Home", "home", Palette::blue, BC, Vec2(-190, 100), 112);
        home->onClick = [c] { c->BackHome(); };
        Button* go = k.IconButton(panel, "Continue", "play", "CONTINUE", Palette::green, BC, Vec2(70, 100), Vec2(330, 112));
        go->onClick = [c] { c->Continue(); };
        // The cancel button here is CONTINUE and not Home, so backing out of the pause resumes the
        // track instead of leaving it.
        go->isCancel = true;
        out.pause = Finish(root, c);
    }

    // ---- wasted
    {
        SceneObject* root = Screen(k, "TrackWastedUI", 25, safe);
        auto* c = root->AddComponent<TrackWastedUIController>();
        c->canvasGroup = Group(root);
        // Placed on the root and not in the safe area, so the band reaches both edges of the
        // screen. The 100 is only a starting width: once the anchors are stretched, a width of 0
        // means exactly as wide as the parent.
        SceneObject* band = k.Node(root, "Band", C, Vec2(0), Vec2(100, 200));
        UIKit::R(band)->SetAnchors(Vec2(0, 0.5f), Vec2(1, 0.5f));
        UIKit::R(band)->sizeDelta = Vec2(0, 200);
        k.AddImage(band, "", Color(0.0f, 0.0f, 0.0f, 0.55f))->raycastTarget = false;
        Text* w = k.Label(root, "Text", "WASTED", 132, Color(1.0f, 0.32f, 0.30f, 1), C, Vec2(0, 4), Vec2(680, 170));
        w->outline = true;
        w->outlineWidth = 3.0f;
        w->outlineColor = Color(0.15f, 0.0f, 0.0f, 0.85f);
        out.wasted = Finish(root, c);
    }

    // ---- fail
    {
        SceneObject* root = Screen(k, "TrackFailUI", 30, safe);
        auto* c = root->AddComponent<TrackFailUIController>();
        // A reddish tint in place of the default dim.
        Dim(k, root, Color(0.12f, 0.02f, 0.06f, 0.66f));
        SceneObject* title = k.Node(safe, "Title", C, Vec2(0, 130), Vec2(660, 220));
        // Title and buttons have separate groups, so the controller can bring them in at different
        // times.
        c->titleCanvasGroup = Group(title);
        Text* t = k.Label(title, "Text", "LEVEL FAILED", 86, Color::White(), C, Vec2(0, 30), Vec2(660, 110));
        t->outline = true;
        t->outlineColor = Color(0.5f, 0.05f, 0.1f, 0.9f);
        k.Label(title, "Sub", "No chances left. Try again!", 34, Color(1, 0.85f, 0.85f, 1), C, Vec2(0, -50), Vec2(600, 50));
        SceneObject* buttons = k.Node(safe, "Buttons", C, Vec2(0, -110), Vec2(560, 140));
        c->buttonCanvasGroup = Group(buttons);
        Button* home = k.RoundButton(buttons, "Home", "home", Palette::blue, C, Vec2(-190, 0), 120);
        home->onClick = [c] { c->BackHome(); };
        home->isCancel = true;
        Button* retry = k.IconButton(buttons, "Retry", "retry", "RETRY", Palette::orange, C, Vec2(80, 0), Vec2(320, 120));
        retry->onClick = [c] { c->Replay(); };
        out.fail = Finish(root, c);
    }

    // ---- level complete
    {
        SceneObject* root = Screen(k, "TrackCompleteUI", 30, safe);
        auto* c = root->AddComponent<TrackCompleteUIController>();
        // Laid out like Dim, but the image is kept because the controller needs it. It is moved to
        // the first place so it lies behind the safe area's content.
        c->background = k.AddImage(k.Fill(root, "Background", -4000.0f), "", Color(0.03f, 0.08f, 0.22f, 0.72f));
        c->background->Owner().GetTransform().SetAsFirstSibling();
        SceneObject* img = k.Node(safe, "Title", C, Vec2(0, 220), Vec2(660, 190));
        // From here on, each block passes on a rect and a canvas group as a pair, which lets the
        // controller move and fade the blocks independently. The three stars belong to the title's
        // block and go with it.
        c->imageRectTransform = UIKit::R(img);
        c->imageCanvasGroup = Group(img);
        k.Picture(img, "Star0", "star", Palette::yellow, C, Vec2(-104, 58), Vec2(78));
        k.Picture(img, "Star1", "star", Palette::yellow, C, Vec2(0, 78), Vec2(104));
        k.Picture(img, "Star2", "star", Palette::yellow, C, Vec2(104, 58), Vec2(78));
        Text* t = k.Label(img, "Text", "LEVEL COMPLETE!", 70, Color::White(), C, Vec2(0, -40), Vec2(660, 96));
        t->outline = true;
        t->outlineColor = Color(0.05f, 0.15f, 0.45f, 0.9f);
        SceneObject* reward = k.Panel(safe, "Reward", C, Vec2(0, 50), Vec2(500, 116), Color(1, 1, 1, 0.96f));
        c->rewardRectTransform = UIKit::R(reward);
        c->rewardCanvasGroup = Group(reward);
        SceneObject* cash = k.Node(reward, "Cash", C, Vec2(-110, 0), Vec2(220, 90));
        k.Picture(cash, "Coin", "coin", Color::White(), Vec2(0, 0.5f), Vec2(40, 0), Vec2(70));
        c->textCashReward = k.Label(cash, "Value", "0", 50, Palette::ink, Vec2(0, 0.5f), Vec2(148, 0), Vec2(140, 70), TextAnchor::MiddleLeft);
        // Cash and diamonds share the reward panel's group but pass their own rects, so either
        // half can be moved or hidden separately.
        c->cashReward = UIKit::R(cash);
        SceneObject* dia = k.Node(reward, "Diamond", C, Vec2(120, 0), Vec2(200, 90));
        k.Picture(dia, "Gem", "diamond", Color::White(), Vec2(0, 0.5f), Vec2(40, 0), Vec2(66));
        c->textDiamondReward = k.Label(dia, "Value", "0", 50, Palette::ink, Vec2(0, 0.5f), Vec2(140, 0), Vec2(120, 70), TextAnchor::MiddleLeft);
        c->diamondReward = UIKit::R(dia);
        SceneObject* x3 = k.Node(safe, "X3", C, Vec2(0, -96), Vec2(420, 112));
        c->x3RectTransform = UIKit::R(x3);
        c->x3CanvasGroup = Group(x3);
        Button* x3b = k.IconButton(x3, "Button", "video", "0", Palette::purple, C, Vec2(0), Vec2(400, 108));
        // The search has to include inactive objects because the root is still switched off here.
        // It must also run before the badge adds a second Text under the same button, so that the
        // amount label is the only one to find.
        c->textX3Reward = x3b->Owner().GetComponentInChildren<Text>(true);
        // The controller holds two levels: the outer node's rect and group for animation, and the
        // button object inside it for showing or hiding the offer.
        c->buttonX3Reward = &x3b->Owner();
        x3b->onClick = [c] { c->X3RewardButtonClicked(); };
        k.LightSweep(x3b);
        k.Picture(&x3b->Owner(), "Coin", "coin", Color::White(), Vec2(1, 0.5f), Vec2(-58, 3), Vec2(52));
        SceneObject* badge = k.Node(&x3b->Owner(), "Badge", TR, Vec2(-6, -4), Vec2(76));
        k.AddImage(badge, "circle", Palette::yellow)->raycastTarget = false;
        k.Label(badge, "X3", "x3", 34, Palette::ink, C, Vec2(0, 1), Vec2(70, 50));
        Button* home = k.RoundButton(safe, "Home", "home", Palette::blue, C, Vec2(-236, -250), 112);
        home->onClick = [c] { c->BackHome(); };
        c->homeRectTransform = UIKit::R(&home->Owner());
        c->homeCanvasGroup = Group(&home->Owner());
        // Same position and size as NextCharacter below, so the two must not be visible together.
        Button* retry = k.RoundButton(safe, "Retry", "retry", Palette::orange, C, Vec2(-96, -250), 112);
        retry->onClick = [c] { c->Replay(); };
        c->retryRectTransform = UIKit::R(&retry->Owner());
        c->retryCanvasGroup = Group(&retry->Owner());
        Button* nextChar = k.RoundButton(safe, "NextCharacter", "person", Palette::blue, C, Vec2(-96, -250), 112);
        nextChar->onClick = [c] { c->NextCharacter(); };
        c->nextCharacterRectTransform = UIKit::R(&nextChar->Owner());
        c->nextCharacterCanvasGroup = Group(&nextChar->Owner());
        Button* next = k.IconButton(safe, "NextLevel", "arrow_right", "NEXT", Palette::green, C, Vec2(130, -250), Vec2(290, 116));
        next->onClick = [c] { c->NextLevel(); };
        c->nextLevelRectTransform = UIKit::R(&next->Owner());
        c->nextLevelCanvasGroup = Group(&next->Owner());
        // Given to the controller, which can use it to hold off input on the whole screen.
        c->blocker = k.Blocker(root);
        out.complete = Finish(root, c);
        // Comes after Finish so that it runs on a controller whose widgets are wired and which has
        // already been switched on once.
        c->SetLastChance(false);
    }

    // ---- intro overlay
    {
        SceneObject* root = Screen(k, "TrackIntroUI", 15, safe);
        auto* c = root->AddComponent<TrackIntroUIController>();
        for (int i = 0; i < 2; ++i) {
            // Index 0 is the top bar and 1 the bottom one. Each bar's pivot is on its outer edge,
            // so its 84 units grow inward from the screen's border. They hang on the root to cover
            // the margins outside the safe area, and the stretched anchors with width 0 make them
            // as wide as the screen.
            SceneObject* bar = k.Node(root, i ? "BarBottom" : "BarTop", i ? BC : TC, Vec2(0), Vec2(0, 84), Vec2(0.5f, i ? 0.0f : 1.0f));
            UIKit::R(bar)->SetAnchors(Vec2(0, i ? 0.0f : 1.0f), Vec2(1, i ? 0.0f : 1.0f));
            k.AddImage(bar, "", Color(0, 0, 0, 0.8f))->raycastTarget = false;
        }
        if (!introTitle.empty()) {
            Text* t = k.Label(safe, "Title", introTitle, 46, Color::White(), BL, Vec2(330, 130), Vec2(600, 70), TextAnchor::MiddleLeft);
            t->outline = true;
        }
        Button* skip = k.IconButton(safe, "Skip", "skip", "SKIP", Color(0.08f, 0.12f, 0.28f, 0.85f), TR, Vec2(-140, -150), Vec2(230, 90));
        skip->onClick = [c] { c->Skip(); };
        skip->isCancel = true;
        SceneObject* fade = k.Fill(root, "Fade", -4000.0f);
        c->imageFade = k.AddImage(fade, "", Color(0, 0, 0, 0));
        // The fade is added after the safe area and covers it, so it must let touches through or
        // SKIP could not be pressed.
        c->imageFade->raycastTarget = false;
        out.intro = Finish(root, c);
    }

    // ---- full-screen fade
    {
        SceneObject* root = Screen(k, "TrackTransitionUI", 90, safe);
        auto* c = root->AddComponent<TrackTransitionUIController>();
        // Unlike the intro's fade, this image keeps its raycast, so while it is shown it also
        // holds touches back from the screens below.
        SceneObject* fade = k.Fill(root, "Fade", -4000.0f);
        c->imageFade = k.AddImage(fade, "", Color(0, 0, 0, 0));
        // The node's own flag keeps the fade out of sight, which allows this root to be the one
        // that stays active when building ends.
        fade->SetActive(false);
        out.transition = Finish(root, c);
        // The fade's own node carries the image; the panel stays on so PlayFade shows it.
        root->SetActive(true);
    }
    return out;
}

// Built like the track screens, but without Finish, because the animations have to be initialised
// between switching on and switching off. At order 40 it lies over the pause, fail and complete
// screens.
SettingsUIController* BuildSettingsScreen(Engine& engine) {
    UISystem::Ensure(engine);
    UIKit k(engine);
    SceneObject* safe = nullptr;
    SceneObject* root = Screen(k, "SettingsUI", 40, safe);
    auto* c = root->AddComponent<SettingsUIController>();
    Dim(k, root);
    SceneObject* panel = k.Panel(safe, "Panel", C, Vec2(0), Vec2(620, 520), Palette::navy);
    auto* fade = root->AddComponent<UIAnimationCanvasGroup>();
    // Hiding fades the root's group while showing fades the panel's, so the two animations never
    // write the same alpha.
    fade->canvasGroup = Group(root);
    fade->startValue = 1.0f;
    fade->endValue = 0.0f;
    fade->duration = 0.25f;
    c->fadeOutAnimation = fade;
    auto* slide = root->AddComponent<UIAnimationAnchoredPos>();
    slide->rectTransform = UIKit::R(panel);
    slide->offset = Vec2(0, -80);
    slide->duration = 0.35f;
    auto* appear = root->AddComponent<UIAnimationCanvasGroup>();
    appear->canvasGroup = Group(panel);
    appear->duration = 0.3f;
    // The two run as a set. The block time below equals the longer one, the slide's 0.35, and the
    // hide block equals the fade-out's 0.25. Change durations and block times together, or input
    // returns too early or too late.
    c->showAnimations = {slide, appear};
    c->showBlockDuration = 0.35f;
    c->hideBlockDuration = 0.25f;
    c->blocker = k.Blocker(root);
    Text* t = k.Label(panel, "Title", "SETTINGS", 62, Color::White(), TC, Vec2(0, -70), Vec2(460, 90));
    t->shadow = true;
    Button* close = k.RoundButton(panel, "Close", "close", Palette::red, TR, Vec2(-20, -20), 88);
    close->onClick = [c] { c->Hide(); };
    close->isCancel = true;
    VolumeRows(k, panel, c, 60, -50);
    c->textVersion = k.Label(panel, "Version", "Version", 26, Color(1, 1, 1, 0.6f), BC, Vec2(0, 54), Vec2(400, 40));
    // Switched on first so the components start with the fields set above; only then are the
    // animations initialised and the screen hidden.
    root->SetActive(true);
    c->InitializeAnimations();
    root->SetActive(false);
    return c;
}

// Safe to call again: an existing controller is returned and no second overlay is built. At order
// 100 the overlay lies above the track's full-screen fade at 90.
LoadingUIController* BuildLoadingOverlay(Engine& engine) {
    if (LoadingUIController::IsInstanceExisting()) return LoadingUIController::Instance();
    UISystem::Ensure(engine);
    UIKit k(engine);
    SceneObject* host = engine.CreateObject("LoadingUI");
    // Off while the fields are being set, for the same reason as in Screen; here the host carries
    // the controller and the canvas is a separate object.
    host->SetActive(false);
    auto* c = host->AddComponent<LoadingUIController>();
    SceneObject* safe = nullptr;
    SceneObject* canvas = k.Canvas("LoadingCanvas", 100, &safe);
    // Puts the canvas under the host so the overlay is one tree. It also makes the canvas inactive
    // for now, along with its parent.
    canvas->GetTransform().SetParent(&host->GetTransform(), false);
    c->canvasGroup = Group(canvas);
    c->canvasRectTransform = UIKit::R(canvas);
    // The loading picture: sea rising into sky, a sun, the title and the car.
    SceneObject* pic = k.Fill(canvas, "Picture");
    c->imageRectTransform = UIKit::R(pic);
    // The canvas already has its safe area, so the picture is moved behind it; otherwise it would
    // cover the title and the bar.
    pic->GetTransform().SetAsFirstSibling();
    k.AddImage(pic, "", Color(0.10f, 0.70f, 0.82f, 1));
    k.AddImage(k.Fill(pic, "Sky"), "gradient_v", Color(0.22f, 0.44f, 0.96f, 1))->raycastTarget = false;
    // The anchor is a fraction of the picture, so the sun keeps its relative place at any aspect
    // ratio. The core uses the same anchor and stays centred in the glow.
    k.Picture(pic, "Sun", "glow", Color(1.0f, 0.95f, 0.6f, 0.9f), Vec2(0.82f, 0.8f), Vec2(0), Vec2(420));
    k.Picture(pic, "SunCore", "circle", Color(1.0f, 0.97f, 0.8f, 1), Vec2(0.82f, 0.8f), Vec2(0), Vec2(120));
    Text* title = k.Label(safe, "Title", "VANTOR", 150, Color::White(), C, Vec2(0, 130), Vec2(700, 180));
    title->shadow = true;
    title->shadowOffset = Vec2(0, -6);
    title->shadowColor = Color(0.02f, 0.1f, 0.3f, 0.45f);
    Text* sub = k.Label(safe, "Subtitle", "STUNT DRIVING", 40, Palette::yellow, C, Vec2(0, 30), Vec2(600, 60));
    sub->outline = true;
    sub->outlineColor = Color(0.05f, 0.15f, 0.4f, 0.6f);
    k.Picture(safe, "Car", "car", Color(1, 1, 1, 0.95f), C, Vec2(0, -80), Vec2(150));
    SceneObject* bar = k.Node(safe, "Bar", BC, Vec2(0, 120), Vec2(560, 36));
    k.AddImage(bar, "rounded", Color(0.02f, 0.08f, 0.25f, 0.45f), true, 0.4f)->raycastTarget = false;
    // 552 by 28, starting 4 from the left, inside a bar of 560 by 36: an even margin of 4 all
    // round. Progress shows through fillAmount, so the node keeps its size.
    SceneObject* fill = k.Node(bar, "Fill", Vec2(0, 0.5f), Vec2(4, 0), Vec2(552, 28), Vec2(0, 0.5f));
    c->progressFill = k.AddImage(fill, "rounded", Palette::yellow, true, 0.35f);
    c->progressFill->fillAmount = 0.0f;
    c->textProgress = k.Label(safe, "Progress", "Loading 0%", 30, Color::White(), BC, Vec2(0, 176), Vec2(400, 46));
    // Touches on the dark screen go nowhere.
    k.AddImage(k.Fill(canvas, "Blocker", -4000.0f), "", Color(0, 0, 0, 0));
    // The host goes on first, so the controller starts with its fields set, and then only the
    // canvas goes off. The controller's object therefore stays active while the picture is hidden,
    // unlike the track screens, where the root itself is switched off.
    host->SetActive(true);
    canvas->SetActive(false);
    LoadingUIController::Instance();
    return c;
}

}  // namespace vantor
