/*
 * Runs a three-step walkthrough over the first level: pick a driver, enter a car, drive.
 * AttachSessionTutorial decides whether it applies, finds the real buttons in the session's
 * screens, has BuildTutorialOverlay make the hidden overlay and adds a watcher. The watcher
 * compares the session state with the last one it saw and tells the UITutorialController which
 * step to start. While a step shows, the spotlight dims the screen except inside that step's
 * highlight frame, and a gate hides the frame when its control is off screen.
 */
#include "content/builders/frontend/SessionTutorial.h"

#include <algorithm>

#include "content/builders/ui/UIKit.h"
#include "engine/ui/UISystem.h"
#include "engine/time/Engine.h"
#include "game/core/UserData.h"
#include "game/session/Vantor.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/UITutorialController.h"

namespace vantor {
namespace {

const Vec2 C(0.5f, 0.5f), TC(0.5f, 1);

// The dimmed background with a window over the control the step points at, so the real
// button shows at full brightness inside its frame.
class TutorialSpotlight : public Image {
public:
    std::vector<Ref<SceneObject>> frames;  // the steps' highlight frames; the shown one is the window
    // Draws the dimming as four strips around the first frame that is active in the hierarchy.
    // Frames of switched-off steps fail that test, so the shown step decides the window. With no
    // active frame, such as while the gate hides it, the whole rectangle is dimmed as a plain
    // image.
    void Populate(UIDrawContext& ctx) override {
        RectTransform* rt = Rect();
        RectTransform* hole = nullptr;
        for (const Ref<SceneObject>& f : frames)
            if (SceneObject* o = f.Get(); o && o->ActiveInHierarchy()) {
                hole = RectTransform::Of(*o);
                break;
            }
        if (!rt || !hole) {
            Image::Populate(ctx);
            return;
        }
        const UIRect r = rt->Rect();
        // A little inside the frame, so its rounded corners show no lighter wedge.
        const UIRect h = hole->ScreenBounds();
        // Capped at a quarter of the shorter side so that a small frame cannot turn inside out. At
        // scale 1 a 200 x 120 frame gets min(10, 30) = 10, and a 200 x 24 one gets min(10, 6) = 6,
        // which leaves 12 of its height.
        const float inset = std::min(10.0f * ctx.canvasScale, std::min(h.width, h.height) * 0.25f);
        const Vec2 a = rt->ScreenToLocal(h.Min() + Vec2(inset)), c = rt->ScreenToLocal(h.Max() - Vec2(inset));
        // Min and max order the corners whichever way the conversion turns them. The clamp keeps
        // the window inside the background; a frame wholly outside gives lo equal to hi on one
        // axis, and the strips then cover everything.
        const Vec2 lo = glm::clamp(glm::min(a, c), r.Min(), r.Max()), hi = glm::clamp(glm::max(a, c), r.Min(), r.Max());
        UIMeshBuilder& b = *ctx.builder;
        b.SetMaterial(nullptr);
        const uint32_t col = FinalColor(ctx, color);
        const Vec2 w = UIAtlas::Instance().WhiteUV();
        const UIMatrix& m = rt->LocalToScreen();
        auto quad = [&](Vec2 a, Vec2 c) {
            if (c.x <= a.x || c.y <= a.y) return;
            const Vec2 p[4] = {m.Apply(a), m.Apply(Vec2(c.x, a.y)), m.Apply(c), m.Apply(Vec2(a.x, c.y))};
            const Vec2 uv[4] = {w, w, w, w};
            b.Quad(p, uv, col);
        };
        const Vec2 R0 = r.Min(), R1 = r.Max();
        // The side strips span only lo.y to hi.y, so no two strips overlap; the translucent colour
        // would look darker where they did. With a background of 0..100 and a window at x 40..60,
        // y 30..50, the side strips are x 0..40 and x 60..100, both y 30..50.
        quad(R0, Vec2(R1.x, lo.y));                 // below
        quad(Vec2(R0.x, hi.y), R1);                 // above
        quad(Vec2(R0.x, lo.y), Vec2(lo.x, hi.y));   // left
        quad(Vec2(hi.x, lo.y), Vec2(R1.x, hi.y));   // right
    }
};

// A step's frame and hand show only while the control they point at is on screen (the
// enter button appears once the character stands by a car).
class TutorialTargetGate : public Component {
public:
    Ref<SceneObject> target;
    SceneObject* frame = nullptr;
    void OnFrame() override {
        SceneObject* t = target.Get();
        if (frame && t) frame->SetActive(t->ActiveInHierarchy());
    }
};

// Polls the session and starts a step only when a state change matches the count of steps already
// started. Steps therefore run in order and once: going back on foot after driving finds
// stepsStarted at 3 and starts nothing. Both pointers are tested only for null, so their objects
// must outlive the watcher.
class SessionTutorialWatcher : public Component {
public:
    Vantor* session = nullptr;
    UITutorialController* tutorial = nullptr;
    SessionState last = SessionState::Intro;
    int stepsStarted = 0;
    void OnFrame() override {
        if (!session || !tutorial) return;
        const SessionState now = session->state;
        if (now == last) return;
        last = now;
        // The session's delays: 0.5 s after the carousel opens, 0.5 s after the choice,
        // 3.25 s after getting in.
        if (now == SessionState::Choosing && stepsStarted == 0) {
            stepsStarted = 1;
            tutorial->StartTutorial_SelectCharacter(0.5f);
        } else if (now == SessionState::OnFoot && stepsStarted == 1) {
            stepsStarted = 2;
            tutorial->StartTutorial_EnterCar(0.5f);
        } else if (now == SessionState::Driving && stepsStarted == 2) {
            stepsStarted = 3;
            tutorial->StartTutorial_CarControl(3.25f);
        }
    }
};

}  // namespace

UITutorialController* BuildTutorialOverlay(Engine& engine, SceneObject* chooseButton, SceneObject* enterCarButton, SceneObject* gasPedal) {
    UIKit k(engine);
    SceneObject* safe = nullptr;
    SceneObject* root = k.Canvas("TutorialUI", 70, &safe);
    root->SetActive(false);
    auto* t = root->AddComponent<UITutorialController>();
    SceneObject* bg = k.Fill(root, "Background", -4000.0f);
    auto* spotlight = bg->AddComponent<TutorialSpotlight>();
    spotlight->color = Color(0.0f, 0.02f, 0.08f, 0.62f);
    t->background = spotlight;
    t->background->raycastTarget = false;
    bg->GetTransform().SetAsFirstSibling();
    // Copied after the spotlight got its colour, so the controller holds the dimmed value, not a
    // default.
    t->backgroundColor = t->background->color;
    t->blocker = k.Blocker(root);
    t->blocker->GetTransform().SetAsLastSibling();

    // A step: a glowing frame over the real control that presses it, a hand and a caption.
    auto step = [&](const std::string& name, SceneObject* target, const std::string& caption, const std::string& hint,
                    std::function<void()> onPress, bool tapAnywhere) {
        SceneObject* s = k.Fill(safe, name);
        if (tapAnywhere) {
            // The driving step: any tap carries on.
            k.AddImage(k.Fill(s, "TapArea", -4000.0f), "", Color(0, 0, 0, 0));
            s->AddComponent<Button>()->onClick = onPress;
        }
        SceneObject* frame = k.Node(s, "Highlight", C, Vec2(0), Vec2(200));
        // In the tap-anywhere step the frame must let taps through to the TapArea behind it; in
        // the others it takes them itself.
        k.AddImage(frame, "rounded_outline", Palette::yellow, true, 0.6f)->raycastTarget = tapAnywhere ? false : true;
        if (!tapAnywhere) {
            k.AddImage(k.Fill(frame, "Hit"), "", Color(1, 1, 1, 0.05f));
            frame->AddComponent<Button>()->onClick = onPress;
        }
        if (target) {
            auto* f = frame->AddComponent<FollowScreenRect>();
            f->target = RectTransform::Of(*target);
            f->self = UIKit::R(frame);
            f->padding = Vec2(26.0f);
        }
        SceneObject* hand = k.Node(frame, "Hand", TC, Vec2(0, 52), Vec2(76));
        k.Picture(hand, "Icon", "arrow_down", Palette::yellow, C, Vec2(0), Vec2(70));
        RectTransform* hr = UIKit::R(hand);
        Tweens::Value(0.0f, 1.0f, 0.55f, [hr](float v) { hr->anchoredPosition = Vec2(0, 52 + 16 * v); })
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine)
            .SetLink(*hand);
        SceneObject* box = k.Panel(s, "Caption", TC, Vec2(0, -215), Vec2(640, 150), Palette::navy);
        Text* ct = k.Label(box, "Text", caption, 44, Color::White(), C, Vec2(0, 22), Vec2(600, 60));
        ct->shadow = true;
        k.Label(box, "Hint", hint, 26, Palette::yellow, C, Vec2(0, -34), Vec2(600, 36));
        spotlight->frames.emplace_back(frame);
        // The gate sits on the step, not on the frame it switches, so its own object stays active
        // while the frame is hidden. The driving step has no gate because a tap anywhere completes
        // it.
        if (target && !tapAnywhere) {
            auto* gate = s->AddComponent<TutorialTargetGate>();
            gate->target = Ref<SceneObject>(target);
            gate->frame = frame;
        }
        s->SetActive(false);
        return s;
    };
    t->selectCharacterTutorial =
        step("SelectCharacter", chooseButton, "PICK YOUR DRIVER", "Swipe to see everyone, then tap CHOOSE", [t] { t->OnTutorialButtonSelectCharacterClicked(); }, false);
    t->enterCarTutorial = step("EnterCar", enterCarButton, "GET IN THE CAR", "Walk to a car with the stick, then tap ENTER", [t] { t->OnTutorialButtonEnterCarClicked(); }, false);
    t->carControlTutorial = step("CarControl", gasPedal, "HOLD TO DRIVE",
                                 "Right pedal: gas. Left: brake. Arrows steer. Tap to go!", [t] { t->OnTutorialButtonCarControlClicked(); }, true);
    if (chooseButton) t->selectCharacterButton = chooseButton->GetComponent<Button>();
    if (enterCarButton) t->enterCarButton = enterCarButton->GetComponent<Button>();
    // The root was inactive since before the controller was added, so this first activation finds
    // all its fields set; the overlay then stays hidden until a step starts.
    root->SetActive(true);
    root->SetActive(false);
    return t;
}

UITutorialController* AttachSessionTutorial(Engine& engine, Vantor* session, bool tutorialEnabled) {
    const UserData* save = UserData::current.get();
    if (!session || !save || session->levelIndex != 0 || !UITutorialController::ShouldRun(tutorialEnabled, save->session, save->level))
        return nullptr;
    TrackScreens& s = session->ui;
    SceneObject* choose = nullptr;
    if (s.scr)
        if (Transform* t = s.scr->Owner().GetTransform().FindDeep("Choose")) choose = &t->Owner();
    SceneObject* gas = nullptr;
    if (s.velk)
        if (Transform* t = s.velk->Owner().GetTransform().FindDeep("Gas")) gas = &t->Owner();
    // A button that was not found is passed as null: its step is still built, but the frame stays
    // in the centre at 200 x 200.
    UITutorialController* t = BuildTutorialOverlay(engine, choose, s.tps ? s.tps->enterCarButton : nullptr, gas);
    // A separate object, because the overlay's root is left inactive and could not watch the
    // session itself.
    auto* w = engine.CreateObject("TutorialWatcher")->AddComponent<SessionTutorialWatcher>();
    w->session = session;
    w->tutorial = t;
    return t;
}

}  // namespace vantor
