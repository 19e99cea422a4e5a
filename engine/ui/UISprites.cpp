/*
 * Paints the interface's built-in panels, shapes and icons into pixel buffers and packs them into
 * the UI atlas. Icons are built from signed distance functions, and each sprite passes through
 * Bake, which numbers it and stores its texels. PaintInBackground starts a worker that loads the
 * cache file or paints; EnsureBuiltIn later collects that result, painting unclaimed sprites
 * meanwhile, sorts everything into painting order and fills the atlas. Both threads share the
 * claim flags and the cache state. EnsureBuiltIn also works without a background run, painting
 * everything itself, and after a fresh background painting it starts writing the cache.
 */
#include "engine/ui/UISprites.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <initializer_list>
#include <span>
#include <vector>

#if defined(__linux__)
#include <elf.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/render/Texture.h"
#include "engine/ui/UIAtlas.h"

namespace vantor {
namespace {

using Dist = std::function<float(Vec2)>;  // signed distance in icon units (-1..1 across), negative inside

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float Box(Vec2 p, Vec2 c, Vec2 half, float r = 0.0f) {
    Vec2 q = glm::abs(p - c) - half + Vec2(r);
    // The first term measures outside the box and the second inside it; one of them is zero for
    // any point.
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A capsule: r is half the stroke's thickness, and the ends are round.
float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    // h is the nearest point's place along the segment, held to 0..1 so it stops at the ends. The
    // tiny minimum avoids dividing by zero when a equals b.
    float h = std::clamp(glm::dot(pa, ba) / std::max(1e-6f, glm::dot(ba, ba)), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Evaluated for every texel: the corners come from the caller's own storage, never a copy.
float PolygonOf(Vec2 p, std::span<const Vec2> v) {
    // Needs at least one corner, and no two neighbouring corners may coincide, because each edge's
    // squared length is a divisor below. The last corner joins the first, so callers don't repeat
    // it.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // The sign flips each time an edge crosses the point's horizontal line on one side of it,
        // so an odd number of crossings means inside. Corners may therefore run in either
        // direction.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    // The loop compares squared distances, so a single square root at the end is enough.
    return s * std::sqrt(d);
}
// For corners written in place: the list lives until the call returns, so the span over it stays
// valid.
float Polygon(Vec2 p, std::initializer_list<Vec2> v) { return PolygonOf(p, std::span<const Vec2>(v.begin(), v.size())); }
// For corners worked out beforehand, such as those of Star, which a painter captures once instead
// of rebuilding at each texel.
float Polygon(Vec2 p, const std::vector<Vec2>& v) { return PolygonOf(p, v); }

// A ring arc between two angles (degrees, counter-clockwise from +x).
float Arc(Vec2 p, Vec2 c, float r, float w, float a0, float a1) {
    // r is the radius of the stroke's centre line and w half its thickness. a1 may pass 360 so
    // that an arc can cross the +x axis.
    Vec2 q = p - c;
    float a = glm::degrees(std::atan2(q.y, q.x));
    // Raises the angle by full turns until it reaches a0, then tests it against a1. For an arc
    // from 70 to 380, a point at 10 degrees becomes 370 and is inside, while one at 45 becomes 405
    // and is not.
    auto inside = [&](float x) {
        while (x < a0) x += 360.0f;
        return x <= a1;
    };
    if (inside(a)) return std::abs(glm::length(q) - r) - w;
    // Outside the arc's angles the nearer end point decides, which gives the stroke round ends.
    Vec2 e0 = c + r * Vec2(std::cos(glm::radians(a0)), std::sin(glm::radians(a0)));
    Vec2 e1 = c + r * Vec2(std::cos(glm::radians(a1)), std::sin(glm::radians(a1)));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}

// Distances are negative inside, so the smaller one wins: a point is in the union when it is in
// either shape.
float Union(float a, float b) { return std::min(a, b); }
// Cuts b out of a. The order of the arguments matters, and anything added with Union after the cut
// is left whole.
float Sub(float a, float b) { return std::max(a, -b); }

// Gives points * 2 corners, alternating between the outer radius ro and the inner radius ri. The
// first tip points straight up; with five points each step turns 36 degrees counter-clockwise.
std::vector<Vec2> Star(float ro, float ri, int points = 5) {
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        float a = glm::radians(90.0f + 180.0f * float(i) / float(points));
        float r = (i % 2) ? ri : ro;
        v.emplace_back(std::cos(a) * r, std::sin(a) * r);
    }
    return v;
}

// Turns counter-clockwise for positive angles.
Vec2 Rot(Vec2 p, float deg) {
    float a = glm::radians(deg), c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// One shape of an icon with its colour; the colour's alpha scales the shape's coverage.
struct Layer {
    Dist d;
    Color c;
};

// A sprite painted into texels of its own, to be packed into the atlas later.
struct Baked {
    std::string name;
    int width = 0, height = 0;
    Vec4 border{0.0f};
    std::vector<uint8_t> rgba;
    // Also the key by which EnsureBuiltIn sorts the two threads' results and drops doubles.
    int order = 0;  // place in the painting order, which is the packing order
};
// Where the painters below put their sprites: two threads may run the painting at once (the
// thread started at launch, and the main thread once it wants the atlas), each painting the
// sprites the other has not claimed yet.
thread_local std::vector<Baked>* g_out = nullptr;
// PaintAll resets this for each run. It advances for skipped sprites too, so both threads give a
// sprite the same number.
thread_local int g_next = 0;         // the next sprite's place in the painting order
thread_local bool g_shared = false;  // claim each sprite before painting it
constexpr int kClaims = 512;         // sprites past this many are painted by every sharer
// One flag per painting order number, cleared by PaintInBackground before its thread starts.
std::atomic<bool> g_claimed[kClaims];

// Runs the painter before returning, so painters may capture the caller's locals by reference.
// g_out must point to a list, as it does while PaintAll runs.
void Bake(const char* name, int w, int h, const std::function<Color(float, float)>& paint, const Vec4& border = Vec4(0.0f)) {
    // The number is taken before the claim is tested; numbering only painted sprites would make
    // the two threads' orders disagree.
    const int order = g_next++;
    // The exchange sets the flag and returns its old value in one step, so just one thread sees
    // false and paints. Past the claim limit both paint, and EnsureBuiltIn removes the double.
    if (g_shared && order < kClaims && g_claimed[order].exchange(true)) return;
    Baked b;
    b.order = order;
    b.name = name;
    b.width = w;
    b.height = h;
    b.border = border;
    b.rgba.resize(size_t(w) * size_t(h) * 4);
    // Texel centres, as the atlas samples a painter.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Color c = paint(float(i) + 0.5f, float(j) + 0.5f);
            // Four bytes per texel, with rows from the bottom, the layout AddSpritePixels expects.
            uint8_t* p = &b.rgba[(size_t(j) * size_t(w) + size_t(i)) * 4];
            p[0] = UIAtlas::ToByte(c.r);
            p[1] = UIAtlas::ToByte(c.g);
            p[2] = UIAtlas::ToByte(c.b);
            p[3] = UIAtlas::ToByte(c.a);
        }
    g_out->push_back(std::move(b));
}

void AddIcon(const char* name, std::vector<Layer> layers, int n = 128) {
    // The width of one texel in icon units, which run from -1 to 1: 2 / 128 = 0.015625 at the
    // default size.
    const float px = 2.0f / float(n);
    Bake(name, n, n, [&](float x, float y) {
        Vec2 p(x / float(n) * 2.0f - 1.0f, y / float(n) * 2.0f - 1.0f);
        // Starts as transparent white, so texels no layer touches keep white in their colour
        // channels.
        Color out(1, 1, 1, 0);
        for (const Layer& l : layers) {
            // Turns distance into coverage over a ramp one texel wide: half on the edge, full half
            // a texel inside and none half a texel outside.
            float cov = std::clamp(0.5f - l.d(p) / px, 0.0f, 1.0f) * l.c.a;
            if (cov <= 0.0f) continue;
            // Blends this layer over those before it, so the list runs from back to front. The
            // colour is divided by the resulting alpha and so is not premultiplied. Half coverage
            // over an opaque texel gives alpha 1 and the average of both colours.
            float a = cov + out.a * (1.0f - cov);
            auto mix = [&](float s, float d) { return a > 0 ? (s * cov + d * out.a * (1.0f - cov)) / a : s; };
            out = Color(mix(l.c.r, out.r), mix(l.c.g, out.g), mix(l.c.b, out.b), a);
        }
        return out;
    });
}

void AddWhite(const char* name, Dist d) { AddIcon(name, {{std::move(d), Color::White()}}); }

// The base shape points right with its tip at (0.3, 0). Turning the sample point by -deg turns the
// picture by +deg, so 90 puts the tip at (0, 0.3), pointing up.
Dist Chevron(float deg) {
    return [deg](Vec2 p) {
        Vec2 q = Rot(p, -deg);
        return Union(Segment(q, {-0.2f, 0.55f}, {0.3f, 0.0f}, 0.14f), Segment(q, {0.3f, 0.0f}, {-0.2f, -0.55f}, 0.14f));
    };
}

// These names must match those given to AddWhite and AddIcon in PaintAll; an icon added there
// needs an entry here too. Panels and plain shapes are left out, and the order here need not be
// the painting order.
const char* const kIcons[] = {"play", "pause", "home", "retry", "gear", "car", "lock", "coin", "diamond", "video",
                              "arrow_left", "arrow_right", "arrow_up", "arrow_down", "check", "close", "star",
                              "music", "sound", "flag", "person", "sprint", "eject", "pedal_gas", "pedal_brake",
                              "steer_left", "steer_right", "skip", "plus"};

}  // namespace

// The array is static, so the caller may keep the pointer and must not free it.
const char* const* UISprites::IconNames(int& count) {
    count = int(sizeof kIcons / sizeof kIcons[0]);
    return kIcons;
}

namespace {

struct Painted {
    std::vector<Baked> sprites;
    std::shared_ptr<Texture> atlas;  // cleared, for an atlas not made yet
    bool fromCache = false;
};

// Paints every sprite, or with shared those no other sharer has claimed.
Painted PaintAll(bool withAtlas, bool shared = false) {
    Painted painted;
    // Made here so that, in a background run, the large texture is prepared off the main thread.
    // Without it the pointer stays null.
    if (withAtlas) painted.atlas = std::make_shared<Texture>(UIAtlas::size, UIAtlas::size, 0);
    std::vector<Baked>& out = painted.sprites;
    // The Bake calls below must run in the same sequence on every thread, since a sprite's
    // position is both its claim slot and its packing place. Don't make one of them conditional.
    g_out = &out;
    g_shared = shared;
    g_next = 0;

    // Panels and buttons: nine-slice, corner radius 40 texels.
    const int n = 96;
    const float R = 40.0f;
    // Distance in texels to the panel's edge. Insetting shrinks the radius as well as the box, so
    // the corners stay concentric: inset 1 gives a half size of 47 and a radius of 39.
    auto roundedDist = [=](float x, float y, float inset) {
        Vec2 c(n * 0.5f), half(n * 0.5f - inset);
        Vec2 q = glm::abs(Vec2(x, y) - c) - half + Vec2(R - inset);
        return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - (R - inset);
    };
    // Wider than the 40 texel corners, so stretching never bends them. It leaves 96 - 2 * 44 = 8
    // texels in the middle to stretch.
    const Vec4 border(44.0f);
    // The inset of one texel leaves room for the soft edge inside the sprite.
    Bake("rounded", n, n, [&](float x, float y) {
        return Color(1, 1, 1, std::clamp(0.5f - roundedDist(x, y, 1.0f), 0.0f, 1.0f));
    }, border);
    // A raised button: light top, a darker lip at the bottom.
    Bake("button", n, n, [&](float x, float y) {
        float outer = std::clamp(0.5f - roundedDist(x, y, 1.0f), 0.0f, 1.0f);
        // Below row 14 the lip's 0.72 is always darker than the shade, which starts at 0.86, so
        // the minimum gives a sharp step there and a smooth gradient above.
        float lip = y < 14.0f ? 0.72f : 1.0f;
        float shade = 0.86f + 0.14f * (y / float(n));
        float v = std::min(lip, shade);
        return Color(v, v, v, outer);
    }, border);
    Bake("rounded_outline", n, n, [&](float x, float y) {
        float d = roundedDist(x, y, 1.0f);
        // Keeps the band where d runs from -8 to 0: an outline 8 texels thick, lying wholly inside
        // the panel's edge.
        return Color(1, 1, 1, std::clamp(0.5f - (std::abs(d + 4.0f) - 4.0f), 0.0f, 1.0f));
    }, border);
    Bake("focus_ring", n, n, [&](float x, float y) {
        float d = roundedDist(x, y, 1.0f);
        // The same construction with a 10 texel band.
        return Color(1, 1, 1, std::clamp(0.5f - (std::abs(d + 5.0f) - 5.0f), 0.0f, 1.0f));
    }, border);
    Bake("soft_shadow", n, n, [&](float x, float y) {
        float d = roundedDist(x, y, 16.0f);
        // Fades from full 4 texels inside the inset shape to nothing 14 texels outside it. The
        // inset is 16, so along the sides the shadow ends 2 texels before the sprite does. At d =
        // 5, a is 0.5 and the final alpha 0.25 * 0.55 = 0.1375.
        float a = 1.0f - std::clamp((d + 4.0f) / 18.0f, 0.0f, 1.0f);
        return Color(0, 0, 0, a * a * 0.55f);
    }, border);

    const int c = 128;
    Bake("circle", c, c, [&](float x, float y) {
        float d = glm::length(Vec2(x, y) - Vec2(c * 0.5f)) - (c * 0.5f - 1.0f);
        return Color(1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f));
    });
    Bake("ring", c, c, [&](float x, float y) {
        // The centre line has radius 58 and the stroke reaches 5 texels to each side, so the ring
        // spans 53 to 63 of the 64 available.
        float d = glm::length(Vec2(x, y) - Vec2(c * 0.5f)) - (c * 0.5f - 6.0f);
        return Color(1, 1, 1, std::clamp(0.5f - (std::abs(d) - 5.0f), 0.0f, 1.0f));
    });
    Bake("glow", c, c, [&](float x, float y) {
        float r = glm::length(Vec2(x, y) - Vec2(c * 0.5f)) / (c * 0.5f);
        // Squared below, so the glow thins out gently and reaches zero at the sprite's edge.
        float a = std::clamp(1.0f - r, 0.0f, 1.0f);
        return Color(1, 1, 1, a * a);
    });
    // Alpha rises from nearly 0 in the bottom row to nearly 1 in the top one; the colour does not
    // vary across the width.
    Bake("gradient_v", 8, 256, [&](float, float y) { return Color(1, 1, 1, y / 256.0f); });

