#include "content/builders/CarVisuals.h"

#include <algorithm>
#include <cmath>

#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/vehicle/CarKeepers.h"

namespace vantor {
namespace {

constexpr int kPaint = 0, kTrim = 1, kGlass = 2;
constexpr float kRoofThickness = 0.05f;
// Hips to the top of the head of the tallest seated character, with a little room to spare.
constexpr float kDriverSitHeight = 0.95f;
// The hips sit no lower than this over the body's underside (floor pan and cushion).
constexpr float kLowestHips = 0.14f;

struct Shape {
    float cabinCentre;  // z of the cabin's centre as a share of the length (+ forward)
    float bonnetDrop;   // how far the nose top sits below the belt line (share of height)
    float windscreen;   // share of the cabin length the windscreen leans over
    float rearScreen;
    float roofWidth;    // roof width as a share of the body width
    float clearance;    // underside height as a share of the wheel radius
    bool openBed = false;   // pickups: no roof over the rear
    bool openTop = false;   // roadsters: a windscreen and roll hoops, no roof
    bool cage = false;      // buggies: a tube cage instead of a cabin
    int spoiler = 0;        // 0 none, 1 lip, 2 wing, 3 tall wing
    bool scoop = false;     // bonnet scoop
    bool lightBar = false;  // lamps on the roof
    bool roofRails = false;
    bool sideIntakes = false;
    bool flares = false;    // wheel-arch flares
};

Shape ShapeFor(const std::string& s) {
    Shape r{-0.1f, 0.15f, 0.35f, 0.12f, 0.84f, 0.65f};  // hatchback
    if (s == "pickup") { r = {0.12f, 0.12f, 0.25f, 0.05f, 0.86f, 0.9f}; r.openBed = true; r.lightBar = true; r.flares = true; }
    else if (s == "van") { r = {0.08f, 0.25f, 0.22f, 0.02f, 0.92f, 0.8f}; r.roofRails = true; }
    else if (s == "supercar") { r = {-0.02f, 0.35f, 0.5f, 0.35f, 0.72f, 0.45f}; r.spoiler = 2; r.sideIntakes = true; }
    else if (s == "hypercar") { r = {0.0f, 0.42f, 0.55f, 0.4f, 0.68f, 0.4f}; r.spoiler = 3; r.sideIntakes = true; }
    else if (s == "muscle") { r = {-0.08f, 0.08f, 0.35f, 0.3f, 0.8f, 0.6f}; r.scoop = true; r.spoiler = 1; r.flares = true; }
    else if (s == "buggy") { r = {-0.05f, 0.3f, 0.3f, 0.1f, 0.75f, 1.1f}; r.cage = true; r.flares = true; }
    else if (s == "coupe" || s == "sports") { r = {-0.06f, 0.22f, 0.42f, 0.35f, 0.76f, 0.55f}; r.spoiler = 1; }
    else if (s == "rally") { r = {-0.04f, 0.15f, 0.35f, 0.2f, 0.82f, 0.8f}; r.spoiler = 2; r.scoop = true; r.lightBar = true; r.flares = true; }
    else if (s == "roadster") { r = {-0.12f, 0.25f, 0.6f, 0.2f, 0.8f, 0.5f}; r.openTop = true; }
    else if (s == "suv") { r = {-0.02f, 0.12f, 0.25f, 0.06f, 0.9f, 1.0f}; r.roofRails = true; r.flares = true; }
    else if (s == "hatchback") { r.spoiler = 1; }
    return r;
}

Color Darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color Grey(float v) { return {v, v, v, 1}; }

void Block(MeshBuilder& b, float x0, float x1, float y0, float y1, float zb0, float zb1, float zt0, float zt1, float xt0,
           float xt1, const Color& c, int sub) {
    Vec3 k[8] = {{x0, y0, zb0}, {x1, y0, zb0}, {x1, y0, zb1}, {x0, y0, zb1},
                 {xt0, y1, zt0}, {xt1, y1, zt0}, {xt1, y1, zt1}, {xt0, y1, zt1}};
    b.Hexahedron(k, c, sub);
}

// Thin bar from a to b (roll cages, rails).
void Bar(MeshBuilder& b, const Vec3& a, const Vec3& c, float thickness, const Color& col, int sub = kTrim) {
    Vec3 d = c - a;
    float len = Math::Magnitude(d);
    if (len < 1e-4f) return;
    Quat q = Math::FromToRotation(Vector3::forward, d / len);
    b.Box((a + c) * 0.5f, {thickness, thickness, len}, col, q, sub);
}

struct BodyFrame {
    float hw, w, hl, l, h, bottom, belt, roof, cabinLen, cz0, cz1, zt0, zt1, rw, noseTop, tailTop, seat;
};

BodyFrame FrameFor(const CarVisualParams& p, const Shape& s) {
    BodyFrame f{};
    f.h = p.bodySize.y;
    f.l = p.bodySize.z;
    // The tyres stand a little proud of the body, so the wheels read from the chase camera.
    f.hw = std::max(0.3f, std::min(p.bodySize.x * 0.5f, p.halfTrack + p.wheelWidth * 0.5f - 0.08f));
    f.w = f.hw * 2.0f;
    f.hl = f.l * 0.5f;
    f.bottom = p.wheelRadius * s.clearance;
    f.belt = f.bottom + (f.h - f.bottom) * (1.0f - Math::Clamp(p.cabinHeight, 0.2f, 0.7f));
    // The driver sits with the top of the head under the roof: the hips go down towards the
    // floor as far as the cabin needs, and where even that is not enough (the lowest
    // supercars) the roof rises into a bubble over the driver.
    f.seat = f.belt - 0.12f;
    f.roof = f.h;
    if (!s.openTop) {
        f.seat = std::max(std::min(f.seat, f.h - kRoofThickness - kDriverSitHeight), f.bottom + kLowestHips);
        f.roof = std::max(f.h, f.seat + kDriverSitHeight + kRoofThickness);
    }
    f.cabinLen = f.l * Math::Clamp(p.cabinLength, 0.2f, 0.8f);
    float cc = f.l * s.cabinCentre;
    f.cz0 = cc - f.cabinLen * 0.5f;
    f.cz1 = cc + f.cabinLen * 0.5f;
    f.zt0 = f.cz0 + f.cabinLen * s.rearScreen;
    f.zt1 = f.cz1 - f.cabinLen * s.windscreen;
    f.rw = f.hw * s.roofWidth;
    f.noseTop = f.belt - (f.belt - f.bottom) * s.bonnetDrop;
    f.tailTop = f.belt - (f.belt - f.bottom) * s.bonnetDrop * 0.3f;
    return f;
}

// Decal coordinates of the paint: left side in v 0..1/3, right side 1/3..2/3, top 2/3..1;
// u runs from the nose (0) to the tail (1). Faces looking forwards, backwards or down get
// the image's empty corner.
void PaintUVs(MeshData& d, float hl, float l, float h, float w) {
    const auto& paint = d.submeshes[kPaint];
    std::vector<bool> isPaint(d.positions.size(), false);
    for (uint32_t i : paint) isPaint[i] = true;
    for (size_t i = 0; i < d.positions.size(); ++i) {
        if (!isPaint[i]) continue;
        const Vec3& q = d.positions[i];
        const Vec3& n = d.normals[i];
        float u = Math::Clamp01((hl - q.z) / l);
        Vec2 uv(0.002f, 0.002f);
        if (std::fabs(n.x) > 0.45f && std::fabs(n.x) >= std::fabs(n.y)) {
            float t = Math::Clamp01(q.y / h);
            uv = Vec2(u, (n.x < 0.0f ? 0.0f : 1.0f / 3.0f) + t / 3.0f * 0.98f + 0.002f);
        } else if (n.y > 0.3f) {
            float t = Math::Clamp01(q.x / w + 0.5f);
            uv = Vec2(u, 2.0f / 3.0f + t / 3.0f * 0.98f + 0.002f);
        }
        d.uv[0][i] = uv;
    }
}

}  // namespace

MeshData BuildCarBodyMesh(const CarVisualParams& p) {
    const Shape s = ShapeFor(p.silhouette);
    const BodyFrame f = FrameFor(p, s);
    const float hw = f.hw, w = f.w, hl = f.hl, bottom = f.bottom, belt = f.belt, roof = f.roof;
    const float cz0 = f.cz0, cz1 = f.cz1, cabinLen = f.cabinLen, noseTop = f.noseTop, tailTop = f.tailTop;
    const Color paint = Color::White(), shade = Grey(0.8f), deep = Grey(0.62f);
    // Tinted and see-through: the glass is drawn blended after the opaque body.
    const Color glass{0.16f, 0.24f, 0.34f, 0.42f}, trim = p.accent, dark{0.07f, 0.07f, 0.08f, 1};
    const Color inside{0.2f, 0.2f, 0.22f, 1};
    const Color head{1.0f, 0.97f, 0.8f, 1}, tail{0.95f, 0.1f, 0.08f, 1}, chrome{0.8f, 0.82f, 0.85f, 1};
    MeshBuilder b(3);

    // Lower body: three blocks along the length (bonnet sloping to the nose, the part under
    // the cabin, the tail), their tops drawn in a little for a rounder section.
    const float tuck = hw * 0.05f;
    auto slab = [&](float z0, float z1, float y0top, float y1top, float zt0, float zt1) {
        Vec3 k[8] = {{-hw, bottom, z0}, {hw, bottom, z0}, {hw, bottom, z1}, {-hw, bottom, z1},
                     {-hw + tuck, y0top, zt0}, {hw - tuck, y0top, zt0}, {hw - tuck, y1top, zt1}, {-hw + tuck, y1top, zt1}};
        b.Hexahedron(k, paint, kPaint);
    };
    slab(cz1, hl, belt, noseTop, cz1, hl - 0.14f);
    // Under the cabin the body is a tub, so the seat and the driver are seen through the
    // glass and the open door: a floor pan, the two sides and a dashboard. The driver's
    // side has the doorway that the door panel closes.
    const float tuck0 = hw * 0.05f, wall = 0.07f, floorTop = bottom + 0.06f;
    {
        const float doorFront = cz1 - cabinLen * 0.12f, doorBack = doorFront - std::max(0.6f, cabinLen * 0.83f);
        const float sill = std::min(belt - 0.1f, p.wheelRadius * 0.55f + 0.12f);
        Block(b, -hw, hw, bottom, floorTop, cz0, cz1, cz0, cz1, -hw, hw, paint, kPaint);
        b.Box({0, floorTop + 0.005f, (cz0 + cz1) * 0.5f}, {w - 2 * wall, 0.01f, cabinLen}, inside, Math::Identity(), kTrim);
        auto side = [&](float sx, float y0, float y1, float z0, float z1) {
            // Outer face plumb with the body, the top drawn in like the slabs'.
            float k0 = (y0 - bottom) / (belt - bottom) * tuck0, k1 = (y1 - bottom) / (belt - bottom) * tuck0;
            float xo0 = sx * (hw - k0), xo1 = sx * (hw - k1);
            float xi0 = xo0 - sx * wall, xi1 = xo1 - sx * wall;
            Block(b, std::min(xo0, xi0), std::max(xo0, xi0), y0, y1, z0, z1, z0, z1, std::min(xo1, xi1), std::max(xo1, xi1),
                  paint, kPaint);
            // Trim on the inside face.
            float xf0 = xi0 - sx * 0.004f, xf1 = xi1 - sx * 0.004f;
            if (sx < 0) b.Quad({xf0, y0, z1}, {xf1, y1, z1}, {xf1, y1, z0}, {xf0, y0, z0}, inside, kTrim);
            else b.Quad({xf0, y0, z0}, {xf1, y1, z0}, {xf1, y1, z1}, {xf0, y0, z1}, inside, kTrim);
        };
        side(1.0f, floorTop, belt, cz0, cz1);
        side(-1.0f, floorTop, sill, cz0, cz1);
        if (doorBack > cz0) side(-1.0f, sill, belt, cz0, doorBack);
        if (doorFront < cz1) side(-1.0f, sill, belt, doorFront, cz1);
        // Dashboard under the windscreen.
        b.Box({0, belt - 0.09f, cz1 - 0.12f}, {w - 2 * wall - 0.02f, 0.18f, 0.24f}, dark, Math::Identity(), kTrim);
    }
    slab(-hl, cz0, tailTop, belt, -hl + 0.1f, cz0);
    // A skirt under the sills in a darker shade grounds the body.
    b.Box({0, bottom + 0.04f, 0}, {w + 0.01f, 0.08f, f.l * 0.7f}, deep, Math::Identity(), kPaint);

    const float rw = f.rw, zt0 = f.zt0, zt1 = f.zt1;
    const float cx = hw - tuck;  // cabin foot width
    Vec3 bl0(-cx, belt, cz0), br0(cx, belt, cz0), br1(cx, belt, cz1), bl1(-cx, belt, cz1);
    Vec3 tl0(-rw, roof, zt0), tr0(rw, roof, zt0), tr1(rw, roof, zt1), tl1(-rw, roof, zt1);
    if (s.cage) {
        // Tube cage over an open tub, with the seat in view.
        const float ty = roof;
        Vec3 c[8] = {{-cx, belt, cz0}, {cx, belt, cz0}, {cx, belt, cz1}, {-cx, belt, cz1},
                     {-rw, ty, zt0}, {rw, ty, zt0}, {rw, ty, zt1}, {-rw, ty, zt1}};
        const float t = 0.07f;
        for (int i = 0; i < 4; ++i) Bar(b, c[i], c[i + 4], t, trim);
        Bar(b, c[4], c[5], t, trim);
        Bar(b, c[6], c[7], t, trim);
        Bar(b, c[4], c[7], t, trim);
        Bar(b, c[5], c[6], t, trim);
        Bar(b, c[4], c[6], t * 0.8f, trim);
        // Windscreen frame only, and a dark floor pan.
        b.Box({0, belt + 0.01f, (cz0 + cz1) * 0.5f}, {w * 0.9f, 0.02f, cabinLen}, dark, Math::Identity(), kTrim);
        // Engine at the back: block and exhausts.
        b.Box({0, belt + 0.12f, -hl + 0.35f}, {w * 0.5f, 0.26f, 0.45f}, Grey(0.35f), Math::Identity(), kTrim);
        for (float sx : {-0.18f, 0.18f}) Bar(b, {sx, belt + 0.1f, -hl + 0.1f}, {sx * 1.3f, belt + 0.35f, -hl - 0.12f}, 0.07f, chrome);
    } else if (s.openTop) {
        // Roadster: a raked windscreen, two roll hoops and an open cockpit.
        Vec3 a0(-cx, belt, cz1), a1(cx, belt, cz1);
        Vec3 t0(-cx * 0.92f, belt + (roof - belt) * 0.75f, cz1 - cabinLen * 0.35f), t1(cx * 0.92f, t0.y, t0.z);
        b.Quad(a0, t0, t1, a1, glass, kGlass);
        b.Quad(a1, t1, t0, a0, glass, kGlass);
        Bar(b, a0, t0, 0.05f, trim);
        Bar(b, a1, t1, 0.05f, trim);
        Bar(b, t0, t1, 0.05f, trim);
        for (float sx : {-0.45f, 0.45f}) {
            float hx = sx * hw;
            Bar(b, {hx - 0.15f, belt, cz0 + 0.2f}, {hx - 0.1f, belt + 0.35f, cz0 + 0.15f}, 0.06f, chrome);
            Bar(b, {hx + 0.15f, belt, cz0 + 0.2f}, {hx + 0.1f, belt + 0.35f, cz0 + 0.15f}, 0.06f, chrome);
            Bar(b, {hx - 0.1f, belt + 0.35f, cz0 + 0.15f}, {hx + 0.1f, belt + 0.35f, cz0 + 0.15f}, 0.06f, chrome);
        }
        b.Box({0, belt + 0.005f, (cz0 + cz1) * 0.5f}, {w * 0.86f, 0.02f, cabinLen * 0.9f}, dark, Math::Identity(), kTrim);
        // Rear deck humps behind the seats.
        for (float sx : {-0.45f, 0.45f})
            b.Box({sx * hw, belt + 0.06f, cz0 - 0.15f}, {hw * 0.6f, 0.12f, 0.5f}, paint, Math::Identity(), kPaint);
    } else {
        // Cabin: narrower roof on four pillars, raked screens, glass all round.
        Block(b, -rw, rw, roof - kRoofThickness, roof, zt0, zt1, zt0, zt1, -rw, rw, paint, kPaint);
        b.Quad(br1, tr1, tl1, bl1, glass, kGlass);  // windscreen
        b.Quad(bl0, tl0, tr0, br0, glass, kGlass);  // rear screen
        b.Quad(bl1, tl1, tl0, bl0, glass, kGlass);  // left side
        b.Quad(br0, tr0, tr1, br1, glass, kGlass);  // right side
        for (auto [a, c] : {std::pair{bl0, tl0}, {br0, tr0}, {bl1, tl1}, {br1, tr1}}) Bar(b, a, c, 0.07f, paint, kPaint);
        // Headliner under the roof.
        b.Box({0, roof - kRoofThickness - 0.004f, (zt0 + zt1) * 0.5f}, {rw * 2 - 0.04f, 0.008f, zt1 - zt0 - 0.04f}, inside,
              Math::Identity(), kTrim);
        // Pillar between the side windows.
        for (float sx : {-1.0f, 1.0f}) {
            float zm = (cz0 + cz1) * 0.5f - cabinLen * 0.05f, zr = (zt0 + zt1) * 0.5f - cabinLen * 0.05f;
            Vec3 a(sx * (cx + 0.02f), belt + 0.02f, zm), c(sx * (rw + 0.02f), roof - 0.02f, zr);
            Bar(b, a, c, 0.05f, paint, kPaint);
        }
    }

    // Door seams and handle on both sides; the left door is the one the driver uses.
    for (float sx : {-1.0f, 1.0f}) {
        float x = sx * (hw + 0.006f);
        for (float dz : {cz0 + cabinLen * 0.05f, cz1 - cabinLen * 0.12f}) {
            Vec3 a(x, bottom + 0.1f, dz), c(x, belt - 0.03f, dz + 0.03f);
            if (sx < 0) b.Quad({x, a.y, a.z}, {x, c.y, a.z}, {x, c.y, c.z}, {x, a.y, c.z}, Darker(p.paint, 0.35f), kTrim);
            else b.Quad({x, a.y, c.z}, {x, c.y, c.z}, {x, c.y, a.z}, {x, a.y, a.z}, Darker(p.paint, 0.35f), kTrim);
        }
        b.Box({sx * (hw + 0.015f), belt - 0.12f, cz1 - cabinLen * 0.32f}, {0.03f, 0.04f, 0.16f}, chrome, Math::Identity(), kTrim);
        // Side mirrors.
        if (!s.cage) b.Box({sx * (hw + 0.09f), belt + 0.08f, cz1 - cabinLen * 0.12f}, {0.16f, 0.09f, 0.1f}, paint, Math::Identity(), kPaint);
    }

    if (s.openBed) {
        float bedTop = belt + (roof - belt) * 0.22f;
        b.Box({-hw + 0.05f, (belt + bedTop) * 0.5f, (-hl + cz0) * 0.5f}, {0.1f, bedTop - belt, cz0 + hl}, paint, Math::Identity(), kPaint);
        b.Box({hw - 0.05f, (belt + bedTop) * 0.5f, (-hl + cz0) * 0.5f}, {0.1f, bedTop - belt, cz0 + hl}, paint, Math::Identity(), kPaint);
        b.Box({0, (belt + bedTop) * 0.5f, -hl + 0.05f}, {w, bedTop - belt, 0.1f}, paint, Math::Identity(), kPaint);
        b.Box({0, belt + 0.01f, (-hl + cz0) * 0.5f}, {w - 0.2f, 0.02f, cz0 + hl - 0.1f}, dark, Math::Identity(), kTrim);
        // Roll bar behind the cab.
        Bar(b, {-hw + 0.1f, belt, cz0 - 0.15f}, {-hw + 0.15f, bedTop + 0.35f, cz0 - 0.15f}, 0.06f, trim);
        Bar(b, {hw - 0.1f, belt, cz0 - 0.15f}, {hw - 0.15f, bedTop + 0.35f, cz0 - 0.15f}, 0.06f, trim);
        Bar(b, {-hw + 0.15f, bedTop + 0.35f, cz0 - 0.15f}, {hw - 0.15f, bedTop + 0.35f, cz0 - 0.15f}, 0.06f, trim);
    }

    // Bumpers, lights, grille.
    const float by = bottom + 0.12f;
    b.Box({0, by, hl + 0.04f}, {w + 0.04f, 0.2f, 0.14f}, trim, Math::Identity(), kTrim);
    b.Box({0, by, -hl - 0.04f}, {w + 0.04f, 0.2f, 0.14f}, trim, Math::Identity(), kTrim);
    const float ly = (bottom + noseTop) * 0.5f + 0.06f, ty = (bottom + tailTop) * 0.5f + 0.08f;
    for (float sx : {-1.0f, 1.0f}) {
        b.Box({sx * (hw - 0.24f), ly, hl + 0.005f}, {0.32f, 0.12f, 0.04f}, head, Math::Identity(), kTrim);
        b.Box({sx * (hw - 0.22f), ty, -hl - 0.005f}, {0.3f, 0.1f, 0.04f}, tail, Math::Identity(), kTrim);
    }
    b.Box({0, ly - 0.02f, hl + 0.005f}, {w * 0.36f, 0.11f, 0.03f}, dark, Math::Identity(), kTrim);
    // Number plates.
    b.Box({0, by + 0.02f, hl + 0.115f}, {0.42f, 0.1f, 0.02f}, Grey(0.95f), Math::Identity(), kTrim);
    b.Box({0, ty - 0.02f, -hl - 0.02f}, {0.42f, 0.1f, 0.02f}, Grey(0.95f), Math::Identity(), kTrim);

    // What sets each silhouette apart.
    if (s.scoop) b.Box({0, noseTop + (belt - noseTop) * 0.5f + 0.04f, (cz1 + hl) * 0.5f}, {w * 0.28f, 0.1f, (hl - cz1) * 0.45f}, shade, Math::Identity(), kPaint);
    if (s.spoiler == 1) {
        b.Box({0, tailTop + 0.035f, -hl + 0.12f}, {w * 0.92f, 0.05f, 0.2f}, shade, Math::Identity(), kPaint);
    } else if (s.spoiler >= 2) {
        float hgt = s.spoiler == 3 ? 0.38f : 0.24f;
        float wz = -hl + 0.22f;
        b.Box({0, tailTop + hgt, wz}, {w * (s.spoiler == 3 ? 1.02f : 0.94f), 0.05f, 0.32f}, trim, Math::AngleAxis(-6.0f, Vector3::right), kTrim);
        for (float sx : {-0.6f, 0.6f}) b.Box({sx * hw, tailTop + hgt * 0.5f, wz}, {0.05f, hgt, 0.16f}, trim, Math::Identity(), kTrim);
        if (s.spoiler == 3)
            for (float sx : {-1.0f, 1.0f}) b.Box({sx * (hw * 1.02f), tailTop + hgt, wz}, {0.03f, 0.16f, 0.36f}, paint, Math::Identity(), kPaint);
    }
    if (s.sideIntakes)
        for (float sx : {-1.0f, 1.0f}) {
            float x = sx * (hw + 0.008f);
            float z0 = cz0 - 0.05f, z1 = cz0 + cabinLen * 0.22f, y0 = bottom + 0.12f, y1 = belt - 0.06f;
            if (sx < 0) b.Quad({x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}, dark, kTrim);
            else b.Quad({x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {x, y0, z0}, dark, kTrim);
        }
    if (s.lightBar) {
        float zy = s.openBed ? roof + 0.05f : roof + 0.05f;
        float zz = s.openBed ? zt1 - 0.05f : zt1 - 0.1f;
        b.Box({0, zy, zz}, {rw * 1.8f, 0.06f, 0.08f}, dark, Math::Identity(), kTrim);
        for (int i = 0; i < 4; ++i)
            b.Box({(-1.5f + i) * rw * 0.45f, zy + 0.01f, zz + 0.05f}, {0.14f, 0.1f, 0.03f}, head, Math::Identity(), kTrim);
    }
    if (s.roofRails)
        for (float sx : {-1.0f, 1.0f}) Bar(b, {sx * rw * 0.9f, roof + 0.06f, zt0 + 0.05f}, {sx * rw * 0.9f, roof + 0.06f, zt1 - 0.05f}, 0.05f, chrome);
    if (s.flares)
        for (float z : {p.frontAxle, p.rearAxle})
            for (float sx : {-1.0f, 1.0f})
                b.Box({sx * (hw + 0.03f), p.wheelRadius * 1.45f + 0.02f, z}, {0.08f, 0.09f, p.wheelRadius * 2.5f}, shade, Math::Identity(), kPaint);

    // Interior seen through the glass: seat and steering wheel.
    {
        CarInteriorPoints in = ComputeCarInterior(p);
        b.Box(in.seatPoint + Vec3(0, 0.02f, 0), {0.45f, 0.1f, 0.45f}, Grey(0.18f), Math::Identity(), kTrim);
        // The back stays under the roof of the lowest cars.
        const float back = std::min(0.6f, roof - in.seatPoint.y - 0.12f);
        b.Box(in.seatPoint + Vec3(0, 0.04f + back * 0.5f, -0.2f), {0.45f, back, 0.1f}, Grey(0.18f),
              Math::AngleAxis(-12.0f, Vector3::right), kTrim);
        const int n = 8;
        for (int i = 0; i < n; ++i) {
            float a0 = 2.0f * Math::PI * i / n, a1 = 2.0f * Math::PI * (i + 1) / n, r = in.steeringWheelRadius;
            Quat tilt = Math::AngleAxis(-25.0f, Vector3::right);
            Vec3 p0 = in.steeringWheelPoint + tilt * Vec3(std::cos(a0) * r, std::sin(a0) * r, 0);
            Vec3 p1 = in.steeringWheelPoint + tilt * Vec3(std::cos(a1) * r, std::sin(a1) * r, 0);
            Bar(b, p0, p1, 0.035f, Grey(0.1f));
        }
    }

    // Dark wheel arches so the wheels sit in the body instead of on it.
    for (float z : {p.frontAxle, p.rearAxle})
        for (float sx : {-1.0f, 1.0f}) {
            float r = p.wheelRadius * 1.12f;
            float x = sx * (hw + 0.004f);
            Vec3 a(x, bottom - 0.01f, z - r), c(x, std::min(belt - 0.02f, p.wheelRadius + r * 0.55f), z + r);
            if (sx < 0) b.Quad({x, a.y, c.z}, {x, c.y, c.z}, {x, c.y, a.z}, {x, a.y, a.z}, dark, kTrim);
            else b.Quad({x, a.y, a.z}, {x, c.y, a.z}, {x, c.y, c.z}, {x, a.y, c.z}, dark, kTrim);
        }
    PaintUVs(b.data, hl, f.l, roof, w);
    return b.data;
}

CarInteriorPoints ComputeCarInterior(const CarVisualParams& p) {
    const Shape s = ShapeFor(p.silhouette);
    const BodyFrame f = FrameFor(p, s);
    CarInteriorPoints in;
    const float seatX = -f.hw * 0.42f;  // the driver sits on the left
    in.seatPoint = {seatX, f.seat, (f.cz0 + f.cz1) * 0.5f - f.cabinLen * 0.08f};
    // The wheel stands at the belt line at least, so it shows through the side window.
    in.steeringWheelPoint = {seatX, std::max(f.seat + 0.24f, f.belt + 0.04f), in.seatPoint.z + 0.5f};
    in.steeringWheelRadius = 0.17f;
    in.doorHinge = {-f.hw, f.belt - 0.05f, f.cz1 - f.cabinLen * 0.12f};
    in.doorLength = std::max(0.6f, f.cabinLen * 0.83f);
    in.entryPoint = {-f.hw - 0.75f, 0.0f, in.seatPoint.z};
    in.leftHandTarget = in.steeringWheelPoint + Vec3(-in.steeringWheelRadius, 0.03f, 0.0f);
    in.rightHandTarget = in.steeringWheelPoint + Vec3(in.steeringWheelRadius, 0.03f, 0.0f);
    in.leftFootTarget = {seatX - 0.1f, f.bottom + 0.08f, in.seatPoint.z + 0.85f};
    in.rightFootTarget = {seatX + 0.12f, f.bottom + 0.08f, in.seatPoint.z + 0.85f};
    in.hasRoof = !s.openTop;
    in.roofInside = f.roof - kRoofThickness;
    in.roofHalfWidth = f.rw;
    return in;
}

MaterialPtr CarPaintMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "CarPaint");
        mat->program = "car_paint";
        mat->SetFloat("_Glossiness", 0.75f);
        mat->SetColor("_MainColor", Color::Red());
        mat->SetColor("_DecalColor", Color::White());
        mat->SetFloat("_DecalOn", 0.0f);
        return mat;
    }();
    return m;
}

