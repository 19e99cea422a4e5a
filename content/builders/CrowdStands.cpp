#include "content/builders/CrowdStands.h"

#include <algorithm>
#include <cmath>

#include "content/builders/TrackSampleMeshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/spline/MeshOps.h"
#include "game/trackmesh/CrowdPP.h"

namespace vantor {
namespace {

constexpr int kTiers = 3;
constexpr float kTierDepth = 2.4f, kTierRise = 1.0f, kGap = 1.6f, kSpacing = 2.0f;
// The crowd and the lower steps are drawn within this distance; past it, the top step alone.
constexpr float kCrowdDistance = 100.0f;

// A unit block (x and z -0.5..0.5, y 0..1) without its bottom, which no camera sees.
std::shared_ptr<const MeshData> Box() {
    static const std::shared_ptr<const MeshData> mesh = [] {
        auto m = std::make_shared<MeshData>(*TrackSampleMeshes::Bar());
        // The bar's last face is its bottom (y = 0 all round).
        auto& idx = m->submeshes[0];
        std::vector<uint32_t> kept;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const bool bottom = m->positions[idx[t]].y == 0.0f && m->positions[idx[t + 1]].y == 0.0f && m->positions[idx[t + 2]].y == 0.0f;
            if (!bottom) kept.insert(kept.end(), {idx[t], idx[t + 1], idx[t + 2]});
        }
        idx = std::move(kept);
        return m;
    }();
    return mesh;
}

// A spectator: a body and a head over it, one unit high, standing on y = 0 (hung from its
// top, as the stand lays its copies).
std::shared_ptr<const MeshData> Spectator() {
    static const std::shared_ptr<const MeshData> mesh = [] {
        auto m = std::make_shared<MeshData>();
        m->submeshes.resize(1);
        MeshOps::Append(*m, *Box(), Math::TRS(Vec3(0), Quat(1, 0, 0, 0), Vec3(1.0f, 0.72f, 1.0f)), true);
        MeshOps::Append(*m, *Box(), Math::TRS(Vec3(0, 0.76f, 0), Quat(1, 0, 0, 0), Vec3(0.62f, 0.24f, 0.7f)), true);
        return m;
    }();
    return mesh;
}

MaterialPtr Painted(const std::string& name, Color c) {
    auto m = std::make_shared<Material>(ShaderKind::Lit, name);
    m->SetColor("_Color", c);
    m->SetFloat("_Glossiness", 0.15f);
    return m;
}

// The copies of a half circle start at its right end and stop one step short of its left:
// turned by half a step they stand even about its middle (the run-in's far side).
Quat Centred(int copies) { return Math::AngleAxis(-90.0f / float(std::max(1, copies)), Vector3::up); }

// Copies as wide as the ring's share of the half circle, closing it.
float CopyWidth(float radius, float length, int copies) {
    return Math::PI * (radius + length * 0.5f) / float(std::max(1, copies)) * 1.04f;
}

}  // namespace

