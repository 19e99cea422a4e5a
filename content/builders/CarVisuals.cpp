#include "content/builders/CarVisuals.h"

#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"

namespace vantor {
namespace {

struct Shape {
    float cabinCentre;    // z of the cabin's centre as a share of the length (+ forward)
    float bonnetDrop;     // how far the nose top sits below the belt line (share of height)
    float windscreen;     // share of the cabin length the windscreen leans over
    float rearScreen;
    float roofWidth;      // roof width as a share of the body width
    float clearance;      // underside height as a share of the wheel radius
    bool openBed;         // pickups: no roof over the rear
};

Shape ShapeFor(const std::string& s) {
    if (s == "pickup") return {0.12f, 0.12f, 0.25f, 0.05f, 0.86f, 0.9f, true};
    if (s == "van") return {0.08f, 0.25f, 0.22f, 0.02f, 0.92f, 0.8f, false};
    if (s == "supercar" || s == "hypercar") return {-0.02f, 0.35f, 0.5f, 0.35f, 0.72f, 0.45f, false};
    if (s == "muscle") return {-0.08f, 0.08f, 0.35f, 0.3f, 0.8f, 0.6f, false};
    if (s == "buggy") return {-0.05f, 0.3f, 0.3f, 0.1f, 0.75f, 1.1f, false};
    if (s == "coupe" || s == "sports") return {-0.06f, 0.22f, 0.42f, 0.35f, 0.76f, 0.55f, false};
    if (s == "rally") return {-0.04f, 0.15f, 0.35f, 0.2f, 0.82f, 0.8f, false};
    return {-0.1f, 0.15f, 0.35f, 0.12f, 0.84f, 0.65f, false};  // hatchback
}

Color Darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Corner order of MeshBuilder::Hexahedron: bottom (-x,-z) (+x,-z) (+x,+z) (-x,+z), then top.
void Block(MeshBuilder& b, float x0, float x1, float y0, float y1, float zb0, float zb1, float zt0, float zt1, float xt0,
           float xt1, const Color& c) {
    Vec3 k[8] = {{x0, y0, zb0}, {x1, y0, zb0}, {x1, y0, zb1}, {x0, y0, zb1},
                 {xt0, y1, zt0}, {xt1, y1, zt0}, {xt1, y1, zt1}, {xt0, y1, zt1}};
    b.Hexahedron(k, c);
}

// A quad inset into face a-b-c-d and lifted off it: windows, lights, the door line.
void Inset(MeshBuilder& b, const Vec3& a, const Vec3& bb, const Vec3& c, const Vec3& d, float insetU, float insetV, const Color& col) {
    Vec3 n = Math::Normalize(glm::cross(bb - a, c - a));
    auto at = [&](float u, float v) {
        Vec3 p0 = Math::LerpUnclamped(a, d, u), p1 = Math::LerpUnclamped(bb, c, u);
        return Math::LerpUnclamped(p0, p1, v) + n * 0.012f;
    };
    b.Quad(at(insetU, insetV), at(insetU, 1 - insetV), at(1 - insetU, 1 - insetV), at(1 - insetU, insetV), col);
}

}  // namespace

MeshData BuildCarBodyMesh(const CarVisualParams& p) {
    const Shape s = ShapeFor(p.silhouette);
    const float h = p.bodySize.y, l = p.bodySize.z;
    // The tyres stand a little proud of the body, so the wheels read from the chase camera
    // behind and above the car.
    const float hw = std::max(0.3f, std::min(p.bodySize.x * 0.5f, p.halfTrack + p.wheelWidth * 0.5f - 0.08f));
    const float w = hw * 2.0f, hl = l * 0.5f;
    const float bottom = p.wheelRadius * s.clearance;
    const float belt = bottom + (h - bottom) * (1.0f - Math::Clamp(p.cabinHeight, 0.2f, 0.7f));
    const float roof = h;
    const float cabinLen = l * Math::Clamp(p.cabinLength, 0.2f, 0.8f);
    const float cc = l * s.cabinCentre;
    const float cz0 = cc - cabinLen * 0.5f, cz1 = cc + cabinLen * 0.5f;
    const Color paint = p.paint, shade = Darker(p.paint, 0.82f);
    const Color glass{0.16f, 0.24f, 0.34f, 1}, trim = p.accent;
    const Color head{1.0f, 0.97f, 0.8f, 1}, tail{0.95f, 0.1f, 0.08f, 1};
    MeshBuilder b;

    // Lower body: the bonnet slopes down to the nose, the tail a little less.
    const float noseTop = belt - (belt - bottom) * s.bonnetDrop;
    const float tailTop = belt - (belt - bottom) * s.bonnetDrop * 0.3f;
    {
        // Three blocks along the length: bonnet (sloping to the nose), the part under the
        // cabin, and the tail (sloping a little less). Each top edge has its own height.
        auto slab = [&](float z0, float z1, float y0top, float y1top, float zt0, float zt1, const Color& c) {
            Vec3 k[8] = {{-hw, bottom, z0}, {hw, bottom, z0}, {hw, bottom, z1}, {-hw, bottom, z1},
                         {-hw, y0top, zt0}, {hw, y0top, zt0}, {hw, y1top, zt1}, {-hw, y1top, zt1}};
            b.Hexahedron(k, c);
        };
        slab(cz1, hl, belt, noseTop, cz1, hl - 0.12f, paint);
        slab(cz0, cz1, belt, belt, cz0, cz1, paint);
        slab(-hl, cz0, tailTop, belt, -hl + 0.08f, cz0, paint);
        (void)shade;
    }

    // Cabin: narrower roof, raked screens. A pickup's cabin ends before its open bed.
    const float rw = hw * s.roofWidth;
    const float zt0 = cz0 + cabinLen * s.rearScreen, zt1 = cz1 - cabinLen * s.windscreen;
    Block(b, -hw * 0.97f, hw * 0.97f, belt, roof, cz0, cz1, zt0, zt1, -rw, rw, paint);
    // Windows on the cabin's four sloped faces.
    Vec3 bl0(-hw * 0.97f, belt, cz0), br0(hw * 0.97f, belt, cz0), br1(hw * 0.97f, belt, cz1), bl1(-hw * 0.97f, belt, cz1);
    Vec3 tl0(-rw, roof, zt0), tr0(rw, roof, zt0), tr1(rw, roof, zt1), tl1(-rw, roof, zt1);
    Inset(b, br1, tr1, tl1, bl1, 0.08f, 0.1f, glass);  // windscreen
    Inset(b, bl0, tl0, tr0, br0, 0.1f, 0.12f, glass);  // rear screen
    Inset(b, bl1, tl1, tl0, bl0, 0.08f, 0.16f, glass);  // left side
    Inset(b, br0, tr0, tr1, br1, 0.08f, 0.16f, glass);  // right side
    // Door line on the left (the side the driver gets in), a thin dark seam.
    {
        float dz = cz0 + cabinLen * 0.05f;
        b.Quad({-hw - 0.006f, bottom + 0.08f, dz}, {-hw - 0.006f, belt - 0.02f, dz}, {-hw - 0.006f, belt - 0.02f, dz + 0.035f},
               {-hw - 0.006f, bottom + 0.08f, dz + 0.035f}, Darker(paint, 0.4f));
        float dz1 = cz1 - cabinLen * 0.12f;
        b.Quad({-hw - 0.006f, bottom + 0.08f, dz1}, {-hw - 0.006f, belt - 0.02f, dz1}, {-hw - 0.006f, belt - 0.02f, dz1 + 0.035f},
               {-hw - 0.006f, bottom + 0.08f, dz1 + 0.035f}, Darker(paint, 0.4f));
        // Handle.
        b.Box({-hw - 0.02f, belt - 0.12f, dz1 - 0.2f}, {0.03f, 0.04f, 0.16f}, trim);
    }
    if (s.openBed) {
        // Bed walls behind the cabin.
        float bedTop = belt + (roof - belt) * 0.25f;
        b.Box({-hw + 0.05f, (belt + bedTop) * 0.5f, (-hl + cz0) * 0.5f}, {0.1f, bedTop - belt, cz0 + hl}, paint);
        b.Box({hw - 0.05f, (belt + bedTop) * 0.5f, (-hl + cz0) * 0.5f}, {0.1f, bedTop - belt, cz0 + hl}, paint);
        b.Box({0, (belt + bedTop) * 0.5f, -hl + 0.05f}, {w, bedTop - belt, 0.1f}, paint);
    }

    // Bumpers, lights, grille.
    const float by = bottom + 0.12f;
    b.Box({0, by, hl + 0.04f}, {w + 0.04f, 0.2f, 0.14f}, trim);
    b.Box({0, by, -hl - 0.04f}, {w + 0.04f, 0.2f, 0.14f}, trim);
    const float ly = (bottom + noseTop) * 0.5f + 0.06f, ty = (bottom + tailTop) * 0.5f + 0.08f;
    for (float sx : {-1.0f, 1.0f}) {
        b.Box({sx * (hw - 0.22f), ly, hl + 0.005f}, {0.3f, 0.12f, 0.04f}, head);
        b.Box({sx * (hw - 0.2f), ty, -hl - 0.005f}, {0.28f, 0.1f, 0.04f}, tail);
        // Side mirrors.
        b.Box({sx * (hw + 0.08f), belt + 0.08f, cz1 - cabinLen * 0.12f}, {0.14f, 0.08f, 0.1f}, paint);
    }
    b.Box({0, ly - 0.02f, hl + 0.005f}, {w * 0.35f, 0.1f, 0.03f}, Darker(trim, 0.7f));
    // Dark wheel arches so the wheels sit in the body instead of on it.
    for (float z : {p.frontAxle, p.rearAxle})
        for (float sx : {-1.0f, 1.0f}) {
            float r = p.wheelRadius * 1.12f;
            float x = sx * (hw + 0.004f);
            Vec3 a(x, bottom - 0.01f, z - r), c(x, std::min(belt - 0.02f, p.wheelRadius + r * 0.55f), z + r);
            Color dark{0.06f, 0.06f, 0.07f, 1};
            if (sx < 0)
                b.Quad({x, a.y, c.z}, {x, c.y, c.z}, {x, c.y, a.z}, {x, a.y, a.z}, dark);
            else
                b.Quad({x, a.y, a.z}, {x, c.y, a.z}, {x, c.y, c.z}, {x, a.y, c.z}, dark);
        }
    return b.data;
}

MeshData BuildWheelMesh(float radius, float width, const Color& rim, const Color& tyre) {
    MeshBuilder b;
    b.CylinderX(Vec3(0.0f), radius, width, 16, tyre, Darker(tyre, 0.8f));
    // The rim stands a little proud of the tyre wall on both sides, with five spokes.
    const float rr = radius * 0.62f;
    b.CylinderX(Vec3(0.0f), rr, width + 0.02f, 12, rim, Darker(rim, 0.75f));
    for (int i = 0; i < 5; ++i) {
        Quat q = Math::AngleAxis(72.0f * float(i), Vector3::right);
        b.Box(q * Vec3(0, rr * 0.5f, 0), {width + 0.05f, rr * 0.95f, rr * 0.22f}, Darker(rim, 0.55f), q);
    }
    b.Box(Vec3(0.0f), {width + 0.07f, rr * 0.35f, rr * 0.35f}, rim);
    return b.data;
}

MaterialPtr CarPaintMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "CarPaint");
        mat->SetFloat("_Glossiness", 0.6f);
        return mat;
    }();
    return m;
}

SceneObject* AttachCarVisuals(SceneObject& root, const CarVisualParams& p, SceneObject* const wheels[4]) {
    Engine& engine = root.GetEngine();
    SceneObject* body = engine.CreateObject("Body", &root.GetTransform());
    body->GetTransform().SetLocalPositionAndRotation(Vec3(0.0f), Math::Identity());
    auto* r = body->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(BuildCarBodyMesh(p));
    r->materials = {CarPaintMaterial()};
    auto wheelMesh = std::make_shared<Mesh>(BuildWheelMesh(p.wheelRadius, p.wheelWidth, Color(0.85f, 0.86f, 0.88f, 1), Color(0.11f, 0.11f, 0.12f, 1)));
    for (int i = 0; i < 4; ++i) {
        if (!wheels[i]) continue;
        auto* wr = wheels[i]->AddComponent<MeshRenderer>();
        wr->mesh = wheelMesh;
        wr->materials = {CarPaintMaterial()};
    }
    return body;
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

}  // namespace vantor