MaterialPtr CarTrimMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "CarTrim");
        mat->SetFloat("_Glossiness", 0.5f);
        return mat;
    }();
    return m;
}

MaterialPtr CarGlassMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "CarGlass");
        mat->blend = BlendMode::Alpha;
        mat->SetFloat("_Glossiness", 0.9f);
        mat->castShadows = false;
        return mat;
    }();
    return m;
}

MaterialPtr CarWheelMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "CarWheel");
        mat->SetFloat("_Glossiness", 0.6f);
        mat->doubleSided = true;
        return mat;
    }();
    return m;
}

namespace {
// The body mesh of a look is the same for every car built from it: shaped once, copied per car.
const MeshData& CachedBody(const CarVisualParams& p) {
    struct Entry {
        CarVisualParams p;
        MeshData data;
    };
    static std::vector<Entry> cache;
    for (const Entry& e : cache)
        if (e.p.silhouette == p.silhouette && e.p.accent == p.accent && e.p.bodySize == p.bodySize &&
            e.p.cabinLength == p.cabinLength && e.p.cabinHeight == p.cabinHeight && e.p.wheelRadius == p.wheelRadius &&
            e.p.wheelWidth == p.wheelWidth && e.p.halfTrack == p.halfTrack && e.p.frontAxle == p.frontAxle &&
            e.p.rearAxle == p.rearAxle)
            return e.data;
    cache.push_back({p, BuildCarBodyMesh(p)});
    return cache.back().data;
}
}  // namespace