SceneObject* BuildCrowdStands(Engine& engine, const LevelData& level, SceneObject& platform) {
    const FinishPlatformData& f = level.finish;
    // The half circle faces the run-in: the last point of the last piece, seen from the ring.
    Vec3 in = Vector3::forward;
    if (!level.pieces.empty() && !level.pieces.back().points.empty()) {
        const Vec3 d = f.position - level.pieces.back().points.back().position;
        if (Vec3(d.x, 0.0f, d.z) != Vec3(0.0f)) in = Math::Normalize(Vec3(d.x, 0.0f, d.z));
    }
    SceneObject* root = engine.CreateObject("CrowdStands", &platform.GetTransform());
    root->GetTransform().SetRotation(Math::LookRotation(in, Vector3::up));

    const Color clothes[] = {{0.95f, 0.26f, 0.32f}, {1.0f, 0.82f, 0.16f}, {0.2f, 0.56f, 1.0f}, {0.26f, 0.8f, 0.34f},
                             {0.98f, 0.98f, 0.98f}, {0.62f, 0.36f, 0.98f}, {1.0f, 0.58f, 0.12f}, {0.1f, 0.12f, 0.2f}};
    const Color skins[] = {{0.96f, 0.8f, 0.66f}, {0.78f, 0.56f, 0.4f}, {0.5f, 0.34f, 0.22f}, {0.9f, 0.7f, 0.55f}};
    uint32_t seed = 0x9e3779b9u ^ uint32_t(level.number) * 2654435761u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // One mesh in vertex colours: the steps, and the crowd on them (drawn only near).
    MeshData steps, crowd, back;
    steps.submeshes.resize(1);
    crowd.submeshes.resize(1);
    for (int i = 0; i < kTiers; ++i) {
        const float radius = f.radius + kGap + kTierDepth * float(i);
        const float top = kTierRise * float(i + 1);
        // The tier: a step of blocks reaching down under the platform's edge.
        SceneObject* tier = engine.CreateObject("Tier", &root->GetTransform());
        tier->GetTransform().SetLocalPosition(Vec3(0, top, 0));
        auto* blocks = tier->AddComponent<CrowdPP>();
        blocks->sampleBarMesh = Box();
        blocks->segment = std::max(8, int(std::round(Math::PI * (radius + kTierDepth * 0.5f) / 4.0f)));
        blocks->radius = radius;
        blocks->length = kTierDepth;
        blocks->height = top + 3.0f;
        blocks->width = CopyWidth(radius, kTierDepth, blocks->segment);
        blocks->OnValidate();
        MeshData tierMesh = *blocks->mesh;
        tierMesh.colors.assign(tierMesh.positions.size(), i % 2 == 0 ? f.colorA : f.colorB);
        MeshOps::Append(steps, tierMesh, Math::TRS(Vec3(0, top, 0), Centred(blocks->segment), Vec3(1.0f)), true);
        if (i == kTiers - 1) {
            back.submeshes.resize(1);
            MeshOps::Append(back, tierMesh, Math::TRS(Vec3(0, top, 0), Centred(blocks->segment), Vec3(1.0f)), true);
        }

        // Its row of spectators, as one more half circle of copies, each in its own colours.
        CrowdPP row;
        row.sampleBarMesh = Spectator();
        row.segment = std::max(6, int(Math::PI * (radius + kTierDepth * 0.5f) / kSpacing));
        row.radius = radius + kTierDepth * 0.5f - 0.3f;
        row.length = 0.6f;
        row.height = 1.25f;
        row.width = 0.55f;
        row.OnValidate();
        MeshData people = *row.mesh;
        const size_t per = Spectator()->positions.size(), body = Box()->positions.size();
        people.colors.assign(people.positions.size(), Color::White());
        for (size_t c = 0; c * per < people.positions.size(); ++c) {
            const Color shirt = clothes[next() % std::size(clothes)], skin = skins[next() % std::size(skins)];
            for (size_t v = 0; v < per && c * per + v < people.colors.size(); ++v) people.colors[c * per + v] = v < body ? shirt : skin;
        }
        // Standing on the tier's top.
        MeshOps::Append(crowd, people, Math::TRS(Vec3(0, top + row.height, 0), Centred(row.segment), Vec3(1.0f)), true);
    }
    MeshData near = steps;
    MeshOps::Append(near, crowd, Mat4(1.0f), true);
    auto* r = root->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(near);
    // From afar the top tier alone reads as the stand: a band in the platform's colours.
    r->lodMesh = std::make_shared<Mesh>(back);
    r->lodDistance = kCrowdDistance;
    r->materials = {Painted("stands", Color::White())};
    r->castShadows = false;
    // Scenery: the chase camera stops drawing it far away.
    if (const int props = Layers::FromName("Props"); props >= 0) root->SetLayerRecursively(props);
    return root;
}

}  // namespace vantor
