/*
 * Flattens the active canvases into one list of nodes in drawing order, back to front, and works
 * from that list: touches and focus search it from the end, drawing reads it from the start. A
 * frame lays out first, then asks whether something covers the interface, and only then handles
 * pointers, followed by keys and pads. Building the draw list lays out once more for the size it
 * is given. Nodes hold plain pointers and are rebuilt by every layout, while presses, hover and
 * focus outlive a frame and are kept as Ref.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISprites.h"

namespace vantor {

namespace {
// One test shared by all instances, built on first use, so it can be set before any UISystem
// exists. Calling an empty std::function throws, so callers check it first.
std::function<bool()>& CoverTest() {
    static std::function<bool()> f;
    return f;
}
}  // namespace

// A font failure is only logged, and the system still runs. The over-UI test captures this, which
// is why the destructor has to take it back.
UISystem::UISystem(Engine& e) : engine(e) {
    UISprites::EnsureBuiltIn();
    std::string error;
    if (!UIAtlas::LoadFonts(ContentDir::Path("fonts"), &error)) Log::Warn("interface fonts: " + error);
    // A cover counts as interface at every position. Otherwise the finger's own touch decides, and
    // finger 0 without a touch falls back to the mouse. Positions are tested against the nodes of
    // the last layout.
    Input::SetOverUITest([this](int finger) {
        if (CoverTest() && CoverTest()()) return true;
        for (const Touch& t : Input::Touches())
            if (t.fingerId == finger) return IsOverUI(t.position);
        Vec2 m;
        if (finger == 0 && Input::MousePosition(m)) return IsOverUI(m);
        return false;
    });
}

// Input would otherwise keep a function that points at a destroyed system.
UISystem::~UISystem() { Input::SetOverUITest(nullptr); }

// Repeated calls return the same system and set the draw source again, which also hooks a renderer
// added after the first call.
UISystem& UISystem::Ensure(Engine& e) {
    UISystem* s = e.GetSystem<UISystem>();
    if (!s) s = e.AddSystem<UISystem>(e);
    if (auto* r = e.GetSystem<Renderer>()) r->SetUIDrawSource(s);
    s->hooked = true;
    return *s;
}

// Only a fallback, since the renderer's size wins when there is one. A size of 0 by 0 is stored as
// 1 by 1.
void UISystem::SetScreenSize(int w, int h) {
    screenW = std::max(1, w);
    screenH = std::max(1, h);
}

int UISystem::ScreenWidth() const {
    if (auto* r = engine.GetSystem<Renderer>()) return r->ScreenWidth();
    return screenW;
}
int UISystem::ScreenHeight() const {
    if (auto* r = engine.GetSystem<Renderer>()) return r->ScreenHeight();
    return screenH;
}

void UISystem::Layout() { LayoutAll(ScreenWidth(), ScreenHeight()); }

// Rebuilds nodes from nothing. Canvases are walked from lowest to highest and parents before
// children, so a later node lies over an earlier one; hit tests, focus order and drawing all
// depend on this.
void UISystem::LayoutAll(int w, int h) {
    nodes.clear();
    std::vector<Canvas*> canvases;
    for (Canvas* c : Canvas::Enabled()) {
        if (!c->IsActiveAndEnabled() || !c->Rect()) continue;
        // A canvas under another canvas is part of that one.
        bool nested = false;
        for (RectTransform* p = c->Rect()->ParentRect(); p; p = p->ParentRect())
            if (p->canvas) nested = true;
        if (!nested) canvases.push_back(c);
    }
    // Ties in sortingOrder go by EnableOrder: canvases with orders 0, 5 and 0 come out as the two
    // zeros, lower EnableOrder first, and then the 5 on top.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->EnableOrder() < b->EnableOrder();
    });
    for (Canvas* c : canvases) {
        c->SetScreen(w, h);
        // The root takes its rect from the screen and not from a parent, so the last argument of
        // Walk tells it to skip Compute.
        c->Rect()->ComputeRoot(float(w), float(h), c->Scale());
        Walk(*c->Rect(), 1.0f, true, true, false, {}, c, true);
    }
}

// Visits one element and then its children, depth first. Alpha, flags and clip are passed by
// value, so what a group or mask changes here reaches its descendants but not its siblings.
void UISystem::Walk(RectTransform& r, float alpha, bool blocks, bool interactable, bool clip, UIRect clipRect,
                    Canvas* canvas, bool root) {
    if (!root) {
        RectTransform* parent = r.ParentRect();
        if (parent) r.Compute(parent->Rect(), parent->LocalToScreen());
    }
    // Group values combine downwards: alpha 0.5 under a group of 0.5 gives 0.25, and one parent
    // that does not block or is not interactable switches it off for all below. With
    // ignoreParentGroups the group starts afresh from its own values.
    if (CanvasGroup* g = r.group; g && g->Enabled()) {
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
        interactable = g->ignoreParentGroups ? g->interactable : interactable && g->interactable;
    }
    // Runs after this rect is known and before the children are visited, so their Compute picks up
    // what the layout has set.
    if (r.layout && r.layout->Enabled()) r.layout->Apply();
    // Stored before the mask is looked at: a mask clips its descendants, while its own graphic
    // keeps the clip it inherited.
    nodes.push_back({&r, alpha, blocks, interactable, clip, clipRect, canvas});
    if (r.mask && r.mask->Enabled()) {
        UIRect b = r.ScreenBounds();
        // Nested masks intersect. A mask spanning x 0 to 100 inside a clip spanning 60 to 200
        // leaves 60 to 100, a width of 40. Without overlap the width would be negative and is held
        // at 0.
        if (clip) {
            float x0 = std::max(b.x, clipRect.x), y0 = std::max(b.y, clipRect.y);
            float x1 = std::min(b.x + b.width, clipRect.x + clipRect.width), y1 = std::min(b.y + b.height, clipRect.y + clipRect.height);
            b = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        clip = true;
        clipRect = b;
    }
    for (Transform* t : r.GetTransform().Children()) {
        SceneObject& o = t->Owner();
        if (!o.ActiveSelf() || o.IsDestroyRequested()) continue;
        // A child without a RectTransform ends the walk there, so elements further below it get no
        // node.
        if (RectTransform* c = RectTransform::Of(o)) Walk(*c, alpha, blocks, interactable, clip, clipRect, canvas, false);
    }
}

// Asks the live state again, because a handler may have switched the element off since the layout.
// An element without a graphic is neither drawn nor hit.
bool UISystem::NodeEnabled(const Node& n) const {
    Graphic* g = n.rt->graphic;
    return g && g->Enabled() && n.rt->Owner().ActiveInHierarchy();
}

// Searches from the last node, the one on top, and returns the first that takes the point. Alpha
// is not considered: a fully faded element still takes touches unless its group stops blocking.
RectTransform* UISystem::Raycast(const Vec2& p) const {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const Node& n = *it;
        if (!n.blocks || !NodeEnabled(n) || !n.rt->graphic->raycastTarget) continue;
        if (n.clip && !n.clipRect.Contains(p)) continue;
        if (n.rt->ContainsScreenPoint(p)) return n.rt;
    }
    return nullptr;
}

// Climbs from the hit element, so a press on a label can reach the button around it, but not past
// the nearest canvas, whose own components are still asked. Interactability is left to Send: a
// disabled button is still found here and keeps the event from going to its parents.
RectTransform* UISystem::Target(RectTransform* hit, unsigned event) const {
    for (RectTransform* r = hit; r; r = r->ParentRect()) {
        for (UIBehaviour* b : r->behaviours)
            if (b->IsActiveAndEnabled() && (b->HandledEvents() & event)) return r;
        if (r->canvas) break;
    }
    return nullptr;
}

// The event bit selects the components and f makes the actual call, which is how OnPointerUp goes
// to the takers of EvDown and OnEndDrag to those of EvDrag. A null target is ignored.
template <class F>
void UISystem::Send(RectTransform* target, unsigned event, F&& f) {
    if (!target) return;
    // A copy: a handler may add or remove components.
    std::vector<Ref<UIBehaviour>> list;
    for (UIBehaviour* b : target->behaviours) list.emplace_back(b);
    for (auto& ref : list) {
        UIBehaviour* b = ref.Get();
        // One that cannot be used now (not interactable) swallows the event.
        if (b && b->IsActiveAndEnabled() && (b->HandledEvents() & event) && b->IsInteractableInHierarchy()) f(*b);
    }
}

// Compares the hovered components of the last call with those from hit up to its canvas. Exits are
// sent before enters, and a component in both sets hears nothing, so moving between two children
// does not leave their parent. A null hit exits everything.
void UISystem::UpdateHover(Pointer& p, RectTransform* hit, PointerEventData& e) {
    std::vector<UIBehaviour*> now;
    for (RectTransform* r = hit; r; r = r->ParentRect()) {
        for (UIBehaviour* b : r->behaviours)
            if (b->IsActiveAndEnabled() && (b->HandledEvents() & (EvEnter | EvExit))) now.push_back(b);
        if (r->canvas) break;
    }
    for (auto& h : p.hover)
        if (UIBehaviour* b = h.Get(); b && std::find(now.begin(), now.end(), b) == now.end()) b->OnPointerExit(e);
    for (UIBehaviour* b : now) {
        bool was = std::any_of(p.hover.begin(), p.hover.end(), [&](const Ref<UIBehaviour>& h) { return h.Get() == b; });
        if (!was) b->OnPointerEnter(e);
    }
    p.hover.clear();
    for (UIBehaviour* b : now) p.hover.emplace_back(b);
}

// Drives each touch through press, move and release, with one Pointer per finger that remembers
// the targets chosen at the press. Needs a fresh layout and a finished cover check, since it
// relies on nodes and coveredFingers.
void UISystem::ProcessPointers() {
    // Grows with the shorter side but never shrinks: with the default of 10, a 1920 by 1080 screen
    // gives 15 pixels and a 640 by 480 screen still 10.
    const float threshold = dragThreshold * std::max(1.0f, float(std::min(ScreenWidth(), ScreenHeight())) / 720.0f);
    const auto& touches = Input::Touches();
    // Pointers whose touch has gone without an end (input was reset) let go without a click.
    for (auto it = pointers.begin(); it != pointers.end();) {
        bool alive = std::any_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == it->id; });
        if (alive) {
            ++it;
            continue;
        }
        PointerEventData e;
        e.pointerId = it->id;
        e.position = it->last;
        Send(it->down.Get(), EvDown, [&](UIBehaviour& b) { b.OnPointerUp(e); });
        if (it->dragging) Send(it->drag.Get(), EvDrag, [&](UIBehaviour& b) { b.OnEndDrag(e); });
        UpdateHover(*it, nullptr, e);
        it = pointers.erase(it);
    }
    for (const Touch& t : touches) {
        // Without this skip, the end of a finger that went down on the cover would look like a
        // quick tap and press what lies beneath.
        if (std::find(coveredFingers.begin(), coveredFingers.end(), t.fingerId) != coveredFingers.end()) continue;
        auto pit = std::find_if(pointers.begin(), pointers.end(), [&](const Pointer& p) { return p.id == t.fingerId; });
        // A touch that began and ended within one frame is pressed and released here.
        const bool quickTap = pit == pointers.end() && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
        if (t.phase == TouchPhase::Began || quickTap) {
            // A new press with a known id replaces the old pointer, so there is at most one per
            // finger.
            if (pit != pointers.end()) pointers.erase(pit);
            Pointer p;
            p.id = t.fingerId;
            p.pressPosition = p.last = t.position;
            RectTransform* hit = Raycast(t.position);
            PointerEventData e;
            e.pointerId = t.fingerId;
            e.position = e.pressPosition = t.position;
            UpdateHover(p, hit, e);
            // Three separate searches, as press, click and drag may belong to different elements:
            // a button inside a scrolling area takes the first two and the area the third.
            p.down = Target(hit, EvDown);
            p.click = Target(hit, EvClick);
            p.drag = Target(hit, EvDrag);
            Send(p.down.Get(), EvDown, [&](UIBehaviour& b) { b.OnPointerDown(e); });
            if (hit) focusVisible = false;
            pointers.push_back(std::move(p));
            // An ordinary press is done for this frame; a quick tap goes on to the release below
            // with the pointer just added.
            if (!quickTap) continue;
            pit = pointers.end() - 1;
        }
        if (pit == pointers.end()) continue;
        Pointer& p = *pit;
        PointerEventData e;
        e.pointerId = p.id;
        e.position = t.position;
        // Must be taken before last is overwritten below, or the delta would always be zero.
        e.delta = t.position - p.last;
        e.pressPosition = p.pressPosition;
        e.dragging = p.dragging;
        p.last = t.position;
        if (t.phase == TouchPhase::Moved) {
            UpdateHover(p, Raycast(t.position), e);
            // The distance is measured from the press and not from the last frame, so a slow drag
            // also gets past the threshold. The frame that begins a drag also sends its first
            // OnDrag.
            if (!p.dragging && p.drag && glm::length(t.position - p.pressPosition) > threshold) {
                p.dragging = true;
                e.dragging = true;
                RectTransform* d = p.drag.Get();
                Send(d, EvDrag, [&](UIBehaviour& b) { b.OnBeginDrag(e); });
                // A drag taken by an element other than the pressed one (a strip under a
                // button) ends the press: no click.
                if (p.click.Get() != d) p.click = nullptr;
                if (p.down.Get() && p.down.Get() != d) {
                    Send(p.down.Get(), EvDown, [&](UIBehaviour& b) { b.OnPointerUp(e); });
                    p.down = nullptr;
                }
            }
            if (p.dragging) Send(p.drag.Get(), EvDrag, [&](UIBehaviour& b) { b.OnDrag(e); });
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Send(p.down.Get(), EvDown, [&](UIBehaviour& b) { b.OnPointerUp(e); });
            RectTransform* hit = Raycast(t.position);
            // A click needs a real end, not a cancel, and a release over the same click target as
            // the press. OnPointerUp has gone out before it, and OnEndDrag follows.
            if (RectTransform* c = p.click.Get(); c && t.phase == TouchPhase::Ended && Target(hit, EvClick) == c)
                Send(c, EvClick, [&](UIBehaviour& b) { b.OnPointerClick(e); });
            if (p.dragging) Send(p.drag.Get(), EvDrag, [&](UIBehaviour& b) { b.OnEndDrag(e); });
            UpdateHover(p, nullptr, e);
            pointers.erase(pit);
        }
    }
    // The free mouse: enter and exit without a button.
    bool mouseHeld = std::any_of(pointers.begin(), pointers.end(), [](const Pointer& p) { return p.id == 0; });
    Vec2 m;
    PointerEventData e;
    e.pointerId = 0;
    // Pointer 0 is the mouse button's as well; while it is down, its own hover list is used and
    // this one is emptied.
    if (!mouseHeld && Input::MousePosition(m)) {
        e.position = m;
        UpdateHover(mouseHover, Raycast(m), e);
    } else {
        UpdateHover(mouseHover, nullptr, e);
    }
}

// Walks from the top, and the first usable selectable fixes the canvas. The walk stops at the next
// canvas, so a dialog on top hides the selectables of the screen beneath. Elements of a nested
// canvas carry the outer one in their node and count as part of it.
std::vector<Selectable*> UISystem::NavigableNow() const {
    // The selectables of the topmost canvas that has any.
    std::vector<Selectable*> out;
    Canvas* scope = nullptr;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const Node& n = *it;
        if (scope && n.canvas != scope) break;
        if (!n.interactable || !n.blocks || !n.rt->Owner().ActiveInHierarchy()) continue;
        for (UIBehaviour* b : n.rt->behaviours) {
            auto* s = dynamic_cast<Selectable*>(b);
            if (!s || !s->navigable || !s->IsActiveAndEnabled() || !s->IsInteractableInHierarchy()) continue;
            scope = n.canvas;
            out.push_back(s);
        }
    }
    // Collected from top to bottom, so turned round to follow the hierarchy order.
    std::reverse(out.begin(), out.end());
    return out;
}

// Clearing the focus with null also hides the ring, whatever visible says.
void UISystem::SetFocus(Selectable* s, bool visible) {
    focused.Reset(s);
    focusVisible = visible && s;
}

void UISystem::Move(MoveDirection d) {
    auto list = NavigableNow();
    if (list.empty()) return;
    Selectable* cur = focused.Get();
    // A focus that is no longer reachable counts as none, and the first move then only lands on
    // the first selectable.
    if (cur && std::find(list.begin(), list.end(), cur) == list.end()) cur = nullptr;
    if (!cur) {
        SetFocus(list.front());
        return;
    }
    // The focused element is asked first and may use the direction itself; the focus then stays.
    if (cur->OnMove(d)) {
        focusVisible = true;
        return;
    }
    Vec2 dir = d == MoveDirection::Left ? Vec2(-1, 0) : d == MoveDirection::Right ? Vec2(1, 0) : d == MoveDirection::Up ? Vec2(0, 1) : Vec2(0, -1);
    Vec2 from = cur->Rect()->ScreenBounds().Center();
    Selectable* best = nullptr;
    float bestScore = 1e30f;
    for (Selectable* s : list) {
        if (s == cur) continue;
        Vec2 v = s->Rect()->ScreenBounds().Center() - from;
        float along = glm::dot(v, dir);
        // Skips what lies behind or level with the current centre. Nothing wraps round: without a
        // candidate the focus stays.
        if (along <= 1.0f) continue;
        float across = std::abs(v.x * dir.y - v.y * dir.x);
        // Sideways distance costs double: an element 100 ahead and in line scores 100 and beats
        // one 60 ahead and 30 aside, which scores 120.
        float score = along + across * 2.0f;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best) SetFocus(best);
    focusVisible = true;
}

// Without a reachable focus, a press only sets one and submits nothing. Otherwise the pressed
// element is remembered, so the release goes to it even if the focus has moved meanwhile.
void UISystem::Submit(bool down) {
    if (down) {
        auto list = NavigableNow();
        Selectable* cur = focused.Get();
        if (!cur || std::find(list.begin(), list.end(), cur) == list.end()) {
            if (!list.empty()) SetFocus(list.front());
            return;
        }
        focusVisible = true;
        submitTarget.Reset(cur);
        cur->OnSubmitDown();
    } else if (Selectable* s = submitTarget.Get()) {
        // Cleared before the call, so a second release finds nothing to send.
        submitTarget = nullptr;
        s->OnSubmitUp();
    }
}

// Presses and releases the first cancel element of the reachable list in one go. Returns at once,
// as its handler may change the screen and with it the list.
void UISystem::Cancel() {
    for (Selectable* s : NavigableNow())
        if (s->isCancel) {
            s->OnSubmitDown();
            s->OnSubmitUp();
            return;
        }
}

void UISystem::ProcessNavigation() {
    auto list = NavigableNow();
    if (Selectable* f = focused.Get(); f && std::find(list.begin(), list.end(), f) == list.end()) {
        // The focused element went away (its screen closed): focus the new screen's first.
        bool keep = focusVisible;
        focused = nullptr;
        // Only for a focus that was showing; after touch use no ring appears on the new screen.
        if (keep && !list.empty()) SetFocus(list.front());
    }
    // The nearest canvas above the first selectable decides for arrow keys and stick. The D-pad
    // and Tab work regardless.
    const bool arrows = [&] {
        if (list.empty()) return false;
        for (RectTransform* r = list.front()->Rect(); r; r = r->ParentRect())
            if (r->canvas) return r->canvas->arrowNavigation;
        return true;
    }();
    if (Input::GetKeyDown(Key::Tab)) {
        if (!list.empty()) {
            auto it = std::find(list.begin(), list.end(), focused.Get());
            bool back = Input::GetKey(Key::Shift);
            Selectable* next;
            // With no current focus, Tab starts at the first and Shift+Tab at the last. Both wrap:
            // from the last of three, Tab goes to the first.
            if (it == list.end())
                next = back ? list.back() : list.front();
            else if (back)
                next = it == list.begin() ? list.back() : *(it - 1);
            else
                next = (it + 1) == list.end() ? list.front() : *(it + 1);
            SetFocus(next);
        }
    }
    if (arrows) {
        if (Input::GetKeyDown(Key::Left)) Move(MoveDirection::Left);
        if (Input::GetKeyDown(Key::Right)) Move(MoveDirection::Right);
        if (Input::GetKeyDown(Key::Up)) Move(MoveDirection::Up);
        if (Input::GetKeyDown(Key::Down)) Move(MoveDirection::Down);
    }
    if (Input::GetGamepadButtonDown(GamepadButton::DPadLeft)) Move(MoveDirection::Left);
    if (Input::GetGamepadButtonDown(GamepadButton::DPadRight)) Move(MoveDirection::Right);
    if (Input::GetGamepadButtonDown(GamepadButton::DPadUp)) Move(MoveDirection::Up);
    if (Input::GetGamepadButtonDown(GamepadButton::DPadDown)) Move(MoveDirection::Down);
    if (arrows) {
        // The left stick flicks the focus, repeating while held.
        float x = Input::GetGamepadAxis(GamepadAxis::LeftX), y = Input::GetGamepadAxis(GamepadAxis::LeftY);
        int dir = -1;
        // The larger axis wins once it passes 0.6. The numbers are cast to MoveDirection below, so
        // they must match its order of left, right, up, down.
        if (std::max(std::abs(x), std::abs(y)) > 0.6f) dir = std::abs(x) > std::abs(y) ? (x < 0 ? 0 : 1) : (y > 0 ? 2 : 3);
        // Unscaled time, so the repeat keeps its pace when game time is slowed or stopped.
        float dt = engine.GetTime().unscaledDeltaTime;
        if (dir < 0) {
            stickDir = -1;
        } else if (dir != stickDir || (stickRepeat -= dt) <= 0.0f) {
            // A new direction moves at once, waits 0.45 s, then repeats every 0.18 s. This has to
            // come before stickDir is updated, because it compares with the old direction.
            stickRepeat = dir != stickDir ? 0.45f : 0.18f;
            stickDir = dir;
            Move(MoveDirection(dir));
        }
    }
    if (Input::GetKeyDown(Key::Return) || Input::GetGamepadButtonDown(GamepadButton::A)) Submit(true);
    if (Input::GetKeyUp(Key::Return) || Input::GetGamepadButtonUp(GamepadButton::A)) Submit(false);
    if (Input::GetKeyDown(Key::Escape) || Input::GetGamepadButtonDown(GamepadButton::B)) Cancel();
}

void UISystem::SetInputCover(std::function<bool()> covered) { CoverTest() = std::move(covered); }

// Called every frame, covered or not, because it also forgets lifted fingers. A finger stays
// listed as long as Input reports it, including the frame of its end.
bool UISystem::Covered() {
    const auto& touches = Input::Touches();
    const bool covered = CoverTest() && CoverTest()();
    if (covered) {
        // Whatever was held lets go without a click; every finger now down belongs to the cover.
        for (Pointer& p : pointers) {
            PointerEventData e;
            e.pointerId = p.id;
            e.position = p.last;
            Send(p.down.Get(), EvDown, [&](UIBehaviour& b) { b.OnPointerUp(e); });
            if (p.dragging) Send(p.drag.Get(), EvDrag, [&](UIBehaviour& b) { b.OnEndDrag(e); });
            UpdateHover(p, nullptr, e);
        }
        pointers.clear();
        for (const Touch& t : touches)
            if (std::find(coveredFingers.begin(), coveredFingers.end(), t.fingerId) == coveredFingers.end())
                coveredFingers.push_back(t.fingerId);
    }
    // A finger that went down on the cover is forgotten once it has lifted.
    std::erase_if(coveredFingers, [&](int id) {
        auto t = std::find_if(touches.begin(), touches.end(), [id](const Touch& x) { return x.fingerId == id; });
        return t == touches.end();
    });
    return covered;
}

void UISystem::OnBeforeFrame(float) {
    // Reached when the system was added without Ensure.
    if (!hooked) {
        if (auto* r = engine.GetSystem<Renderer>()) r->SetUIDrawSource(this);
        hooked = true;
    }
    LayoutAll(ScreenWidth(), ScreenHeight());
    // While covered, neither pointers nor keys are handled, though the layout stays current.
    if (Covered()) return;
    ProcessPointers();
    ProcessNavigation();
}

// Lays out again because handlers may have changed elements since the frame began. The returned
// list is a member and is overwritten by the next call.
const UIDrawList& UISystem::BuildUI(int w, int h) {
    LayoutAll(w, h);
    list.Clear();
    UIMeshBuilder b(list);
    UIDrawContext ctx;
    ctx.builder = &b;
    ctx.screen = Vec2(float(w), float(h));
    for (const Node& n : nodes) {
        if (!NodeEnabled(n) || n.alpha <= 0.001f) continue;
        b.SetClip(n.clip, n.clipRect);
        b.SetTexture(nullptr);
        ctx.alpha = n.alpha;
        ctx.canvasScale = n.canvas ? n.canvas->Scale() : 1.0f;
        n.rt->graphic->Populate(ctx);
    }
    if (Selectable* f = focused.Get(); f && focusVisible && f->Rect() && f->Rect()->Owner().ActiveInHierarchy()) {
        if (SpritePtr ring = UIAtlas::Instance().Find("focus_ring")) {
            UIRect r = f->Rect()->ScreenBounds();
            float pad = 6.0f * std::max(1.0f, float(std::min(w, h)) / 720.0f);
            Vec2 lo = r.Min() - Vec2(pad), hi = r.Max() + Vec2(pad);
            // The ring comes after all nodes, so it lies on top, and it drops the clip left by the
            // last one so a mask cannot cut it.
            b.SetClip(false, {});
            b.SetMaterial(nullptr);
            // Nine-slice by hand: corners of 16 px.
            float c = std::min({16.0f * pad / 6.0f, (hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f});
            Vec4 bt = ring->border;
            // Atlas units per sprite pixel, turning the pixel borders into texture coordinates.
            Vec2 tex = (ring->uv1 - ring->uv0) / Vec2(float(ring->width), float(ring->height));
            float xs[4] = {lo.x, lo.x + c, hi.x - c, hi.x}, ys[4] = {lo.y, lo.y + c, hi.y - c, hi.y};
            float us[4] = {ring->uv0.x, ring->uv0.x + bt.x * tex.x, ring->uv1.x - bt.z * tex.x, ring->uv1.x};
            float vs[4] = {ring->uv0.y, ring->uv0.y + bt.y * tex.y, ring->uv1.y - bt.w * tex.y, ring->uv1.y};
            uint32_t col = PackColor(Color(1.0f, 0.85f, 0.15f, 1.0f));
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // The middle is left open so that the focused element stays visible.
                    if (i == 1 && j == 1) continue;
                    Vec2 p[4] = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
                    Vec2 uv[4] = {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
                    b.Quad(p, uv, col);
                }
        }
    }
    // Commands that ended up empty draw nothing.
    std::erase_if(list.commands, [](const UIDrawCommand& c) { return c.indexCount == 0; });
    return list;
}

}  // namespace vantor
