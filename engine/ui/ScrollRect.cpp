/*
 * Scrolls a content rect under a view rect by writing its anchoredPosition, and lines up the
 * children of a rect. Drag events set the position and gather a velocity. On release that velocity
 * either picks the child a tween then centres, or is left for OnFrame to coast with and to pull
 * the ends back. OnFrame gives way while a drag or tween is active, and a starting drag cancels
 * the tween and any pending jump. Geometry comes from the last layout pass, so positions written
 * here show in the rects only after the next one.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {
// Item indices count only the children kept here, so hiding one lowers the index of those after
// it. Children without a rect transform are skipped too.
std::vector<RectTransform*> ActiveChildren(RectTransform* parent) {
    std::vector<RectTransform*> out;
    if (!parent) return out;
    for (Transform* c : parent->GetTransform().Children()) {
        SceneObject& o = c->Owner();
        if (!o.ActiveSelf()) continue;
        if (RectTransform* r = RectTransform::Of(o)) out.push_back(r);
    }
    return out;
}
}  // namespace

int ScrollRect::ItemCount() const { return int(ActiveChildren(content).size()); }

// Works in the view's own space, so content has to be a direct child of this rect. With nothing to
// centre it returns the present position, which leaves the strip where it is.
Vec2 ScrollRect::CenteredPosition(int index) const {
    auto kids = ActiveChildren(content);
    if (!content || kids.empty() || !Rect()) return content ? content->anchoredPosition : Vec2(0.0f);
    index = std::clamp(index, 0, int(kids.size()) - 1);
    RectTransform* k = kids[size_t(index)];
    Vec2 childCenter = k->PivotInParent() + k->Rect().Center() * Vec2(k->localScale);
    // The laid-out pivot minus the scroll offset leaves the anchor point, which scrolling does not
    // move. With the view's centre at 0, this point at -200 and a child centred at 350 in the
    // content, the target is 0 - 350 + 200 = -150: the content's pivot lands at -350 and the child
    // at 0.
    Vec2 anchorRef = content->PivotInParent() - content->anchoredPosition;
    Vec2 target = Rect()->Rect().Center() - childCenter - anchorRef;
    Vec2 p = content->anchoredPosition;
    // An axis that does not scroll keeps its present value, so callers may assign the whole
    // vector.
    if (horizontal) p.x = target.x;
    if (vertical) p.y = target.y;
    return p;
}

// Compares scroll positions, not screen distances, and ignores axes that do not scroll. On a tie
// the lower index stays; with no children the result is 0.
int ScrollRect::NearestTo(const Vec2& pos) const {
    int n = ItemCount(), best = 0;
    float bestD = 1e30f;
    for (int i = 0; i < n; ++i) {
        float d = glm::length(Mask(CenteredPosition(i) - pos));
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int ScrollRect::NearestIndex() const { return content ? NearestTo(content->anchoredPosition) : 0; }

void ScrollRect::StopSnap() {
    if (snapTween.IsActive()) snapTween.Kill();
    snapTween = {};
}

// An out-of-range index goes to the nearest end. snappedIndex changes at once, before the tween
// arrives, and onSnapped is not called from here but by OnEndDrag.
void ScrollRect::ScrollToIndex(int index, bool animate) {
    if (!content) return;
    int n = ItemCount();
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    StopSnap();
    velocity = Vec2(0.0f);
    Vec2 target = CenteredPosition(index);
    snappedIndex = index;
    if (!animate || snapDuration <= 0.0f) {
        content->anchoredPosition = target;
        // Until the layout has run the children have no places yet: try again then.
        pendingIndex = index;
        // OnFrame applies the position on its next two runs, each time from the geometry known by
        // then.
        pendingFrames = 2;
        return;
    }
    pendingIndex = -1;
    // The tween holds its own copy of the pointer, so assigning another content does not redirect
    // one already running.
    RectTransform* c = content;
    snapTween = Tweens::To([c] { return Vec3(c->anchoredPosition, 0.0f); },
                           [c](const Vec3& v) { c->anchoredPosition = Vec2(v); }, Vec3(target, 0.0f), snapDuration)
                    .SetEase(Ease::OutCubic)
                    .SetUpdate(true)
                    .SetLink(*this);
}

void ScrollRect::OnPointerDown(PointerEventData&) {
    // A finger on a moving strip stops it.
    velocity = Vec2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content || !Rect()) return;
    StopSnap();
    pendingIndex = -1;
    dragging = true;
    dragStartContent = content->anchoredPosition;
    // Taken from the press position, not the present one, so movement made before the drag was
    // recognised counts too.
    dragStartLocal = Rect()->ScreenToLocal(e.pressPosition);
    lastPosition = content->anchoredPosition;
    velocity = Vec2(0.0f);
    lastDragTime = GetEngine().GetTime().unscaledTime;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging || !content || !Rect()) return;
    Vec2 local = Rect()->ScreenToLocal(e.position);
    // Measured from the start of the drag instead of adding up deltas, so the resistance at the
    // ends does not accumulate from event to event.
    Vec2 p = dragStartContent + Mask(local - dragStartLocal);
    Vec2 keep = content->anchoredPosition;
    if (!horizontal) p.x = keep.x;
    if (!vertical) p.y = keep.y;
    // Past the ends the strip follows the finger at a third of its movement.
    if (snap && ItemCount() > 0) {
        Vec2 first = CenteredPosition(0), last = CenteredPosition(ItemCount() - 1);
        // The first child may have the higher or the lower position, depending on the direction of
        // the list, hence the min and max. On a locked axis both limits equal the present position
        // and nothing changes. With hi at 0, a position of 30 becomes 10.
        for (int a = 0; a < 2; ++a) {
            float hi = std::max(first[a], last[a]), lo = std::min(first[a], last[a]);
            if (p[a] > hi) p[a] = hi + (p[a] - hi) / 3.0f;
            if (p[a] < lo) p[a] = lo + (p[a] - lo) / 3.0f;
        }
    }
    content->anchoredPosition = p;
    double now = GetEngine().GetTime().unscaledTime;
    float dt = float(now - lastDragTime);
    // Events with almost the same time would divide by nearly zero, so they give no velocity
    // sample.
    if (dt > 1e-4f) {
        Vec2 v = (p - lastPosition) / dt;
        // Smooths out jitter while favouring the newest sample: from rest, two samples of 1000
        // give 600, then 840.
        velocity = glm::mix(velocity, v, 0.6f);
    }
    lastDragTime = now;
    lastPosition = p;
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    if (!dragging) return;
    dragging = false;
    // A finger that rested before lifting throws nothing.
    if (!inertia || GetEngine().GetTime().unscaledTime - lastDragTime > 0.08) velocity = Vec2(0.0f);
    if (snap && content) {
        // Where the strip would coast to, then the child nearest that.
        Vec2 projected = content->anchoredPosition + velocity * 0.15f;
        int index = NearestTo(projected);
        ScrollToIndex(index, true);
        // Called at release, while the tween is still on its way.
        if (onSnapped) onSnapped(index);
    }
}

void ScrollRect::OnFrame() {
    if (pendingIndex >= 0 && !dragging && content) {
        content->anchoredPosition = CenteredPosition(pendingIndex);
        if (--pendingFrames <= 0) pendingIndex = -1;
    }
    // The finger or the tween owns the position for now; coasting as well would pull against it.
    if (dragging || !content || snapTween.IsActive()) return;
    float dt = GetEngine().GetTime().unscaledDeltaTime;
    if (dt <= 0.0f) return;
    if (glm::length(velocity) > 1.0f) {
        // Raising the rate to the power of dt makes the slowdown independent of the frame rate: at
        // 0.135, a velocity of 1000 is about 367 after half a second however many frames that
        // took.
        velocity *= std::pow(decelerationRate, dt);
        content->anchoredPosition += Mask(velocity) * dt;
    } else {
        velocity = Vec2(0.0f);
    }
    if (!snap && Rect()) {
        // Elastic ends: the content comes back to cover the view.
        const UIRect& view = Rect()->Rect();
        const UIRect& cr = content->Rect();
        Vec2 pos = content->PivotInParent();
        for (int a = 0; a < 2; ++a) {
            if (a == 0 ? !horizontal : !vertical) continue;
            // The content's edges in the view's space. For a view from -200 to 200, content from
            // -150 to 850 is off by -50, and content from -900 to 100 is off by 100.
            float cMin = pos[a] + cr.Min()[a], cMax = pos[a] + cr.Max()[a];
            float vMin = view.Min()[a], vMax = view.Max()[a];
            float off = 0.0f;
            if (cMax - cMin <= vMax - vMin)
                off = vMin - cMin;  // shorter than the view: rests at the start
            else if (cMin > vMin)
                off = vMin - cMin;
            else if (cMax < vMax)
                off = vMax - cMax;
            if (std::abs(off) > 0.01f) {
                // Closes a share of the gap that depends on time, not on frames: about 63% once dt
                // adds up to elasticity. The floor keeps an elasticity of 0 from dividing by zero.
                float k = 1.0f - std::exp(-dt / std::max(0.01f, elasticity));
                content->anchoredPosition[a] += off * k;
                // Leftover speed would push the content out again against the pull.
                velocity[a] = 0.0f;
            }
        }
    }
}

// A drag still marked here would keep OnFrame from moving the strip after it is enabled again.
void ScrollRect::OnDisable() {
    dragging = false;
    velocity = Vec2(0.0f);
}

// ---- layout -------------------------------------------------------------------------------

void LayoutGroup::Register(RectTransform& r) { r.layout = this; }
// Clears the slot only when it is still this group's, so another group registered since keeps it.
void LayoutGroup::Unregister(RectTransform& r) {
    if (r.layout == this) r.layout = nullptr;
}

// Sums the scaled sizes along the axis, then places each child at a running cursor. It writes only
// the children's inputs (anchors, size, position); their rects follow when they are computed
// afterwards.
void LayoutGroup::Apply() {
    RectTransform* self = Rect();
    if (!self) return;
    auto kids = ActiveChildren(self);
    const int a = axis == LayoutAxis::Horizontal ? 0 : 1, b = 1 - a;
    float total = 0.0f;
    for (RectTransform* k : kids) total += k->sizeDelta[a] * k->localScale[a];
    // Gaps lie only between children: three of 100 with a spacing of 10 take 320.
    if (!kids.empty()) total += spacing * float(kids.size() - 1);
    const float padStart = a == 0 ? padding.x : padding.w;  // horizontal from the left, vertical from the top
    const float padEnd = a == 0 ? padding.z : padding.y;
    if (fitToContent) {
        self->sizeDelta[a] = total + padStart + padEnd;
        // The rect has been computed already: keep it in step for this frame.
    }
    const UIRect& r = self->Rect();
    Vec2 size = r.Size();
    if (fitToContent) size[a] = total + padStart + padEnd;
    // The alignment is read as row * 3 + column, row 0 at the top: 4 gives column 1 and row 1, the
    // middle both ways.
    const int col = int(childAlignment) % 3, row = int(childAlignment) / 3;
    const float along = a == 0 ? float(col) * 0.5f : float(row) * 0.5f;  // 0 start .. 1 end
    const float inner = size[a] - padStart - padEnd;
    // With 400 inside and 320 used, centring starts 40 past the padding. Children longer than the
    // space make this negative and spill over.
    float cursor = padStart + (inner - total) * along;
    const float crossLo = b == 1 ? padding.y : padding.x, crossHi = b == 1 ? padding.w : padding.z;
    const float crossInner = size[b] - crossLo - crossHi;
    // Cross positions count upwards while rows count downwards, so the row is flipped here; the
    // vertical cursor already starts from the top.
    const float crossAlign = b == 1 ? 1.0f - float(row) * 0.5f : float(col) * 0.5f;  // 0 low .. 1 high
    for (RectTransform* k : kids) {
        // Anchored to the corner, anchoredPosition is simply the distance of the pivot from the
        // parent's bottom left.
        k->anchorMin = k->anchorMax = Vec2(0.0f);
        // Divided by the scale so the scaled size fills the space: 80 at a scale of 0.5 needs 160.
        if (controlCrossSize) k->sizeDelta[b] = crossInner / std::max(1e-4f, k->localScale[b]);
        Vec2 ks = k->sizeDelta * Vec2(k->localScale);
        Vec2 p;
        if (a == 0) {
            p.x = cursor + k->pivot.x * ks.x;
        } else {
            // Vertical lists run from the top down.
            p.y = size.y - cursor - (1.0f - k->pivot.y) * ks.y;
        }
        // Between paddings of 10 with 80 inside, a child of 40, centred with a centred pivot, gets
        // 10 + 20 + 20 = 50.
        p[b] = crossLo + (crossInner - ks[b]) * crossAlign + k->pivot[b] * ks[b];
        k->anchoredPosition = p;
        cursor += ks[a] + spacing;
    }
}

}  // namespace vantor