SceneObject* AttachCarBody(SceneObject& root, const CarVisualParams& p, float groundOffset) {
    Engine& engine = root.GetEngine();
    Transform* bodyT = root.GetTransform().Find("Body");
    SceneObject* body = bodyT ? &bodyT->Owner() : engine.CreateObject("Body", &root.GetTransform());
    SceneObject* meshObj = engine.CreateObject("Body Mesh", &body->GetTransform());
    meshObj->GetTransform().SetLocalPositionAndRotation(Vec3(0.0f, groundOffset, 0.0f), Math::Identity());
    auto* r = meshObj->AddComponent<MeshRenderer>();
    // Each car owns its body mesh: dents are its own.
    r->mesh = std::make_shared<Mesh>(CachedBody(p));
    r->materials = {CarPaintMaterial(), CarTrimMaterial(), CarGlassMaterial()};
    return meshObj;
}

CarVisualParams CarVisualParamsFromSpec(const VelkCarDefinition& s) {
    CarVisualParams p;
    if (!s.look.silhouette.empty()) p.silhouette = s.look.silhouette;
    p.paint = s.look.paint;
    p.accent = s.look.accent;
    p.bodySize = s.look.bodySize;
    p.cabinLength = s.look.cabinLength;
    p.cabinHeight = s.look.cabinHeight;
    p.wheelRadius = s.look.wheelRadius;
    p.wheelWidth = s.look.wheelWidth;
    p.halfTrack = s.halfTrack;
    p.frontAxle = s.frontAxle;
    p.rearAxle = s.rearAxle;
    return p;
}

