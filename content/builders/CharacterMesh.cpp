/*
 * Builds one skinned, vertex-coloured mesh for a character out of simple solids placed at the
 * bones of the bind pose. The builder's shape methods all end in single triangles, which it turns
 * outwards and appends with their own vertices, normals, colours and bone weights. The main
 * function first sums the bone positions, then adds legs, torso, outfit parts, arms, head, face
 * and hair, sized from the definition's build and bone scales. Each solid follows a single bone,
 * so solids overlap at the joints to cover the gaps that bending would open.
 */
#include "content/builders/CharacterMesh.h"

#include <cmath>

namespace vantor {
namespace {

// Binds a vertex to bone a with weight wa and to bone b with the rest, so the two add up to 1. A
// rigid vertex names the same bone twice with wa at 1.
struct Weight {
    int a = 0, b = 0;
    float wa = 1.0f;
};

class Builder {
public:
    MeshData data;
    // Entry i belongs to position i in data, so the two may grow only together, as in Tri.
    std::vector<BoneWeights> weights;
    Builder() { data.submeshes.resize(1); }

    // Adds one flat-shaded triangle with three vertices of its own, so edges between faces stay
    // hard. The corners may come in either direction, but inside must be a point behind the face.
    void Tri(Vec3 a, Vec3 b, Vec3 c, const Vec3& inside, const Color& col, Weight wa, Weight wb, Weight wc) {
        Vec3 n = glm::cross(b - a, c - a);
        // The normal is compared with the direction from the inside point to the triangle's
        // middle. When it points inwards, two corners swap and their weights swap with them;
        // otherwise a corner would follow its neighbour's bone.
        if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
            std::swap(b, c);
            std::swap(wb, wc);
            n = -n;
        }
        n = Math::Normalize(n);
        for (auto [p, w] : {std::pair{a, wa}, std::pair{b, wb}, std::pair{c, wc}}) {
            data.submeshes[0].push_back(uint32_t(data.positions.size()));
            data.positions.push_back(p);
            data.normals.push_back(n);
            data.colors.push_back(col);
            data.uv[0].push_back(Vec2(0.0f));
            BoneWeights bw;
            bw.index = {uint8_t(w.a), uint8_t(w.b), 0, 0};
            bw.weight = {w.wa, 1.0f - w.wa, 0, 0};
            weights.push_back(bw);
        }
    }
    // Splits along the diagonal from a to c, so the corners must run round the edge in order;
    // listed crosswise, the halves would overlap. Each half is turned outwards on its own.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& inside, const Color& col, Weight wa,
              Weight wb, Weight wc, Weight wd) {
        Tri(a, b, c, inside, col, wa, wb, wc);
        Tri(a, c, d, inside, col, wa, wc, wd);
    }
    void Box(const Vec3& center, const Vec3& half, const Color& col, int bone, const Quat& rot = Quat(1, 0, 0, 0)) {
        Vec3 v[8];
        // The bits of i choose the corner's signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
        // is binary 101 and lies at +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            v[i] = center + rot * Vec3((i & 1 ? 1 : -1) * half.x, (i & 2 ? 1 : -1) * half.y, (i & 4 ? 1 : -1) * half.z);
        Weight w{bone, bone, 1.0f};
        const int f[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (auto& q : f) Quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]], center, col, w, w, w, w);
    }
    // A tapered prism from a to b; the far ring may share its weight with the next bone.
    void Prism(const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Color& col, int bone, int nextBone = -1,
               float squash = 1.0f, bool caps = true) {
        Vec3 axis = Math::Normalize(b - a);
        // The cross product with up shrinks to nothing for an upright axis, so a prism within
        // about 26 degrees of vertical uses forward instead. The ends a and b must differ, or
        // there is no axis.
        Vec3 u = Math::Normalize(glm::cross(axis, std::fabs(axis.y) > 0.9f ? Vector3::forward : Vector3::up));
        Vec3 w = glm::cross(axis, u);
        std::vector<Vec3> ringA, ringB;
        for (int i = 0; i < sides; ++i) {
            float t = Math::PI * 2.0f * (float(i) + 0.5f) / float(sides);
            Vec3 d = u * std::cos(t) + w * (std::sin(t) * squash);
            ringA.push_back(a + d * ra);
            ringB.push_back(b + d * rb);
        }
        Vec3 mid = (a + b) * 0.5f;
        Weight wa{bone, bone, 1.0f};
        Weight wb = nextBone >= 0 ? Weight{bone, nextBone, 0.5f} : wa;
        for (int i = 0; i < sides; ++i) {
            int j = (i + 1) % sides;
            Quad(ringA[size_t(i)], ringA[size_t(j)], ringB[size_t(j)], ringB[size_t(i)], mid, col, wa, wa, wb, wb);
            if (caps) {
                Tri(a, ringA[size_t(i)], ringA[size_t(j)], mid, col, wa, wa, wa);
                Tri(b, ringB[size_t(i)], ringB[size_t(j)], mid, col, wb, wb, wb);
            }
        }
    }
    // Low-poly ellipsoid; yMin/yMax (-1..1) cut it to a dome or a band.
    void Ellipsoid(const Vec3& c, const Vec3& r, const Color& col, int bone, int rings = 6, int segs = 10, float yMin = -1.0f,
                   float yMax = 1.0f, const Quat& rot = Quat(1, 0, 0, 0)) {
        Weight w{bone, bone, 1.0f};
        auto P = [&](int i, int j) {
            // Rings are spaced evenly in angle, not in height. A yMin of 0.15 starts at
            // asin(0.15), about 8.6 degrees above the equator. Both limits must lie in -1..1 for
            // asin, and a cut edge stays open, with no cap added.
            float v = Math::Lerp(std::asin(yMin), std::asin(yMax), float(i) / float(rings));
            float phi = Math::PI * 2.0f * float(j) / float(segs);
            Vec3 d(std::cos(v) * std::cos(phi), std::sin(v), std::cos(v) * std::sin(phi));
            return c + rot * (d * r);
        };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segs; ++j) {
                Vec3 a = P(i, j), b = P(i, j + 1), cc = P(i + 1, j + 1), d = P(i + 1, j);
                // At a pole a whole ring falls on one point, so one side of the quad has no
                // length. A single triangle replaces it, which avoids a zero-area face without a
                // usable normal.
                if (glm::length(a - b) < 1e-5f) Tri(a, cc, d, c, col, w, w, w);
                else if (glm::length(cc - d) < 1e-5f) Tri(a, b, cc, c, col, w, w, w);
                else Quad(a, b, cc, d, c, col, w, w, w, w);
            }
    }
};

