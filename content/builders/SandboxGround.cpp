#include "content/builders/SandboxGround.h"

#include "engine/physics/Collider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/math/Random.h"

namespace vantor {
namespace {

const Color kRed{0.93f, 0.16f, 0.14f, 1}, kWhite{0.97f, 0.97f, 0.97f, 1}, kYellow{1.0f, 0.78f, 0.1f, 1};
const Color kBlue{0.15f, 0.45f, 0.95f, 1}, kOrange{1.0f, 0.5f, 0.1f, 1};

// Quad whose front faces the given side (the order is flipped when needed).
void QuadFacing(MeshBuilder& b, const Vec3& a, const Vec3& bb, const Vec3& c, const Vec3& d, const Vec3& facing, const Color& col,
                float uvPerMetre = 0.0f) {
    Vec3 n = glm::cross(bb - a, c - a);
    Vec2 uv(1.0f);
    if (uvPerMetre > 0.0f) uv = Vec2(Math::Distance(a, d), Math::Distance(a, bb)) * uvPerMetre;
    if (Math::Dot(n, facing) >= 0.0f)
        b.Quad(a, bb, c, d, col, 0, uv);
    else
        b.Quad(d, c, bb, a, col, 0, uv);
}

std::shared_ptr<MeshData> Share(MeshBuilder& b) { return std::make_shared<MeshData>(std::move(b.data)); }

}  // namespace

std::vector<SandboxPiece> BuildSandboxPieces(const SandboxLayout& L) {
    std::vector<SandboxPiece> out;
    const float rw = L.roadHalfWidth;
    const float roadZ0 = -40.0f, roadZ1 = L.curveCentre.z;
    const float returnX = L.curveCentre.x * 2.0f;

    {  // Field.
        MeshBuilder b;
        b.Plane(Vec3(45, 0, 80), 700, 700, Color::White(), 1.0f / 8.0f, 0, 28);
        // Mown stripes across the field, in vertex colours (a flat colour per cell costs
        // nothing to draw, where a texture fetch per pixel is the dearest part of the frame
        // on a software renderer).
        for (size_t i = 0; i < b.data.positions.size(); i += 4) {
            Vec3 c = (b.data.positions[i] + b.data.positions[i + 2]) * 0.5f;
            bool light = int(std::floor(c.z / 25.0f)) % 2 == 0;
            Color g = light ? Color(0.42f, 0.74f, 0.29f, 1) : Color(0.36f, 0.66f, 0.25f, 1);
            for (int k = 0; k < 4; ++k) b.data.colors[i + size_t(k)] = g;
        }
        out.push_back({"Field", Share(b), SandboxPiece::Grass});
    }
    {  // Roads: the straight out, the straight back and the flat start apron.
        MeshBuilder b;
        for (float x : {0.0f, returnX}) {
            // Cut along its length: long thin triangles make poor collision and fog.
            for (float z = roadZ0; z < roadZ1; z += 20.0f)
                b.Plane(Vec3(x, 0.02f, z + 10.0f), rw * 2, 20.0f, Color::White(), 1.0f / 6.0f);
        }
        b.Plane(Vec3(returnX * 0.5f, 0.021f, roadZ0 - 8), returnX + rw * 2, 16, Color::White(), 1.0f / 6.0f);
        // Flat on the field: nothing for a shadow to fall on, so it casts none.
        out.push_back({"Roads", Share(b), SandboxPiece::Asphalt, true, false});
    }
    {  // Kerbs and centre dashes.
        MeshBuilder b;
        for (float x : {0.0f, returnX})
            for (float z = roadZ0; z < roadZ1; z += 2.0f) {
                bool red = int((z - roadZ0) / 2.0f) % 2 == 0;
                // Flat paint: kerbs and dashes are two triangles each and cast no shadow.
                for (float side : {-1.0f, 1.0f}) b.Plane({x + side * (rw + 0.4f), 0.03f, z + 1.0f}, 0.8f, 2.0f, red ? kRed : kWhite);
                if (int((z - roadZ0) / 2.0f) % 3 == 0) b.Plane({x, 0.03f, z + 1.0f}, 0.2f, 2.0f, kWhite);
            }
        out.push_back({"Kerbs", Share(b), SandboxPiece::Painted, true, false});
    }
    {  // Ramp: striped top, plain sides, an open drop at the end.
        MeshBuilder b;
        const float x0 = -L.rampHalfWidth, x1 = L.rampHalfWidth, z0 = L.rampStart, z1 = L.rampStart + L.rampLength;
        const int bands = 8;
        auto y = [&](float z) { return (z - z0) / L.rampLength * L.rampHeight + 0.03f; };
        for (int i = 0; i < bands; ++i) {
            float za = z0 + L.rampLength * i / bands, zb = z0 + L.rampLength * (i + 1) / bands;
            QuadFacing(b, {x0, y(za), za}, {x0, y(zb), zb}, {x1, y(zb), zb}, {x1, y(za), za}, Vector3::up, i % 2 ? kWhite : kOrange);
        }
        for (float x : {x0, x1}) {
            Vec3 a(x, 0, z0), c(x, y(z1), z1), d(x, 0, z1);
            Vec3 n = glm::cross(c - a, d - a);
            if (Math::Dot(n, Vec3(x, 0, 0)) >= 0)
                b.Triangle(a, c, d, kYellow);
            else
                b.Triangle(a, d, c, kYellow);
        }
        QuadFacing(b, {x0, 0, z1}, {x0, y(z1), z1}, {x1, y(z1), z1}, {x1, 0, z1}, Vector3::forward, kYellow);
        out.push_back({"Ramp", Share(b), SandboxPiece::Painted});
    }
    {  // Banked half-circle joining the two straights, raised on the outside.
        MeshBuilder road, skirt;
        const int n = 36;
        const float tanBank = std::tan(L.curveBankDegrees * Math::Deg2Rad);
        const float rIn = L.curveRadius - rw, rOut = L.curveRadius + rw;
        const float rise = (rOut - rIn) * tanBank;
        for (int i = 0; i < n; ++i) {
            float a0 = Math::PI * i / n, a1 = Math::PI * (i + 1) / n;
            Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            Vec3 c = L.curveCentre + Vec3(0, 0.02f, 0);
            // The bank eases in and out over the first and last stretch, so the curve meets
            // the flat straights without a step.
            auto bank = [&](float a) {
                float t = Math::Clamp01(std::min(a, Math::PI - a) / (Math::PI * 0.2f));
                return rise * t * t * (3 - 2 * t);
            };
            Vec3 in0 = c + d0 * rIn, in1 = c + d1 * rIn, out0 = c + d0 * rOut + Vec3(0, bank(a0), 0),
                 out1 = c + d1 * rOut + Vec3(0, bank(a1), 0);
            QuadFacing(road, in0, in1, out1, out0, Vector3::up, Color::White(), 1.0f / 6.0f);
            Vec3 g0 = c + d0 * rOut, g1 = c + d1 * rOut;
            QuadFacing(skirt, g0, out0, out1, g1, d0 + d1, (i % 2) ? kRed : kWhite);
            // Kerb on the outer lip.
            skirt.Box((out0 + out1) * 0.5f + Vec3(0, 0.05f, 0), {0.5f, 0.12f, Math::Distance(out0, out1) + 0.02f},
                      (i % 2) ? kWhite : kRed, Math::LookRotation(out1 - out0, Vector3::up));
        }
        out.push_back({"BankedCurve", Share(road), SandboxPiece::Asphalt});
        out.push_back({"BankedCurveSide", Share(skirt), SandboxPiece::Painted});
    }
    {  // Loop on the return road, shifted sideways over its turn so the exit clears the entry.
        MeshBuilder b;
        const int n = 72;
        const float R = L.loopRadius, hw = L.loopHalfWidth;
        auto at = [&](float t) {
            float th = t * 2.0f * Math::PI;
            // The sideways shift happens in the upper part, so where the loop meets the
            // road its way in and its way out lie side by side.
            float shift = (Math::SmoothStep(0.0f, 1.0f, (t - 0.2f) / 0.6f) - 0.5f) * L.loopSideShift;
            // Longer than high: the bottom curves gently (less load on the way in and out),
            // the top more tightly, where the car is slow.
            const float along = R * 1.3f;
            return L.loopBottom + Vec3(shift, R - R * std::cos(th) + 0.03f, -along * std::sin(th));
        };
        for (int i = 0; i < n; ++i) {
            float t0 = float(i) / n, t1 = float(i + 1) / n;
            Vec3 p0 = at(t0), p1 = at(t1);
            Vec3 inward = L.loopBottom + Vec3(0, R, 0) - (p0 + p1) * 0.5f;
            inward.x = 0;
            Color c = (i % 4 < 2) ? kBlue : kWhite;
            QuadFacing(b, p0 + Vec3(hw, 0, 0), p1 + Vec3(hw, 0, 0), p1 - Vec3(hw, 0, 0), p0 - Vec3(hw, 0, 0), inward, c);
            // Low side rails.
            for (float s : {-1.0f, 1.0f}) {
                Vec3 e0 = p0 + Vec3(s * hw, 0, 0), e1 = p1 + Vec3(s * hw, 0, 0);
                Vec3 up0 = Math::Normalize(inward) * 0.5f;
                QuadFacing(b, e0, e0 + up0, e1 + up0, e1, Vec3(-s, 0, 0), kRed);
            }
        }
        out.push_back({"Loop", Share(b), SandboxPiece::PaintedTwoSided});
    }
    {  // Wall, striped, to drive into.
        MeshBuilder b;
        const int segs = 10;
        for (int i = 0; i < segs; ++i) {
            float z = L.wallCentre.z - L.wallSize.z * 0.5f + L.wallSize.z * (i + 0.5f) / segs;
            b.Box({L.wallCentre.x, L.wallCentre.y, z}, {L.wallSize.x, L.wallSize.y, L.wallSize.z / segs}, i % 2 ? kWhite : kBlue);
        }
        out.push_back({"Wall", Share(b), SandboxPiece::Painted});
    }
    {  // Trees around the field for a sense of speed.
        MeshBuilder b;
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < 60; ++i) {
            Vec3 p(-150 + 400 * u(rng), 0, -120 + 400 * u(rng));
            bool onTrack = (std::abs(p.x) < 15 || std::abs(p.x - returnX) < 15) && p.z > -60 && p.z < 260;
            bool nearCurve = Math::Distance(Vec3(p.x, 0, p.z), L.curveCentre) < L.curveRadius + 20 && p.z > L.curveCentre.z - 10;
            if (onTrack || nearCurve || (p.x > -40 && p.x < -10 && p.z > 30 && p.z < 90)) continue;
            float s = 0.8f + 0.6f * u(rng);
            b.Box(p + Vec3(0, 1.0f * s, 0), Vec3(0.5f, 2.0f, 0.5f) * s, {0.45f, 0.3f, 0.18f, 1});
            Color leaf{0.18f + 0.1f * u(rng), 0.55f + 0.15f * u(rng), 0.2f, 1};
            Vec3 k[8] = {p + Vec3(-1.6f, 1.8f, -1.6f) * s, p + Vec3(1.6f, 1.8f, -1.6f) * s, p + Vec3(1.6f, 1.8f, 1.6f) * s,
                         p + Vec3(-1.6f, 1.8f, 1.6f) * s,  p + Vec3(-0.2f, 6.0f, -0.2f) * s, p + Vec3(0.2f, 6.0f, -0.2f) * s,
                         p + Vec3(0.2f, 6.0f, 0.2f) * s,   p + Vec3(-0.2f, 6.0f, 0.2f) * s};
            b.Hexahedron(k, leaf);
        }
        out.push_back({"Trees", Share(b), SandboxPiece::Painted, false});
    }
    return out;
}