    // Icons: white unless they are a currency.
    AddWhite("play", [](Vec2 p) { return Polygon(p, {{-0.4f, -0.6f}, {0.62f, 0.0f}, {-0.4f, 0.6f}}) - 0.06f; });
    AddWhite("pause", [](Vec2 p) {
        return Union(Box(p, {-0.28f, 0}, {0.15f, 0.58f}, 0.08f), Box(p, {0.28f, 0}, {0.15f, 0.58f}, 0.08f));
    });
    AddWhite("home", [](Vec2 p) {
        float roof = Polygon(p, {{-0.82f, 0.02f}, {0.0f, 0.78f}, {0.82f, 0.02f}}) - 0.04f;
        float body = Box(p, {0, -0.36f}, {0.56f, 0.42f}, 0.06f);
        float door = Box(p, {0, -0.52f}, {0.15f, 0.28f}, 0.05f);
        // The door is cut last, so it goes through whatever part of the roof or body covers it.
        return Sub(Union(roof, body), door);
    });
    AddWhite("retry", [](Vec2 p) {
        // 380 degrees is 20 past a full turn, which leaves a gap from 20 to 70 degrees.
        float arc = Arc(p, {0, 0}, 0.55f, 0.12f, 70.0f, 380.0f);
        Vec2 at(std::cos(glm::radians(70.0f)) * 0.55f, std::sin(glm::radians(70.0f)) * 0.55f);
        Vec2 radial = glm::normalize(at), tangent(radial.y, -radial.x);
        // The head points along the arrow's way round (clockwise from the top).
        float head = Polygon(p, {at + radial * 0.3f, at - radial * 0.3f, at - tangent * 0.36f});
        return Union(arc, head);
    });
    AddWhite("gear", [](Vec2 p) {
        float a = std::atan2(p.y, p.x);
        // The cosine repeats eight times a turn, giving eight teeth. Scaling by 2.5 and clamping
        // flattens their tops and gaps, so the radius moves between 0.50 and 0.78.
        float teeth = std::clamp(std::cos(a * 8.0f) * 2.5f, -1.0f, 1.0f);
        float outer = glm::length(p) - (0.64f + 0.14f * teeth);
        // The radial difference overstates the distance on the sloping tooth sides; the 0.8 lowers
        // it, at the price of a slightly wider soft edge elsewhere.
        return Sub(outer * 0.8f, Circle(p, {0, 0}, 0.26f));
    });
    AddWhite("car", [](Vec2 p) {
        float body = Box(p, {0, -0.12f}, {0.84f, 0.22f}, 0.14f);
        float cabin = Polygon(p, {{-0.5f, 0.06f}, {-0.28f, 0.46f}, {0.3f, 0.46f}, {0.55f, 0.06f}}) - 0.04f;
        float shape = Union(body, cabin);
        float w1 = Circle(p, {-0.46f, -0.36f}, 0.27f), w2 = Circle(p, {0.46f, -0.36f}, 0.27f);
        // The wheel arches are cut before the wheels are added. The other order would erase the
        // wheels, which at radius 0.19 sit inside arches of 0.27 with a clear gap between.
        shape = Sub(shape, Union(w1, w2));
        float win1 = Polygon(p, {{-0.36f, 0.12f}, {-0.22f, 0.37f}, {0.01f, 0.37f}, {0.01f, 0.12f}});
        float win2 = Polygon(p, {{0.08f, 0.12f}, {0.08f, 0.37f}, {0.26f, 0.37f}, {0.41f, 0.12f}});
        shape = Sub(shape, Union(win1, win2));
        return Union(shape, Union(Circle(p, {-0.46f, -0.36f}, 0.19f), Circle(p, {0.46f, -0.36f}, 0.19f)));
    });
    AddWhite("lock", [](Vec2 p) {
        float body = Box(p, {0, -0.3f}, {0.52f, 0.4f}, 0.1f);
        // The straight legs run down to -0.05, below the body's top at 0.1, so shackle and body
        // join without a seam.
        float shackle = Union(Arc(p, {0, 0.16f}, 0.32f, 0.09f, 0.0f, 180.0f),
                              Union(Segment(p, {-0.32f, 0.16f}, {-0.32f, -0.05f}, 0.09f), Segment(p, {0.32f, 0.16f}, {0.32f, -0.05f}, 0.09f)));
        float hole = Union(Circle(p, {0, -0.22f}, 0.11f), Box(p, {0, -0.4f}, {0.045f, 0.13f}));
        return Sub(Union(body, shackle), hole);
    });
    // The darker disc at the back sits lower than the one over it, so it shows only as a rim along
    // the bottom, which gives the coin its thickness.
    AddIcon("coin", {
        {[](Vec2 p) { return Circle(p, {0, -0.04f}, 0.9f); }, Color(0.80f, 0.46f, 0.02f, 1)},
        {[](Vec2 p) { return Circle(p, {0, 0.04f}, 0.88f); }, Color(1.0f, 0.74f, 0.10f, 1)},
        {[](Vec2 p) { return Circle(p, {0, 0.04f}, 0.66f); }, Color(0.93f, 0.60f, 0.05f, 1)},
        {[](Vec2 p) { return Circle(p, {0, 0.06f}, 0.62f); }, Color(1.0f, 0.80f, 0.18f, 1)},
        {[star = Star(0.44f, 0.19f)](Vec2 p) { return Polygon(p - Vec2(0, 0.04f), star) - 0.02f; }, Color(1.0f, 0.95f, 0.62f, 1)},
    });
    // The first layer fills the whole outline; the facets painted over it leave its darker blue
    // showing at the lower right.
    AddIcon("diamond", {
        {[](Vec2 p) { return Polygon(p, {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.12f}, {0.0f, -0.86f}, {-0.9f, 0.12f}}); },
         Color(0.10f, 0.42f, 0.92f, 1)},
        {[](Vec2 p) { return Polygon(p, {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.12f}, {-0.9f, 0.12f}}); }, Color(0.55f, 0.90f, 1.0f, 1)},
        {[](Vec2 p) { return Polygon(p, {{-0.9f, 0.12f}, {0.0f, 0.12f}, {0.0f, -0.86f}}); }, Color(0.25f, 0.66f, 1.0f, 1)},
        {[](Vec2 p) { return Polygon(p, {{-0.22f, 0.5f}, {0.22f, 0.5f}, {0.0f, 0.12f}}); }, Color(0.85f, 0.98f, 1.0f, 1)},
        {[](Vec2 p) { return Polygon(p, {{-0.5f, 0.5f}, {-0.3f, 0.5f}, {-0.62f, 0.12f}, {-0.9f, 0.12f}}); }, Color(0.78f, 0.97f, 1.0f, 1)},
    });
    AddWhite("video", [](Vec2 p) {
        return Union(Box(p, {-0.16f, 0}, {0.5f, 0.38f}, 0.12f), Polygon(p, {{0.3f, 0.0f}, {0.86f, 0.38f}, {0.86f, -0.38f}}) - 0.03f);
    });
    AddWhite("arrow_right", Chevron(0));
    AddWhite("arrow_up", Chevron(90));
    AddWhite("arrow_left", Chevron(180));
    AddWhite("arrow_down", Chevron(270));
    AddWhite("check", [](Vec2 p) {
        return Union(Segment(p, {-0.58f, 0.02f}, {-0.16f, -0.4f}, 0.14f), Segment(p, {-0.16f, -0.4f}, {0.6f, 0.46f}, 0.14f));
    });
    AddWhite("close", [](Vec2 p) {
        return Union(Segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.14f), Segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.14f));
    });
    AddWhite("star", [star = Star(0.9f, 0.4f)](Vec2 p) { return Polygon(p - Vec2(0, -0.06f), star) - 0.04f; });
    AddWhite("music", [](Vec2 p) {
        float a = Union(Circle(p, {-0.32f, -0.48f}, 0.22f), Circle(p, {0.42f, -0.34f}, 0.22f));
        float stems = Union(Segment(p, {-0.12f, -0.48f}, {-0.12f, 0.56f}, 0.07f), Segment(p, {0.62f, -0.34f}, {0.62f, 0.7f}, 0.07f));
        float beam = Polygon(p, {{-0.19f, 0.46f}, {0.69f, 0.6f}, {0.69f, 0.82f}, {-0.19f, 0.68f}});
        return Union(a, Union(stems, beam));
    });
    AddWhite("sound", [](Vec2 p) {
        float spk = Polygon(p, {{-0.78f, -0.24f}, {-0.42f, -0.24f}, {-0.02f, -0.62f}, {-0.02f, 0.62f}, {-0.42f, 0.24f}, {-0.78f, 0.24f}}) - 0.03f;
        // Negative start angles work because atan2 also returns them: -30 degrees lies within -50
        // to 50, while 180 does not.
        float w1 = Arc(p, {-0.02f, 0}, 0.36f, 0.07f, -50.0f, 50.0f), w2 = Arc(p, {-0.02f, 0}, 0.68f, 0.07f, -50.0f, 50.0f);
        return Union(spk, Union(w1, w2));
    });
    AddWhite("flag", [](Vec2 p) {
        float pole = Segment(p, {-0.52f, -0.82f}, {-0.52f, 0.74f}, 0.07f);
        float cloth = Polygon(p, {{-0.46f, 0.78f}, {0.7f, 0.78f}, {0.44f, 0.44f}, {0.7f, 0.1f}, {-0.46f, 0.1f}});
        return Union(pole, cloth);
    });
    AddWhite("person", [](Vec2 p) {
        float head = Circle(p, {0, 0.46f}, 0.26f);
        float body = Sub(Box(p, {0, -0.42f}, {0.5f, 0.44f}, 0.4f), Box(p, {0, -0.95f}, {1.0f, 0.1f}));
        return Union(head, body);
    });
    AddWhite("sprint", [](Vec2 p) {
        auto tri = [&](float x) { return Polygon(p, {{x - 0.38f, -0.55f}, {x + 0.34f, 0.0f}, {x - 0.38f, 0.55f}}) - 0.05f; };
        return Union(tri(-0.22f), tri(0.42f));
    });
    AddWhite("eject", [](Vec2 p) {
        return Union(Polygon(p, {{-0.62f, -0.04f}, {0.0f, 0.66f}, {0.62f, -0.04f}}) - 0.05f, Box(p, {0, -0.42f}, {0.62f, 0.12f}, 0.06f));
    });
    AddWhite("pedal_gas", [](Vec2 p) {
        float pad = Box(p, {0, 0}, {0.44f, 0.8f}, 0.2f);
        // A huge distance is the neutral start for Union: the first groove replaces it.
        float grooves = 1e9f;
        for (float y : {0.45f, 0.15f, -0.15f, -0.45f}) grooves = Union(grooves, Box(p, {0, y}, {0.27f, 0.045f}, 0.04f));
        return Sub(pad, grooves);
    });
    AddWhite("pedal_brake", [](Vec2 p) {
        float pad = Box(p, {0, 0}, {0.74f, 0.5f}, 0.22f);
        float grooves = Union(Box(p, {0, 0.17f}, {0.52f, 0.05f}, 0.04f), Box(p, {0, -0.17f}, {0.52f, 0.05f}, 0.04f));
        return Sub(pad, grooves);
    });
    AddWhite("steer_left", [](Vec2 p) { return Polygon(p, {{-0.68f, 0.0f}, {0.46f, 0.7f}, {0.46f, -0.7f}}) - 0.1f; });
    AddWhite("steer_right", [](Vec2 p) { return Polygon(p, {{0.68f, 0.0f}, {-0.46f, 0.7f}, {-0.46f, -0.7f}}) - 0.1f; });
    AddWhite("skip", [](Vec2 p) {
        auto tri = [&](float x) { return Polygon(p, {{x - 0.34f, -0.5f}, {x + 0.26f, 0.0f}, {x - 0.34f, 0.5f}}) - 0.04f; };
        return Union(Union(tri(-0.3f), tri(0.25f)), Box(p, {0.62f, 0}, {0.07f, 0.5f}, 0.04f));
    });
    AddWhite("plus", [](Vec2 p) { return Union(Box(p, {0, 0}, {0.62f, 0.14f}, 0.08f), Box(p, {0, 0}, {0.14f, 0.62f}, 0.08f)); });
    // The list belongs to this call's result, so the thread's pointer to it must not outlive the
    // call.
    g_out = nullptr;
    return painted;
}