Color Shade(const Color& c, float f) { return {Math::Clamp01(c.r * f), Math::Clamp01(c.g * f), Math::Clamp01(c.b * f), c.a}; }

}  // namespace

std::shared_ptr<Mesh> BuildCharacterMesh(const CharacterDefinition& def, const SkeletonPose& bind) {
    Builder m;
    std::array<Vec3, kHumanBoneCount> at{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        int p = HumanBones::Parent(HumanBone(i));
        // Sums local offsets down from the root. Parents must have lower indices than their
        // children, because the parent's sum is read here and would still be zero otherwise.
        // Rotations of the bind pose are not applied, so the shapes fit the joints only if that
        // pose is unrotated.
        at[size_t(i)] = (p < 0 ? Vec3(0.0f) : at[size_t(p)]) + bind.localPosition[size_t(i)];
    }
    auto P = [&](HumanBone b) { return at[size_t(b)]; };
    auto I = [](HumanBone b) { return int(b); };
    auto scaleOf = [&](HumanBone b) {
        auto it = def.boneScale.find(b);
        return it == def.boneScale.end() ? 1.0f : it->second;
    };
    const CharacterLook& L = def.look;
    const CharacterBuild& B = def.build;
    const float s = B.height, g = B.girth;
    const bool dress = L.outfit == "dress";
    const bool overalls = L.outfit == "overalls";
    const bool jacket = L.outfit == "jacket";

    // Legs: trousers (or bare legs under a dress), chunky shoes.
    for (int side = -1; side <= 1; side += 2) {
        HumanBone up = side < 0 ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg;
        HumanBone lo = side < 0 ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg;
        HumanBone ft = side < 0 ? HumanBone::LeftFoot : HumanBone::RightFoot;
        // The upper leg's flesh scale sets the radius of the whole leg, which keeps thigh, knee
        // and shin matched where they meet. The defaults give 0.075, narrowing from 0.0825 at the
        // hip to 0.0675 at the knee.
        float legR = 0.075f * s * g * scaleOf(up);
        Color thigh = dress ? L.skin : L.bottom;
        Color shin = dress ? L.skin : L.bottom;
        // Rigid parts with a ball at the knee: a bent knee then shows no pinched seam.
        m.Prism(P(up) + Vec3(0, 0.03f * s, 0), P(lo), legR * 1.1f, legR * 0.9f, 7, thigh, I(up));
        m.Ellipsoid(P(lo), Vec3(legR * 0.92f), thigh, I(lo), 3, 7);
        m.Prism(P(lo), P(ft) + Vec3(0, 0.02f * s, 0), legR * 0.9f, legR * 0.75f, 7, shin, I(lo));
        if (!dress) m.Prism(P(ft) + Vec3(0, 0.05f * s, 0), P(ft) + Vec3(0, 0.0f, 0), legR * 0.95f, legR * 0.95f, 7, Shade(L.bottom, 0.8f), I(lo), -1);
        float fs = scaleOf(ft);
        m.Box(P(ft) + Vec3(0, -0.035f * s, 0.05f * s * fs), Vec3(0.055f * s * g, 0.04f * s, 0.11f * s * fs), L.shoes, I(ft));
        m.Box(P(ft) + Vec3(0, -0.068f * s, 0.05f * s * fs), Vec3(0.058f * s * g, 0.008f * s, 0.115f * s * fs), Shade(L.shoes, 0.55f),
              I(ft));
    }
    // Pelvis and torso; a round belly pushes the front out.
    const float shoulderHalf = std::fabs(P(HumanBone::RightUpperArm).x);
    // Belly and girth both widen the waist: the defaults give 0.14, and a belly of 1 gives 0.20.
    // The torso and outfit parts below take sizes from it, so a change here moves them together.
    const float waist = (0.14f + 0.06f * B.belly) * s * (0.85f + 0.15f * g);
    m.Ellipsoid(P(HumanBone::Hips) + Vec3(0, 0.0f, 0), Vec3(waist * 1.05f, 0.1f * s, waist * 0.8f + 0.04f * B.belly * s),
                overalls || !dress ? L.bottom : L.top, I(HumanBone::Hips), 4, 10);
    Color top = L.top;
    Vec3 spine = P(HumanBone::Spine), chest = P(HumanBone::Chest), neck = P(HumanBone::Neck);
    // A belly of 1 at height 1 moves the centre forward by 0.05 and deepens the shape by 0.07,
    // besides the wider waist. The front therefore gains 0.12 and the back only 0.02.
    m.Ellipsoid((spine + chest) * 0.5f + Vec3(0, 0, 0.01f + 0.05f * B.belly * s),
                Vec3(waist * 1.05f, (chest.y - spine.y) * 0.9f + 0.05f * s, waist * 0.85f + 0.07f * B.belly * s),
                overalls ? L.bottom : top, I(HumanBone::Spine), 5, 10);
    // The larger of the two widths is taken so that a wide waist under narrow shoulders does not
    // stick out past the chest.
    m.Ellipsoid((chest + neck) * 0.5f + Vec3(0, 0.0f, 0.0f),
                Vec3(std::max(shoulderHalf * 0.8f, waist * 1.05f), (neck.y - chest.y) * 0.62f, waist * 0.78f + 0.03f * B.belly * s),
                top, I(HumanBone::Chest), 5, 10);
    if (dress) {
        // A flared skirt from the waist to the knees.
        Vec3 knee = (P(HumanBone::LeftLowerLeg) + P(HumanBone::RightLowerLeg)) * 0.5f;
        // The skirt is rigid on the hips and does not follow the legs; the flare from 1.05 to 1.9
        // waists leaves them room to move.
        m.Prism(P(HumanBone::Hips) + Vec3(0, 0.06f * s, 0), Vec3(0, knee.y + 0.08f * s, 0), waist * 1.05f, waist * 1.9f, 10, top,
                I(HumanBone::Hips));
    }
    if (overalls) {
        // Bib and straps over a T-shirt in the accent colour.
        m.Box(chest + Vec3(0, 0.02f * s, waist * 0.72f), Vec3(waist * 0.55f, 0.09f * s, 0.02f * s), L.bottom, I(HumanBone::Chest));
        for (int side = -1; side <= 1; side += 2)
            m.Box(chest + Vec3(side * waist * 0.45f, 0.12f * s, waist * 0.6f), Vec3(0.018f * s, 0.08f * s, 0.02f * s), L.bottom,
                  I(HumanBone::Chest));
        m.Box(chest + Vec3(0, 0.04f * s, waist * 0.75f), Vec3(0.025f * s, 0.025f * s, 0.01f * s), L.accent, I(HumanBone::Chest));
    }
    if (jacket) {
        // Open front showing the accent shirt, and a collar.
        m.Box(chest + Vec3(0, 0.05f * s, waist * 0.77f), Vec3(waist * 0.25f, 0.13f * s, 0.01f * s), L.accent, I(HumanBone::Chest));
        m.Prism(neck + Vec3(0, -0.02f * s, 0), neck + Vec3(0, 0.03f * s, 0), waist * 0.7f, waist * 0.55f, 8, Shade(top, 0.85f),
                I(HumanBone::Chest), -1, 0.8f);
    }
    // Arms: sleeves in the top colour, bare forearms and big round hands.
    for (int side = -1; side <= 1; side += 2) {
        HumanBone sh = side < 0 ? HumanBone::LeftShoulder : HumanBone::RightShoulder;
        HumanBone up = side < 0 ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm;
        HumanBone lo = side < 0 ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm;
        HumanBone hd = side < 0 ? HumanBone::LeftHand : HumanBone::RightHand;
        float armR = 0.048f * s * g * scaleOf(up);
        // The shoulder ball sits at the upper arm's joint but follows the shoulder bone, so it
        // stays put and covers the sleeve's end while the arm swings.
        m.Ellipsoid(P(up), Vec3(armR * 1.45f), top, I(sh), 4, 8);
        Color sleeve = (jacket || L.outfit == "tshirt" || overalls) ? top : L.skin;
        Color forearm = jacket ? top : L.skin;
        // This must come after the general choice, which has already given overalls the top
        // colour. Sleeves end up in the top colour for a T-shirt or jacket, in the accent colour
        // for overalls and as bare skin for a dress.
        if (overalls) sleeve = L.accent;
        m.Prism(P(up), P(lo), armR * 1.2f, armR, 6, sleeve, I(up));
        m.Ellipsoid(P(lo), Vec3(armR * 1.02f), jacket ? top : L.skin, I(lo), 3, 6);
        m.Prism(P(lo), P(hd), armR, armR * 0.8f, 6, forearm, I(lo));
        float hr = 0.05f * s * (0.9f + 0.2f * g) * scaleOf(hd);
        m.Ellipsoid(P(hd) + Vec3(side * hr * 0.8f, 0, 0), Vec3(hr, hr * 0.75f, hr * 0.9f), L.skin, I(hd), 4, 8);
        m.Ellipsoid(P(hd) + Vec3(side * hr * 0.3f, 0, hr * 0.7f), Vec3(hr * 0.35f), L.skin, I(hd), 3, 6);
    }
    // Neck and the big cartoon head.
    const float hs = B.headSize * scaleOf(HumanBone::Head);
    const float headR = 0.145f * s * hs;
    // The centre sits 0.95 radii above the bone and the shape reaches 1.05 down, so the head hangs
    // 0.1 radii below the joint and overlaps the neck.
    Vec3 head = P(HumanBone::Head) + Vec3(0, headR * 0.95f, 0);
    m.Prism(neck, P(HumanBone::Head) + Vec3(0, headR * 0.3f, 0), 0.04f * s * g, 0.042f * s * g, 6, L.skin, I(HumanBone::Neck));
    m.Ellipsoid(head, Vec3(headR, headR * 1.05f, headR * 0.98f), L.skin, I(HumanBone::Head), 7, 12);
    const int H = I(HumanBone::Head);
    // Face: eyes with pupils and shines, rosy cheeks, a nose, a wide smile, ears.
    for (int side = -1; side <= 1; side += 2) {
        // Face parts are placed in head radii, so they grow with the head. The layers must reach
        // further out in turn, or the one behind would hide them: the eyeball ends 0.12 radii
        // ahead of this centre, the pupil 0.15 and the shine 0.175.
        Vec3 eye = head + Vec3(side * headR * 0.36f, headR * 0.12f, headR * 0.86f);
        m.Ellipsoid(eye, Vec3(headR * 0.2f, headR * 0.24f, headR * 0.12f), Color(1, 1, 1, 1), H, 4, 8);
        m.Ellipsoid(eye + Vec3(side * -headR * 0.02f, -headR * 0.02f, headR * 0.1f), Vec3(headR * 0.1f, headR * 0.13f, headR * 0.05f),
                    Color(0.08f, 0.08f, 0.12f, 1), H, 3, 6);
        m.Ellipsoid(eye + Vec3(side * headR * 0.03f, headR * 0.05f, headR * 0.145f), Vec3(headR * 0.03f), Color(1, 1, 1, 1), H, 2, 4);
        m.Ellipsoid(head + Vec3(side * headR * 0.55f, -headR * 0.25f, headR * 0.72f), Vec3(headR * 0.14f, headR * 0.09f, headR * 0.05f),
                    Color(1.0f, 0.55f, 0.55f, 1), H, 3, 6);
        m.Ellipsoid(head + Vec3(side * headR * 0.98f, 0.0f, 0.0f), Vec3(headR * 0.12f, headR * 0.2f, headR * 0.14f), Shade(L.skin, 0.95f),
                    H, 3, 6);
        // Eyebrows in the hair colour.
        m.Box(eye + Vec3(0, headR * 0.3f, headR * 0.05f), Vec3(headR * 0.15f, headR * 0.035f, headR * 0.03f), Shade(L.hair, 0.8f), H,
              Math::AngleAxis(side * -8.0f, Vector3::forward));
    }
    m.Ellipsoid(head + Vec3(0, -headR * 0.08f, headR * 0.98f), Vec3(headR * 0.13f, headR * 0.11f, headR * 0.12f), Shade(L.skin, 0.93f),
                H, 3, 6);
    // The smile: a curved row of small dark boxes.
    for (int i = -3; i <= 3; ++i) {
        // x runs from -1 to 1 across seven boxes. The square term lifts the corners: the middle
        // lies 0.42 radii below the head's centre and the ends 0.28, while the depth falls from
        // 0.88 to 0.78 to follow the round face.
        float x = float(i) / 3.0f;
        Vec3 p = head + Vec3(x * headR * 0.38f, -headR * (0.42f - 0.14f * x * x), headR * (0.88f - 0.1f * x * x));
        m.Box(p, Vec3(headR * 0.075f, headR * 0.035f, headR * 0.04f), Color(0.55f, 0.12f, 0.15f, 1), H,
              Math::AngleAxis(x * 25.0f, Vector3::forward));
    }
    // Hair.
    const Color hair = L.hair;
    const std::string& st = L.hairStyle;
    if (st == "cap") {
        m.Ellipsoid(head + Vec3(0, headR * 0.1f, 0), Vec3(headR * 1.06f), L.accent, H, 4, 12, 0.15f, 1.0f);
        m.Box(head + Vec3(0, headR * 0.28f, headR * 1.05f), Vec3(headR * 0.7f, headR * 0.05f, headR * 0.4f), Shade(L.accent, 0.85f), H);
        m.Ellipsoid(head + Vec3(0, -headR * 0.05f, -headR * 0.15f), Vec3(headR * 1.04f, headR * 0.6f, headR * 0.95f), hair, H, 3, 10, -0.2f, 1.0f);
    } else if (st == "mohawk") {
        for (int i = 0; i < 6; ++i) {
            float a = Math::Lerp(-60.0f, 110.0f, float(i) / 5.0f) * Math::Deg2Rad;
            Vec3 p = head + Vec3(0, std::cos(a) * headR * 1.02f, std::sin(a) * headR * 1.02f);
            m.Box(p, Vec3(headR * 0.1f, headR * 0.28f, headR * 0.14f), hair, H, Math::AngleAxis(a * Math::Rad2Deg, Vector3::right));
        }
    } else if (st == "spiky") {
        m.Ellipsoid(head + Vec3(0, headR * 0.08f, -headR * 0.05f), Vec3(headR * 1.07f), hair, H, 4, 12, 0.2f, 1.0f);
        for (int i = 0; i < 9; ++i) {
            float yaw = float(i) * 40.0f;
            // Each spike first leans 35 degrees backwards and is then turned by the yaw, which
            // also places its base. The lean thus points outwards all round the ring of nine, 40
            // degrees apart.
            Quat r = Math::AngleAxis(yaw, Vector3::up) * Math::AngleAxis(-35.0f, Vector3::right);
            Vec3 base = head + Vec3(0, headR * 0.75f, 0) + Math::AngleAxis(yaw, Vector3::up) * Vec3(0, 0, -headR * 0.45f);
            m.Prism(base, base + r * Vec3(0, headR * 0.6f, 0), headR * 0.2f, headR * 0.02f, 4, hair, H, -1);
        }
    } else {
        // A cap of hair over the top and back of the head.
        m.Ellipsoid(head + Vec3(0, headR * 0.08f, -headR * 0.06f), Vec3(headR * 1.08f, headR * 1.08f, headR * 1.06f), hair, H, 4, 12,
                    0.15f, 1.0f);
        // This band fills in the sides and back. Moved back by 0.2 with a depth of 0.9, its front
        // ends at 0.7 radii, inside the head, so the face stays free.
        m.Ellipsoid(head + Vec3(0, -headR * 0.05f, -headR * 0.2f), Vec3(headR * 1.05f, headR * 0.85f, headR * 0.9f), hair, H, 3, 12,
                    -0.3f, 0.6f);
        if (st == "bob" || st == "long") {
            // In head radii, the side hair of a bob ends about 0.87 below the head's centre and
            // long hair 1.5 below it.
            float len = st == "long" ? 1.5f : 0.8f;
            for (int side = -1; side <= 1; side += 2)
                m.Box(head + Vec3(side * headR * 0.9f, -headR * (0.15f + len * 0.35f), -headR * 0.15f),
                      Vec3(headR * 0.2f, headR * len * 0.55f, headR * 0.6f), hair, H);
            m.Box(head + Vec3(0, -headR * (0.1f + len * 0.4f), -headR * 0.75f), Vec3(headR * 0.85f, headR * len * 0.6f, headR * 0.2f), hair, H);
            m.Box(head + Vec3(0, headR * 0.62f, headR * 0.72f), Vec3(headR * 0.7f, headR * 0.12f, headR * 0.15f), hair, H);
        } else if (st == "bun") {
            m.Ellipsoid(head + Vec3(0, headR * 1.0f, -headR * 0.35f), Vec3(headR * 0.42f), hair, H, 4, 8);
            m.Ellipsoid(head + Vec3(0, headR * 0.7f, -headR * 0.25f), Vec3(headR * 0.2f, headR * 0.1f, headR * 0.2f), L.accent, H, 3, 8);
        } else if (st == "curly") {
            for (int i = 0; i < 14; ++i) {
                float yaw = float(i) * 360.0f / 14.0f, pitch = (i % 2 ? 35.0f : 65.0f);
                Vec3 d = Math::AngleAxis(yaw, Vector3::up) * (Math::AngleAxis(-pitch, Vector3::right) * Vec3(0, 0, 1));
                // Curls alternate between pitches of 65 and 35 degrees. The high ones have y near
                // 0.91 and stay. Of the low ones, at y near 0.57, the two at 25.7 degrees either
                // side of the front have z near 0.74 and are dropped, which leaves twelve.
                if (d.z > 0.55f && d.y < 0.6f) continue;  // keep the face clear
                m.Ellipsoid(head + d * headR * 1.0f + Vec3(0, headR * 0.1f, 0), Vec3(headR * 0.3f), hair, H, 3, 6);
            }
        } else {
            // Short: a fringe.
            m.Box(head + Vec3(0, headR * 0.66f, headR * 0.66f), Vec3(headR * 0.65f, headR * 0.12f, headR * 0.18f), hair, H,
                  Math::AngleAxis(-20.0f, Vector3::right));
        }
    }
    auto mesh = std::make_shared<Mesh>(std::move(m.data));
    mesh->boneWeights = std::move(m.weights);
    return mesh;
}

}  // namespace vantor