SceneObject* CreateSandboxGround(Engine& engine, int groundLayer, const SandboxLayout& layout) {
    SceneObject* root = engine.CreateObject("SandboxGround");
    root->SetLayer(groundLayer);
    auto grass = std::make_shared<Material>(ShaderKind::Lit, "Grass");
    grass->queue = 10;  // drawn after everything on it, so covered grass is never shaded
    auto asphalt = std::make_shared<Material>(ShaderKind::Lit, "Asphalt");
    asphalt->SetColor("_Color", Color(0.36f, 0.37f, 0.40f, 1));

    auto painted = std::make_shared<Material>(ShaderKind::Lit, "Painted");
    painted->SetFloat("_Glossiness", 0.3f);
    auto paintedTwoSided = std::make_shared<Material>(ShaderKind::Lit, "PaintedTwoSided");
    paintedTwoSided->doubleSided = true;
    paintedTwoSided->SetFloat("_Glossiness", 0.3f);

    for (SandboxPiece& p : BuildSandboxPieces(layout)) {
        SceneObject* o = engine.CreateObject(p.name, &root->GetTransform());
        o->SetLayer(groundLayer);
        if (p.drivable) o->AddComponent<MeshCollider>()->SetMesh(p.mesh);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = std::make_shared<Mesh>(*p.mesh);
        r->isStatic = true;
        r->materials = {p.surface == SandboxPiece::Grass     ? grass
                        : p.surface == SandboxPiece::Asphalt ? asphalt
                        : p.surface == SandboxPiece::Painted ? painted
                                                             : paintedTwoSided};
        // The field is too big to throw a useful shadow and would crowd the shadow map.
        if (p.surface == SandboxPiece::Grass || !p.castShadows) r->castShadows = false;
    }

    SceneObject* sun = engine.CreateObject("Sun", &root->GetTransform());
    sun->GetTransform().SetRotation(Math::Euler(38.0f, -35.0f, 0.0f));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->intensity = 1.05f;
    light->shadowStrength = 0.65f;
    if (auto* r = engine.GetSystem<Renderer>()) {
        r->fog.enabled = true;
        r->fog.start = 80.0f;
        r->fog.end = 450.0f;
    }
    return root;
}

}  // namespace vantor