// Painting takes some 50 ms of processor time. Started at launch on a thread of its own;
// the main thread, when it wants the atlas before that is done, paints what is left
// alongside instead of waiting. (A second thread would take the processor from a main
// thread busy opening the window.)
std::mutex g_paintMutex;
// Valid from PaintInBackground until EnsureBuiltIn takes the result. g_paintMutex guards it.
std::future<Painted> g_painting;
// An empty path turns the cache off.
std::filesystem::path g_cacheFile;  // where the painted sprites are kept between runs
// Whether the cache file had this build's sprites: 0 not looked at yet, 1 no, 2 yes.
std::atomic<int> g_cacheState{0};
bool g_lastFromCache = false;
std::future<void> g_writing;  // the cache being written (waited for at exit)

// The cache file: the painting's pixels for this build of the program (its build ID), so a
// changed painter never meets an old picture.
constexpr char kCacheMagic[8] = {'V', 'U', 'I', 'S', 'P', 'R', '0', '1'};

// Returns the ID as lower-case hex, two digits per byte. It is empty on other platforms or when
// the program carries no such note, and callers then neither read nor write the cache.
std::string ProgramBuildId() {
    std::string id;
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* out = static_cast<std::string*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                // Build IDs are kept in note segments, so other segments are skipped.
                if (ph.p_type != PT_NOTE) continue;
                const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                const char* end = p + ph.p_memsz;
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
                    const char* name = p + sizeof(ElfW(Nhdr));
                    // Name and description are each padded to a multiple of four bytes: a name of
                    // 5 takes 8.
                    const char* desc = name + ((note->n_namesz + 3u) & ~3u);
                    // Stops at a note that claims to run past its segment, before its contents are
                    // read.
                    if (desc + note->n_descsz > end) break;
                    // The stored name size counts the terminating zero, hence 4 for "GNU", and the
                    // comparison includes that byte.
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        static const char* hex = "0123456789abcdef";
                        for (size_t k = 0; k < note->n_descsz; ++k) {
                            const auto b = static_cast<unsigned char>(desc[k]);
                            *out += hex[b >> 4];
                            *out += hex[b & 15];
                        }
                        return 1;
                    }
                    p = desc + ((note->n_descsz + 3u) & ~3u);
                }
            }
            return 1;  // the first object is the program itself: no further
        },
        &id);