// ---------------------------------------------------------------- wheels

MeshData BuildRimMesh(const WheelSetDesign& d) {
    MeshBuilder b;
    const float R = d.radius * d.rimShare;  // rim radius
    const float hx = d.width * 0.5f;
    const float face = hx + 0.012f;         // the face stands a little proud of the tire
    const Color lip = Grey(1.0f), barrel = Grey(0.55f), spoke = Grey(0.92f), recess = Grey(0.18f), hub = Grey(0.8f);
    // The dark hollow behind the spokes (its side hides inside the tire).
    b.CylinderX(Vec3(0.0f), R * 0.98f, d.width * 0.96f, 12, barrel, recess);
    // Outer lip: a ring of short segments.
    const int seg = 16;
    const float lipIn = d.style == "deep" ? 0.72f : 0.86f;
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.0f * Math::PI * i / seg, a1 = 2.0f * Math::PI * (i + 1) / seg;
        auto at = [&](float a, float r, float x) { return Vec3(x, std::cos(a) * r, std::sin(a) * r); };
        // Only the outer face: the inner one looks at the car's underside.
        b.Quad(at(a0, R * lipIn, face), at(a0, R, face), at(a1, R, face), at(a1, R * lipIn, face), lip);
    }
    const float inner = R * lipIn;
    auto spokeBox = [&](float angle, float len, float wid, float from, const Color& c, float twist = 0.0f) {
        Quat q = Math::AngleAxis(angle, Vector3::right) * Math::AngleAxis(twist, Vector3::up);
        b.Box(Math::AngleAxis(angle, Vector3::right) * Vec3(face - 0.01f, from + len * 0.5f, 0), {0.03f, len, wid}, c, q);
    };
    const int n = std::max(3, d.spokes);
    if (d.style == "disc") {
        b.CylinderX(Vec3(face - 0.01f, 0, 0), inner * 0.98f, 0.02f, 20, spoke, spoke);
        for (int i = 0; i < n; ++i) {
            Quat q = Math::AngleAxis(360.0f * i / n, Vector3::right);
            b.Box(q * Vec3(face + 0.002f, inner * 0.62f, 0), {0.01f, inner * 0.2f, inner * 0.2f}, recess, q);
        }
    } else if (d.style == "star") {
        for (int i = 0; i < n; ++i) {
            float a = 360.0f * i / n;
            Quat q = Math::AngleAxis(a, Vector3::right);
            Vec3 tip = q * Vec3(face, inner, 0), l = q * Vec3(face, inner * 0.25f, -inner * 0.22f), r = q * Vec3(face, inner * 0.25f, inner * 0.22f);
            b.Triangle(l, tip, r, spoke);
            b.Triangle(r, tip, l, spoke);
        }
    } else if (d.style == "turbine") {
        for (int i = 0; i < n; ++i) spokeBox(360.0f * i / n, inner * 0.75f, inner * 0.16f, inner * 0.25f, spoke, 35.0f);
    } else if (d.style == "mesh") {
        for (int i = 0; i < n; ++i) {
            spokeBox(360.0f * i / n + 12.0f, inner * 0.8f, inner * 0.06f, inner * 0.2f, spoke, 0.0f);
            spokeBox(360.0f * i / n - 12.0f, inner * 0.8f, inner * 0.06f, inner * 0.2f, Grey(0.75f), 0.0f);
        }
    } else if (d.style == "split") {
        for (int i = 0; i < n; ++i) {
            spokeBox(360.0f * i / n - 6.0f, inner * 0.8f, inner * 0.09f, inner * 0.22f, spoke);
            spokeBox(360.0f * i / n + 6.0f, inner * 0.8f, inner * 0.09f, inner * 0.22f, spoke);
        }
    } else if (d.style == "offroad") {
        // Beadlock ring with bolts and a plain steel centre with holes.
        b.CylinderX(Vec3(face - 0.012f, 0, 0), inner * 0.9f, 0.016f, 16, spoke, spoke);
        for (int i = 0; i < 12; ++i) {
            Quat q = Math::AngleAxis(30.0f * i, Vector3::right);
            b.Box(q * Vec3(face + 0.004f, R * 0.93f, 0), {0.02f, 0.025f, 0.025f}, recess, q);
        }
        for (int i = 0; i < n; ++i) {
            Quat q = Math::AngleAxis(360.0f * i / n, Vector3::right);
            b.Box(q * Vec3(face - 0.002f, inner * 0.6f, 0), {0.01f, inner * 0.22f, inner * 0.16f}, recess, q);
        }
    } else {  // "spokes", "deep"
        float wid = d.style == "deep" ? inner * 0.16f : inner * 0.24f;
        for (int i = 0; i < n; ++i) spokeBox(360.0f * i / n, inner * 0.85f, wid, inner * 0.15f, spoke);
    }
    // Hub cap.
    b.CylinderX(Vec3(face, 0, 0), inner * 0.22f, 0.03f, 8, hub, hub);
    // Drawn facing +x above; an unturned wheel sits on the car's left, so its face must look
    // to -x (the right-hand wheels are the same wheel turned round).
    MeshData& m = b.data;
    for (auto& p : m.positions) p.x = -p.x;
    for (auto& n : m.normals) n.x = -n.x;
    for (auto& sub : m.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) std::swap(sub[i + 1], sub[i + 2]);
    return m;
}

