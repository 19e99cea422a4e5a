#include "content/builders/TrackSampleMeshes.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "engine/spline/MeshOps.h"

namespace vantor::TrackSampleMeshes {
namespace {
constexpr int kRows = 8;

struct ProfilePoint {
    Vec2 p;
    float u;
};

// Sweeps a 2D profile along z 0..1. Each profile edge gets its own vertices (hard edges);
// the face of an edge from a to b points along (-(b-a).y, (b-a).x), so a closed profile
// listed clockwise (x right, y up) faces out.
MeshData Extrude(const std::vector<ProfilePoint>& profile, bool closed, bool smooth, int rows = kRows) {
    MeshData m;
    m.submeshes.resize(1);
    const int n = static_cast<int>(profile.size());
    const int edges = closed ? n : n - 1;
    auto addStrip = [&](const std::vector<ProfilePoint>& pts) {
        const uint32_t base = static_cast<uint32_t>(m.positions.size());
        const int cols = static_cast<int>(pts.size());
        for (int r = 0; r <= rows; ++r) {
            float z = static_cast<float>(r) / rows;
            for (const auto& pp : pts) {
                m.positions.push_back(Vec3(pp.p.x, pp.p.y, z));
                m.uv[0].push_back(Vec2(pp.u, z));
            }
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                uint32_t a = base + static_cast<uint32_t>(r * cols + c);
                uint32_t b = a + static_cast<uint32_t>(cols);  // next row
                uint32_t a1 = a + 1, b1 = b + 1;
                m.submeshes[0].insert(m.submeshes[0].end(), {a, b, a1, a1, b, b1});
            }
    };
    if (smooth) {
        std::vector<ProfilePoint> pts(profile);
        if (closed) pts.push_back(profile.front());
        addStrip(pts);
    } else {
        for (int e = 0; e < edges; ++e) addStrip({profile[static_cast<size_t>(e)], profile[static_cast<size_t>((e + 1) % n)]});
    }
    MeshOps::RecalculateNormals(m);
    return m;
}

std::vector<ProfilePoint> Arc(float cx, float cy, float r, float fromDeg, float toDeg, int steps) {
    std::vector<ProfilePoint> out;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        float a = (fromDeg + (toDeg - fromDeg) * t) * Math::Deg2Rad;
        out.push_back({Vec2(cx + r * std::cos(a), cy + r * std::sin(a)), t});
    }
    return out;
}

SamplePtr Make(MeshData m) { return std::make_shared<const MeshData>(std::move(m)); }
}  // namespace

SamplePtr Wall() {
    static const SamplePtr mesh = [] {
        // Row k of each face: top and bottom vertex indices. The bottoms start 1 below the
        // tops; the wall modifier drops them to the piece's depth.
        static constexpr int topL[9] = {17, 14, 12, 10, 8, 6, 4, 3, 2};
        static constexpr int botL[9] = {16, 15, 13, 11, 9, 7, 5, 0, 1};
        static constexpr int topR[9] = {34, 33, 31, 29, 27, 25, 23, 18, 19};
        static constexpr int botR[9] = {35, 32, 30, 28, 26, 24, 22, 21, 20};
        MeshData m;
        m.positions.resize(36);
        m.uv[0].resize(36);
        const float top = -0.05f, bottom = -1.0f;
        for (int k = 0; k < 9; ++k) {
            float z = static_cast<float>(k) / 8.0f;
            m.positions[topL[k]] = Vec3(-1, top, z);
            m.positions[botL[k]] = Vec3(-1, bottom, z);
            m.positions[topR[k]] = Vec3(1, top, z);
            m.positions[botR[k]] = Vec3(1, bottom, z);
            m.uv[0][topL[k]] = m.uv[0][topR[k]] = Vec2(1, z);
            m.uv[0][botL[k]] = m.uv[0][botR[k]] = Vec2(0, z);
        }
        m.submeshes.resize(1);
        auto& idx = m.submeshes[0];
        for (int k = 0; k < 8; ++k) {
            uint32_t t0 = topL[k], t1 = topL[k + 1], b0 = botL[k], b1 = botL[k + 1];
            idx.insert(idx.end(), {t0, b0, t1, t1, b0, b1});  // faces -x
            t0 = topR[k], t1 = topR[k + 1], b0 = botR[k], b1 = botR[k + 1];
            idx.insert(idx.end(), {t0, t1, b0, t1, b1, b0});  // faces +x
        }
        MeshOps::RecalculateNormals(m);
        return Make(std::move(m));
    }();
    return mesh;
}