#endif
    return id;
}

// A check over the file's body: a damaged file is painted again, never shown.
uint64_t Checksum(const char* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        // Copied rather than read through a pointer, as the data need not be aligned for 8-byte
        // access.
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 1099511628211ull;
        // Multiplication carries changes only towards the high bits; this brings them back down
        // before the next block.
        h ^= h >> 29;
    }
    // The last bytes, fewer than eight, go in one at a time.
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

template <typename T>
void Put(std::string& out, const T& v) {
    // Writes the value's memory as it is, in the machine's own byte order, so T must be a plain
    // value without pointers. ReadCache must take the same types in the same order.
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The layout is the magic, the key with its length, the sprite count, then each sprite's name,
// size, order, border and pixels, and last a checksum of everything before it. Failure is silent
// and costs only a repainting at the next start.
void WriteCache(const std::filesystem::path& file, const std::string& key, const std::vector<Baked>& sprites) {
    std::string out(kCacheMagic, sizeof kCacheMagic);
    Put(out, uint32_t(key.size()));
    out += key;
    Put(out, uint32_t(sprites.size()));
    for (const Baked& b : sprites) {
        Put(out, uint32_t(b.name.size()));
        out += b.name;
        Put(out, int32_t(b.width));
        Put(out, int32_t(b.height));
        Put(out, int32_t(b.order));
        for (int k = 0; k < 4; ++k) Put(out, float(b.border[k]));
        out.append(reinterpret_cast<const char*>(b.rgba.data()), b.rgba.size());
    }
    // The checksum is computed before Put appends it, so it does not cover itself.
    Put(out, Checksum(out.data(), out.size()));
    // Written aside and renamed: a reader sees the old file or the whole new one.
    std::error_code ec;
    // Beside the target, so the rename stays within one folder.
    const std::filesystem::path temp = file.string() + ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return;
        f.write(out.data(), std::streamsize(out.size()));
        if (!f) {
            f.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    // The stream's scope has ended, so the file is flushed and closed before it takes the real
    // name.
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
}

// The sprites kept for this build, or false (no file, another build's, or not whole).
bool ReadCache(const std::filesystem::path& file, const std::string& key, std::vector<Baked>& sprites) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    uint64_t sum = 0;
    if (data.size() < sizeof sum) return false;
    std::memcpy(&sum, data.data() + data.size() - sizeof sum, sizeof sum);
    // Drops the checksum, so the size now marks the end of the real contents for the reads below.
    data.resize(data.size() - sizeof sum);
    if (Checksum(data.data(), data.size()) != sum) return false;
    size_t at = 0;
    auto take = [&](void* dst, size_t n) {
        // at never passes the end, so the subtraction cannot wrap round, whereas at + n could
        // overflow for a huge n.
        if (n > data.size() - at) return false;
        std::memcpy(dst, data.data() + at, n);
        at += n;
        return true;
    };
    char magic[sizeof kCacheMagic];
    uint32_t keySize = 0, count = 0;
    if (!take(magic, sizeof magic) || std::memcmp(magic, kCacheMagic, sizeof magic) != 0) return false;
    // The lengths must match before the key is compared, so a stored key that merely begins with
    // this one is refused.
    if (!take(&keySize, sizeof keySize) || keySize != key.size() || keySize > data.size() - at ||
        data.compare(at, keySize, key) != 0)
        return false;
    at += keySize;
    // Bounds the count before the list is allocated from it.
    if (!take(&count, sizeof count) || count > 4096) return false;
    std::vector<Baked> out(count);
    for (Baked& b : out) {
        uint32_t nameSize = 0;
        int32_t w = 0, h = 0, order = 0;
        float border[4];
        if (!take(&nameSize, sizeof nameSize) || nameSize > 256 || nameSize > data.size() - at) return false;
        b.name.assign(data, at, nameSize);
        at += nameSize;
        if (!take(&w, sizeof w) || !take(&h, sizeof h) || !take(&order, sizeof order) || !take(border, sizeof border))
            return false;
        // Checked while still signed, before the sizes are multiplied into a byte count.
        if (w <= 0 || h <= 0 || w > UIAtlas::size || h > UIAtlas::size) return false;
        b.width = w;
        b.height = h;
        b.order = order;
        b.border = Vec4(border[0], border[1], border[2], border[3]);
        b.rgba.resize(size_t(w) * size_t(h) * 4);
        if (!take(b.rgba.data(), b.rgba.size())) return false;
    }
    // Leftover bytes mean that the layout was not the one expected.
    if (at != data.size()) return false;
    // The caller's list changes only here, so a failed read leaves it as it was.
    sprites = std::move(out);
    return true;
}

void SetCacheState(int state) {
    // The state must be stored before the wake-up, or a woken waiter would still read 0 and go
    // back to sleep.
    g_cacheState.store(state);
    g_cacheState.notify_all();
}

// The main thread, sharing the painting, waits until the cache has been looked at: painting what the
// file holds would only take the processor from the rest of the start.
bool CacheHit() {
    // Blocks only while the state is 0; once it is set, this returns at once.
    g_cacheState.wait(0);
    return g_cacheState.load() == 2;
}

}  // namespace