MeshData BuildTireMesh(const WheelSetDesign& d) {
    MeshBuilder b;
    const float R = d.radius, r = d.radius * d.rimShare * 0.97f, hx = d.width * 0.5f;
    const int seg = 20;  // a multiple of four: the tread touches the ground and the arch exactly
    // The shoulder is rounded off with one bevel ring; the image's bottom rows are the
    // sidewall (inside to outside), the top rows the tread.
    const float bevel = std::min(0.04f, (R - r) * 0.3f);
    auto ring = [&](float a, float rad, float x) { return Vec3(x, std::cos(a) * rad, std::sin(a) * rad); };
    auto& sub = b.data.submeshes[0];
    auto quad = [&](Vec3 q0, Vec3 q1, Vec3 q2, Vec3 q3, Vec2 u0, Vec2 u1, Vec2 u2, Vec2 u3) {
        uint32_t base = uint32_t(b.data.positions.size());
        Vec3 n = Math::Normalize(glm::cross(q1 - q0, q2 - q0));
        for (const Vec3& q : {q0, q1, q2, q3}) {
            b.data.positions.push_back(q);
            b.data.normals.push_back(n);
            b.data.colors.push_back(Color::White());
        }
        for (const Vec2& u : {u0, u1, u2, u3}) b.data.uv[0].push_back(u);
        sub.insert(sub.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.0f * Math::PI * i / seg, a1 = 2.0f * Math::PI * (i + 1) / seg;
        float u0 = float(i) / seg, u1 = float(i + 1) / seg;
        for (float side : {-1.0f, 1.0f}) {
            float x = side * hx;
            // Sidewall: rim edge to the shoulder.
            quad(ring(a0, r, x), ring(a0, R - bevel, x), ring(a1, R - bevel, x), ring(a1, r, x), {u0, 0.02f}, {u0, 0.7f},
                 {u1, 0.7f}, {u1, 0.02f});
            // Shoulder.
            quad(ring(a0, R - bevel, x), ring(a0, R, x - side * bevel), ring(a1, R, x - side * bevel), ring(a1, R - bevel, x),
                 {u0, 0.7f}, {u0, 0.76f}, {u1, 0.76f}, {u1, 0.7f});
        }
        // Tread.
        quad(ring(a0, R, -hx + bevel), ring(a0, R, hx - bevel), ring(a1, R, hx - bevel), ring(a1, R, -hx + bevel),
             {u0 * 4.0f, 0.8f}, {u0 * 4.0f, 0.98f}, {u1 * 4.0f, 0.98f}, {u1 * 4.0f, 0.8f});
    }
    return b.data;
}

void BuildWheelSetObject(SceneObject& root, const WheelSetDesign& d) {
    Engine& engine = root.GetEngine();
    auto* visual = root.AddComponent<WheelVisual>();
    visual->radius = d.radius;
    visual->width = d.width;
    // Meshes are shared by every wheel of the set: shaped once per design.
    struct Entry {
        std::string style;
        int spokes;
        float radius, width, share;
        MeshPtr rim, tire;
    };
    static std::vector<Entry> cache;
    Entry* e = nullptr;
    for (Entry& c : cache)
        if (c.style == d.style && c.spokes == d.spokes && c.radius == d.radius && c.width == d.width && c.share == d.rimShare)
            e = &c;
    if (!e) {
        cache.push_back({d.style, d.spokes, d.radius, d.width, d.rimShare, std::make_shared<Mesh>(BuildRimMesh(d)),
                         std::make_shared<Mesh>(BuildTireMesh(d))});
        e = &cache.back();
    }
    SceneObject* rim = engine.CreateObject("Rim", &root.GetTransform());
    auto* rr = rim->AddComponent<MeshRenderer>();
    rr->mesh = e->rim;
    rr->materials = {CarWheelMaterial()};
    SceneObject* tire = engine.CreateObject("Tire", &root.GetTransform());
    auto* tr = tire->AddComponent<MeshRenderer>();
    tr->mesh = e->tire;
    tr->materials = {CarWheelMaterial()};
    visual->wheel = tr;
}

// ---------------------------------------------------------------- images

namespace {
float Smooth(float e0, float e1, float x) {
    float t = Math::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Seven-segment digit as a mask at (x, y) in 0..1 of its box.
float Digit(int digit, float x, float y) {
    static const int seg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    int m = seg[((digit % 10) + 10) % 10];
    const float t = 0.16f;
    auto hbar = [&](float cy) { return x > 0.15f && x < 0.85f && std::fabs(y - cy) < t * 0.5f; };
    auto vbar = [&](float cx, float y0, float y1) { return std::fabs(x - cx) < t * 0.5f && y > y0 && y < y1; };
    bool on = false;
    on |= (m & 0x01) && hbar(0.92f);
    on |= (m & 0x02) && vbar(0.85f, 0.5f, 0.95f);
    on |= (m & 0x04) && vbar(0.85f, 0.05f, 0.5f);
    on |= (m & 0x08) && hbar(0.08f);
    on |= (m & 0x10) && vbar(0.15f, 0.05f, 0.5f);
    on |= (m & 0x20) && vbar(0.15f, 0.5f, 0.95f);
    on |= (m & 0x40) && hbar(0.5f);
    return on ? 1.0f : 0.0f;
}

float Star(float x, float y, float cx, float cy, float r) {
    float dx = x - cx, dy = y - cy;
    float a = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
    float k = std::cos(5.0f * a) * 0.5f + 0.5f;
    return d < r * (0.45f + 0.55f * k) ? 1.0f : 0.0f;
}

float Hash2(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xFFFF) / 65535.0f;
}

enum class Decal { None, Stripes, Flames, Number, Stars, Checker, Bolt, Waves, Tiger, Dots };

// Looked up once per image, not once per texel.
Decal DecalNamed(const std::string& p) {
    static const std::pair<const char*, Decal> names[] = {
        {"stripes", Decal::Stripes}, {"flames", Decal::Flames}, {"number", Decal::Number},
        {"stars", Decal::Stars},     {"checker", Decal::Checker}, {"bolt", Decal::Bolt},
        {"waves", Decal::Waves},     {"tiger", Decal::Tiger},   {"dots", Decal::Dots}};
    for (const auto& [name, decal] : names)
        if (p == name) return decal;
    return Decal::None;
}

// One pattern: s runs nose (0) to tail (1), t bottom (0) to top (1) on the sides and left
// (0) to right (1) on the top; side = 0 left, 1 right, 2 top. Returns colour with alpha.
Color DecalAt(Decal p, int number, float s, float t, int side) {
    const Color white = Color::White();
    auto with = [](Color c, float a) { c.a = Math::Clamp01(a); return c; };
    if (p == Decal::Stripes) {
        if (side == 2) {
            float a = (std::fabs(t - 0.38f) < 0.07f || std::fabs(t - 0.62f) < 0.07f) ? 1.0f : 0.0f;
            return with(white, a);
        }
        return with(white, std::fabs(t - 0.3f) < 0.035f ? 1.0f : 0.0f);
    }
    if (p == Decal::Flames) {
        if (side == 2) return with(white, 0.0f);
        // Tongues licking back from the nose along the lower half.
        float wave = 0.5f + 0.5f * std::sin(t * 38.0f + s * 6.0f);
        float reach = 0.25f + 0.28f * wave * (1.0f - std::fabs(t - 0.4f) * 2.0f);
        float a = (t > 0.1f && t < 0.75f && s < reach) ? 1.0f : 0.0f;
        float heat = Math::Clamp01(s / std::max(reach, 0.01f));
        Color c = Color::Lerp({1.0f, 0.95f, 0.3f, 1}, {0.95f, 0.25f, 0.05f, 1}, heat);
        return with(c, a);
    }
    if (p == Decal::Number) {
        // A roundel with the number on each door and on the roof.
        float cx = 0.45f, cy = side == 2 ? 0.5f : 0.42f, rx = side == 2 ? 0.09f : 0.1f, ry = side == 2 ? 0.3f : 0.33f;
        float dx = (s - cx) / rx, dy = (t - cy) / ry;
        float d = std::sqrt(dx * dx + dy * dy);
        if (d > 1.0f) return with(white, 0.0f);
        float lx = Math::Clamp01(dx * 0.55f + 0.5f), ly = Math::Clamp01(dy * 0.6f + 0.5f);
        if (side == 0) lx = 1.0f - lx;  // read the right way round on both sides
        if (side == 2) { float tmp = lx; lx = 1.0f - Math::Clamp01(dy * 0.55f + 0.5f); ly = 1.0f - tmp; }
        float digit = Digit(number, lx, ly);
        Color c = digit > 0.5f ? Color{0.08f, 0.08f, 0.1f, 1} : white;
        return with(c, 1.0f);
    }
    if (p == Decal::Stars) {
        // Scattered five-point stars, laid out in metres-like units so they stay round.
        const float X = s * 9.0f, Y = side == 2 ? t * 4.0f : t * 2.4f;
        float a = 0.0f;
        const int cx = int(X), cy = int(Y);
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                int gx = cx + i, gy = cy + j;
                if (Hash2(gx + side * 31, gy) < 0.35f) continue;
                float px = gx + 0.25f + 0.5f * Hash2(gx, gy + side * 17);
                float py = gy + 0.25f + 0.5f * Hash2(gy + 5, gx + side * 17);
                float r = 0.22f + 0.16f * Hash2(gx + 9, gy + 3);
                a = std::max(a, Star(X, Y, px, py, r));
            }
        return with(white, a);
    }
    if (p == Decal::Checker) {
        if (side == 2) {
            bool band = s > 0.82f && s < 0.95f;
            return with(white, band && ((int(s * 60.0f) + int(t * 10.0f)) % 2 == 0) ? 1.0f : 0.0f);
        }
        bool band = t > 0.2f && t < 0.4f;
        return with(white, band && ((int(s * 40.0f) + int(t * 15.0f)) % 2 == 0) ? 1.0f : 0.0f);
    }
    if (p == Decal::Bolt) {
        if (side == 2) return with(white, 0.0f);
        // A zigzag bolt from nose to tail.
        float z = std::fmod(s * 5.0f, 1.0f);
        float centre = 0.35f + (z < 0.5f ? z : 1.0f - z) * 0.35f;
        float a = std::fabs(t - centre) < 0.045f + 0.05f * (1.0f - s) ? 1.0f : 0.0f;
        return with(white, s > 0.05f && s < 0.95f ? a : 0.0f);
    }
    if (p == Decal::Waves) {
        if (side == 2) return with(white, 0.0f);
        float crest = 0.3f + 0.06f * std::sin(s * 40.0f);
        float a = t < crest ? 1.0f : 0.0f;
        float foam = Smooth(crest - 0.05f, crest, t);
        return with(Color::Lerp(white, {0.75f, 0.9f, 1.0f, 1}, 1.0f - foam), a);
    }
    if (p == Decal::Tiger) {
        float phase = s * 14.0f + std::sin(t * 7.0f + s * 3.0f) * 0.6f;
        float band = std::fabs(std::fmod(phase, 1.0f) - 0.5f);
        float taper = side == 2 ? std::fabs(t - 0.5f) * 2.0f : 1.0f - t;
        return with(white, band < 0.12f * taper + 0.02f && taper > 0.25f ? 1.0f : 0.0f);
    }
    if (p == Decal::Dots) {
        float gx = s * 22.0f, gy = t * (side == 2 ? 8.0f : 6.0f);
        float dx = gx - std::floor(gx) - 0.5f, dy = gy - std::floor(gy) - 0.5f;
        float r = 0.18f + 0.14f * (side == 2 ? 0.5f : t);
        return with(white, dx * dx + dy * dy < r * r ? 1.0f : 0.0f);
    }
    return with(white, 0.0f);
}
}  // namespace