namespace {
// A wall with `rows` rows along, on the full wall's vertices (those at every 8/rows-th row),
// in a plain layout: a thinner copy is matched to the wall vertex by vertex, so only the
// full wall needs the modifier's order.
MeshData ThinWall(int rows) {
    MeshData m;
    m.submeshes.resize(1);
    const float top = -0.05f, bottom = -1.0f;
    for (float x : {-1.0f, 1.0f}) {
        const uint32_t base = static_cast<uint32_t>(m.positions.size());
        for (int k = 0; k <= rows; ++k) {
            const float z = static_cast<float>(k) / static_cast<float>(rows);
            m.positions.push_back(Vec3(x, top, z));
            m.positions.push_back(Vec3(x, bottom, z));
            m.uv[0].push_back(Vec2(1, z));
            m.uv[0].push_back(Vec2(0, z));
        }
        for (int k = 0; k < rows; ++k) {
            const uint32_t t0 = base + 2 * k, b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
            if (x < 0) m.submeshes[0].insert(m.submeshes[0].end(), {t0, b0, t1, t1, b0, b1});
            else m.submeshes[0].insert(m.submeshes[0].end(), {t0, t1, b0, t1, b1, b0});
        }
    }
    MeshOps::RecalculateNormals(m);
    return m;
}

// The straight profiles, shared by the samples and their thinner copies.
const std::vector<ProfilePoint> kSurfaceThin = {{{-1, 0}, 0}, {{0, 0}, 0.5f}, {{1, 0}, 1}};
const std::vector<ProfilePoint> kKerb = {{{-1, 0}, 0}, {{-1, 0.25f}, 0.1f}, {{1, 0.25f}, 0.9f}, {{1, 0}, 1}};
const std::vector<ProfilePoint> kBarrier = {{{-1, -0.05f}, 0}, {{-1, 1.2f}, 0.3f}, {{1, 1.2f}, 0.7f}, {{1, -0.05f}, 1}};
const std::vector<ProfilePoint> kUnderside = {{{1, -0.02f}, 0}, {{1, -0.8f}, 0.2f}, {{-1, -0.8f}, 0.8f}, {{-1, -0.02f}, 1}};

// The half-pipe: the lower shell with an outer skin, `steps` steps round.
MeshData GutterMesh(int steps, int rows) {
    MeshData inner = Extrude(Arc(0, 1, 1, 180, 360, steps), false, true, rows);
    MeshData outer = Extrude(Arc(0, 1, 1.12f, 360, 180, steps), false, true, rows);
    MeshOps::Append(inner, outer, Mat4(1.0f), true);
    return inner;
}
}  // namespace

SamplePtr Surface() {
    static const SamplePtr mesh = Make(Extrude({{{-1, 0}, 0}, {{-0.5f, 0}, 0.25f}, {{0, 0}, 0.5f}, {{0.5f, 0}, 0.75f}, {{1, 0}, 1}}, false, true));
    return mesh;
}

SamplePtr Kerb() {
    static const SamplePtr mesh = Make(Extrude(kKerb, false, false));
    return mesh;
}

SamplePtr Barrier() {
    static const SamplePtr mesh = Make(Extrude(kBarrier, false, false));
    return mesh;
}

SamplePtr Underside() {
    static const SamplePtr mesh = Make(Extrude(kUnderside, false, false));
    return mesh;
}

// The lower shell's profile: flat across the middle, level with the road it joins (a round
// floor's first facets rose some 8 cm under the wheels at a tube's mouth, a step the tyres
// struck at full speed and that could trip the car onto its roof). With everyOther, every
// other step round but the flat strip's ends: each vertex is one of the full profile's.
static std::vector<ProfilePoint> TubeFloor(bool everyOther) {
    std::vector<ProfilePoint> floor = Arc(0, 1, 1, 180, 360, 16);
    for (ProfilePoint& p : floor)
        if (std::fabs(p.p.x) < 0.2f) p.p.y = 0.0f;
    if (!everyOther) return floor;
    std::vector<ProfilePoint> thin;
    for (size_t i = 0; i < floor.size(); ++i)
        if (i % 2 == 0 || std::fabs(floor[i].p.x) < 0.2f) thin.push_back(floor[i]);
    return thin;
}