void UISprites::PaintInBackground(const std::filesystem::path& cacheFile) {
    std::lock_guard lock(g_paintMutex);
    // A painting already started and not yet collected is kept, and the new path is ignored.
    if (g_painting.valid()) return;
    // Must happen before the thread starts: flags left from an earlier run would make both threads
    // skip those sprites.
    for (auto& c : g_claimed) c.store(false);
    g_cacheFile = cacheFile;
    // Without a cache file there is nothing to look at, so the state starts at 1 and CacheHit does
    // not wait.
    g_cacheState.store(cacheFile.empty() ? 1 : 0);
    g_painting = std::async(std::launch::async, [cacheFile] {
        if (!cacheFile.empty()) {
            Painted cached;
            const std::string key = ProgramBuildId();
            if (!key.empty() && ReadCache(cacheFile, key, cached.sprites)) {
                cached.atlas = std::make_shared<Texture>(UIAtlas::size, UIAtlas::size, 0);
                cached.fromCache = true;
                SetCacheState(2);
                return cached;
            }
            // Set before painting starts, so that a waiting main thread can join in straight away.
            SetCacheState(1);
        }
        return PaintAll(true, true);
    });
}

void UISprites::EnsureBuiltIn() {
    Painted painted;
    bool write = false;
    {
        std::lock_guard lock(g_paintMutex);
        if (g_painting.valid()) {
            // On a cache hit there is nothing to share. Otherwise this paints what the worker has
            // not claimed, without an atlas, since the worker makes that.
            Painted mine = CacheHit() ? Painted{} : PaintAll(false, true);
            // Waits for any sprite the worker is still painting, and leaves g_painting invalid so
            // that a new background run can be started.
            painted = g_painting.get();
            for (Baked& b : mine.sprites) painted.sprites.push_back(std::move(b));
            // The packing order is the painting order, whoever painted each.
            std::stable_sort(painted.sprites.begin(), painted.sprites.end(),
                             [](const Baked& a, const Baked& b) { return a.order < b.order; });
            // Removes only neighbouring equals, so it relies on the sort above. Doubles arise only
            // for sprites past the claim limit.
            painted.sprites.erase(std::unique(painted.sprites.begin(), painted.sprites.end(),
                                              [](const Baked& a, const Baked& b) { return a.order == b.order; }),
                                  painted.sprites.end());
            g_lastFromCache = painted.fromCache;
            write = !painted.fromCache && !g_cacheFile.empty();
        }
    }
    UIAtlas& atlas = UIAtlas::InstanceWith(std::move(painted.atlas));
    // The first sprite painted stands for the whole set: if it is there, the atlas was filled
    // earlier and nothing is added or written again.
    if (atlas.Find("rounded")) return;
    // Reached when no background painting was started: this thread paints everything, with claims
    // ignored.
    if (painted.sprites.empty()) painted = PaintAll(false);
    for (const Baked& b : painted.sprites) atlas.AddSpritePixels(b.name, b.width, b.height, b.rgba.data(), b.border);
    if (write) {
        // Kept for the next start, written on a thread of its own (the process waits for it
        // at exit).
        const std::string key = ProgramBuildId();
        if (!key.empty()) {
            // An earlier write must finish before the next task starts, as both would use the same
            // temporary file.
            if (g_writing.valid()) g_writing.wait();
            // The task holds its own copies of the path, key and sprites, because painted is gone
            // once this function returns.
            g_writing = std::async(std::launch::async, [file = g_cacheFile, key, sprites = painted.sprites] {
#if defined(__linux__)
                // Behind everything else the start is doing.
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
                WriteCache(file, key, sprites);
            });
        }
    }
}

// Tells about the last background result that EnsureBuiltIn collected; painting directly leaves it
// unchanged.
bool UISprites::LastFromCache() { return g_lastFromCache; }

void UISprites::WaitForCacheWrite() {
    // Returns at once when no write was started. Waiting does not use up the future, so this may
    // be called repeatedly.
    if (g_writing.valid()) g_writing.wait();
}

}  // namespace vantor