const std::vector<std::string>& DecalPatterns() {
    static const std::vector<std::string> p = {"stripes", "flames", "number", "stars", "checker", "bolt", "waves", "tiger", "dots"};
    return p;
}

const std::vector<std::string>& TirePatterns() {
    static const std::vector<std::string> p = {"plain", "whitewall", "redline", "letters", "stripe", "block"};
    return p;
}

const std::vector<std::string>& WheelStyles() {
    static const std::vector<std::string> s = {"spokes", "split", "disc", "star", "turbine", "mesh", "deep", "offroad"};
    return s;
}

TexturePtr MakeDecalTexture(const std::string& pattern, int number) {
    const int W = 256, H = 192, band = H / 3;
    auto tex = std::make_shared<Texture>(W, H);
    tex->wrap = TextureWrap::Clamp;
    tex->filter = TextureFilter::Linear;
    const Decal kind = DecalNamed(pattern);
    for (int y = 0; y < H; ++y) {
        int side = std::min(2, y / band);
        float t = (float(y - side * band) + 0.5f) / float(band);
        for (int x = 0; x < W; ++x) {
            float s = (float(x) + 0.5f) / float(W);
            Color c = DecalAt(kind, number, s, t, side);
            // The corner that front and back faces look up stays empty.
            if (x < 2 && y < 2) c.a = 0.0f;
            tex->SetPixel(x, y, c);
        }
    }
    return tex;
}