SamplePtr TubeShellLower() {
    static const SamplePtr mesh = Make(Extrude(TubeFloor(false), false, true));
    return mesh;
}

SamplePtr TubeShellUpper() {
    static const SamplePtr mesh = Make(Extrude(Arc(0, 1, 1, 0, 180, 16), false, true));
    return mesh;
}

SamplePtr TubeRing() {
    // Clockwise round the outside, so it faces away from the axis. The stripes wrap the
    // lower half and a little over the sides, hiding the seam of the two shells: the top
    // stays glass, so from outside the car shows through it.
    static const SamplePtr mesh = Make(Extrude(Arc(0, 1, 1.04f, 375, 165, 14), false, true));
    return mesh;
}

namespace {
// The metal plate's profile with its deck cut into `strips` across.
std::vector<ProfilePoint> MetalPlateProfile(int strips) {
    std::vector<ProfilePoint> profile = {{{-1, 0.35f}, 0}, {{-0.92f, 0.35f}, 0.04f}};
    for (int i = 0; i <= strips; ++i) {
        const float t = static_cast<float>(i) / strips;
        profile.push_back({{-0.92f + 1.84f * t, 0}, 0.1f + 0.8f * t});
    }
    for (const ProfilePoint& p : std::initializer_list<ProfilePoint>{
             {{0.92f, 0.35f}, 0.96f}, {{1, 0.35f}, 1}, {{1, -0.3f}, 1}, {{-1, -0.3f}, 0}})
        profile.push_back(p);
    return profile;
}
}  // namespace

SamplePtr MetalPlate() {
    // The deck is cut into strips across: on a twisting piece (spirals, loops with a
    // sideways shift) each strip's quads fold far less than one quad spanning the whole
    // width, so the tyres roll on a smooth surface instead of a ridge every row.
    static const SamplePtr mesh = Make(Extrude(MetalPlateProfile(8), true, false));
    return mesh;
}

SamplePtr Gutter() {
    static const SamplePtr mesh = Make(GutterMesh(16, kRows));
    return mesh;
}

SamplePtr Rail() {
    static const SamplePtr mesh = Make(Extrude(Arc(0, 0, 1, 360, 0, 10), false, true));
    return mesh;
}

SamplePtr Bar() {
    static const SamplePtr mesh = [] {
        MeshData m;
        m.submeshes.resize(1);
        // Six faces, four vertices each, wound to face out.
        const Vec3 c[8] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f},
                           {-0.5f, 0, 0.5f},  {0.5f, 0, 0.5f},  {0.5f, 1, 0.5f},  {-0.5f, 1, 0.5f}};
        const int faces[6][4] = {{0, 3, 2, 1}, {5, 6, 7, 4}, {4, 7, 3, 0}, {1, 2, 6, 5}, {3, 7, 6, 2}, {4, 0, 1, 5}};
        for (const auto& f : faces) {
            uint32_t base = static_cast<uint32_t>(m.positions.size());
            for (int k = 0; k < 4; ++k) m.positions.push_back(c[f[k]]);
            m.uv[0].insert(m.uv[0].end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            m.submeshes[0].insert(m.submeshes[0].end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        }
        MeshOps::RecalculateNormals(m);
        return Make(std::move(m));
    }();
    return mesh;
}

namespace {
// The samples' thinner copies, each paired with its sample: `rows` rows along and, with
// halfSteps, every other step round; every vertex is one of the sample's. Kept round, the
// metal deck also gets a copy two strips across, on the strips' own corners.
std::vector<std::pair<SamplePtr, SamplePtr>> ThinnerCopies(int rows, bool halfSteps) {
    const int d = halfSteps ? 2 : 1;
    std::vector<std::pair<SamplePtr, SamplePtr>> out = {
        {Surface(), Make(Extrude(kSurfaceThin, false, true, rows))},
        {Kerb(), Make(Extrude(kKerb, false, false, rows))},
        {Barrier(), Make(Extrude(kBarrier, false, false, rows))},
        {Underside(), Make(Extrude(kUnderside, false, false, rows))},
        {TubeShellLower(), Make(Extrude(TubeFloor(halfSteps), false, true, rows))},
        {TubeShellUpper(), Make(Extrude(Arc(0, 1, 1, 0, 180, 16 / d), false, true, rows))},
        {TubeRing(), Make(Extrude(Arc(0, 1, 1.04f, 375, 165, 14 / d), false, true, rows))},
        {Gutter(), Make(GutterMesh(16 / d, rows))},
        {Rail(), Make(Extrude(Arc(0, 0, 1, 360, 0, 10 / d), false, true, rows))},
    };
    if (!halfSteps) {
        out.emplace_back(MetalPlate(), Make(Extrude(MetalPlateProfile(2), true, false, rows)));
        // The skirts a walled road drops to the sea: flat faces, long rows seen side on.
        out.emplace_back(Wall(), Make(ThinWall(rows)));
    }
    return out;
}

SamplePtr Find(const std::vector<std::pair<SamplePtr, SamplePtr>>& copies, const SamplePtr& sample) {
    for (const auto& [full, thin] : copies)
        if (full == sample) return thin;
    return nullptr;
}
}  // namespace

SamplePtr Far(const SamplePtr& sample) {
    // Half the rows (a far copy stretches them over four segments) and, on round
    // profiles, half the steps round.
    static const auto far = ThinnerCopies(kRows / 2, true);
    return Find(far, sample);
}

SamplePtr Near(const SamplePtr& sample, int rows) {
    // A sliver of a row across the screen costs a software renderer nearly what a whole
    // one does, and rows near the camera are drawn large, so a piece is drawn from every
    // second or fourth row. Round pieces keep every step round, so a tube's mouth keeps its
    // outline; the metal deck needs no strips in the picture, and a walled road's skirts,
    // flat faces dropped to the sea, need only the rows their bends do.
    static const auto half = ThinnerCopies(kRows / 2, false), quarter = ThinnerCopies(kRows / 4, false);
    if (rows == kRows / 2) return Find(half, sample);
    if (rows == kRows / 4) return Find(quarter, sample);
    return nullptr;
}

float RowGap(const MeshData& built, const MeshData& sample, int rows, bool anyDirection) {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const size_t v = sample.positions.size();
    if (rows < 1 || kRows % rows != 0 || v == 0 || built.positions.size() % v != 0) return kNone;
    const int stride = kRows / rows;
    // The sample's columns: the vertex at each row of each point across.
    std::map<std::pair<float, float>, std::array<int, kRows + 1>> columns;
    for (size_t i = 0; i < v; ++i) {
        const Vec3& p = sample.positions[i];
        auto [it, added] = columns.try_emplace({p.x, p.y});
        if (added) it->second.fill(-1);
        const int row = static_cast<int>(std::lround(p.z * kRows));
        if (row < 0 || row > kRows) return kNone;
        it->second[static_cast<size_t>(row)] = static_cast<int>(i);
    }
    for (const auto& [key, col] : columns)
        for (int idx : col)
            if (idx < 0) return kNone;
    const bool normals = !anyDirection && built.normals.size() == built.positions.size();
    float gap = 0.0f;
    for (size_t base = 0; base < built.positions.size(); base += v)
        for (const auto& [key, col] : columns)
            for (int j = 0; j < kRows; ++j) {
                if (j % stride == 0) continue;
                const int a = j / stride * stride;
                const Vec3 from = built.positions[base + static_cast<size_t>(col[static_cast<size_t>(a)])];
                const Vec3 to = built.positions[base + static_cast<size_t>(col[static_cast<size_t>(a + stride)])];
                const Vec3 at = built.positions[base + static_cast<size_t>(col[static_cast<size_t>(j)])];
                const float t = static_cast<float>(j - a) / static_cast<float>(stride);
                // Only the stray off the surface shows: across a flat curve the dropped rows
                // lie in the road's own plane.
                const Vec3 off = at - (from + (to - from) * t);
                const size_t n = base + static_cast<size_t>(col[static_cast<size_t>(j)]);
                gap = std::max(gap, normals ? std::abs(glm::dot(off, built.normals[n])) : glm::length(off));
            }
    return gap;
}

}  // namespace vantor::TrackSampleMeshes