TexturePtr MakeTireTexture(const std::string& pattern, const Color& rubber, const Color& mark) {
    const int W = 256, H = 64;
    auto tex = std::make_shared<Texture>(W, H);
    tex->filter = TextureFilter::Linear;
    const Color shoulder = Darker(rubber, 0.8f);
    // Looked up once per image, not once per texel.
    const bool block = pattern == "block", whitewall = pattern == "whitewall", redline = pattern == "redline",
               stripe = pattern == "stripe", letters = pattern == "letters";
    for (int y = 0; y < H; ++y) {
        float v = (float(y) + 0.5f) / float(H);
        for (int x = 0; x < W; ++x) {
            float u = (float(x) + 0.5f) / float(W);
            Color c = rubber;
            if (v >= 0.78f) {
                // Tread: grooves across, blocks for the chunky tires.
                float g = std::fmod(u * 24.0f, 1.0f);
                bool groove = block ? (g < 0.3f || std::fabs(v - 0.89f) < 0.015f) : g < 0.12f;
                c = groove ? Darker(rubber, 0.55f) : Darker(rubber, 1.1f);
            } else if (v > 0.7f) {
                c = shoulder;
            } else {
                float r = v / 0.7f;  // 0 at the rim, 1 at the shoulder
                if (whitewall && r > 0.25f && r < 0.7f) c = mark;
                if (redline && std::fabs(r - 0.78f) < 0.06f) c = mark;
                if (stripe && (std::fabs(r - 0.35f) < 0.05f || std::fabs(r - 0.55f) < 0.05f)) c = mark;
                if (letters) {
                    // Blocky raised letters around the wall, four words a turn.
                    float w = std::fmod(u * 4.0f, 1.0f);
                    if (w > 0.1f && w < 0.6f && r > 0.42f && r < 0.78f) {
                        float lx = std::fmod((w - 0.1f) * 14.0f, 1.0f);
                        float ly = (r - 0.42f) / 0.36f;
                        bool stroke = lx < 0.22f || lx > 0.78f || ly < 0.2f || ly > 0.8f || std::fabs(ly - 0.5f) < 0.1f;
                        if (stroke && lx < 0.9f) c = mark;
                    }
                }
                if (block && r > 0.8f && std::fmod(u * 24.0f, 1.0f) < 0.5f) c = Darker(rubber, 1.25f);
            }
            tex->SetPixel(x, y, c);
        }
    }
    return tex;
}

}  // namespace vantor
