/*
 * Generates a flat circular platform around the Y axis, with ring tops at y = 0. Generate builds
 * pairs of rings joined by spokes through DoubleRing, adds flat bands between the radii, and
 * gathers the pieces into four separate meshes. These are then appended in a fixed order as
 * submeshes 0 to 3, so that order decides which material slot colours which group. A piece with a
 * count of zero or less comes back with one empty submesh and adds no geometry.
 */
#include "game/trackmesh/MeshGen.h"

#include <cmath>

#include "engine/spline/MeshOps.h"

namespace vantor {
namespace {
// Unit direction k/n of a turn from +X towards +Z: with n = 4, k = 1 gives +Z. Callers must rule
// out n = 0 first.
Vec3 Dir(int k, int n) {
    const float a = static_cast<float>(k) / static_cast<float>(n) * 2.0f * Math::PI;
    return Vec3(std::cos(a), 0.0f, std::sin(a));
}

// Two triangles per step over a strip of (a, b) pairs, closing back onto the first pair.
void StripTriangles(std::vector<uint32_t>& idx, uint32_t base, int n, bool reversed) {
    for (int k = 0; k < n; ++k) {
        uint32_t i0 = base + 2u * static_cast<uint32_t>(k), i1 = i0 + 1;
        // The modulo closes the loop without duplicate vertices: with n = 3 and base 0, step 2
        // joins pair 4, 5 back to pair 0, 1.
        uint32_t j0 = base + 2u * static_cast<uint32_t>((k + 1) % n), j1 = j0 + 1;
        if (!reversed) idx.insert(idx.end(), {i0, j0, i1, i1, j0, j1});
        else idx.insert(idx.end(), {i0, i1, j0, j0, i1, j1});
    }
}
}  // namespace

MeshData MeshGen::Ring(float r, float w, float h, int n) {
    MeshData m;
    m.submeshes.resize(1);
    if (n <= 0) return m;
    m.positions.reserve(static_cast<size_t>(6 * n));
    for (int k = 0; k < n; ++k) {
        Vec3 d = Dir(k, n);
        m.positions.push_back(d * r);
        m.positions.push_back(d * (r + w));
    }
    // The walls get their own copies of the rim vertices, so the top and the sides can have
    // different normals along a shared edge.
    for (int k = 0; k < n; ++k) {
        Vec3 d = Dir(k, n) * (r + w);
        m.positions.push_back(d);
        m.positions.push_back(d + Vec3(0, -h, 0));
    }
    for (int k = 0; k < n; ++k) {
        Vec3 d = Dir(k, n) * r;
        m.positions.push_back(d);
        m.positions.push_back(d + Vec3(0, -h, 0));
    }
    auto& idx = m.submeshes[0];
    idx.reserve(static_cast<size_t>(18 * n));
    // Each strip owns 2n vertices, hence the bases 0, 2n and 4n. The inner wall is reversed so
    // that it faces the centre while the outer wall faces away from it.
    StripTriangles(idx, 0, n, false);
    StripTriangles(idx, static_cast<uint32_t>(2 * n), n, false);
    StripTriangles(idx, static_cast<uint32_t>(4 * n), n, true);
    MeshOps::RecalculateNormals(m);
    return m;
}

MeshData MeshGen::Band(float r, float w, int n) {
    MeshData m;
    m.submeshes.resize(1);
    if (n <= 0) return m;
    for (int k = 0; k < n; ++k) {
        Vec3 d = Dir(k, n);
        // Bands run beneath the rings at their edges, so they sit 0.02 lower to keep the two
        // surfaces out of the same plane.
        m.positions.push_back(d * r + Vec3(0, -0.02f, 0));
        m.positions.push_back(d * (r + w) + Vec3(0, -0.02f, 0));
    }
    for (const Vec3& p : m.positions) m.uv[0].push_back(Vec2(p.x, p.z));
    StripTriangles(m.submeshes[0], 0, n, false);
    MeshOps::RecalculateNormals(m);
    return m;
}

MeshData MeshGen::Spokes(const MeshData* bar, float radius, float length, float w, float h, int n) {
    MeshData m;
    m.submeshes.resize(1);
    if (!bar || n <= 0) return m;
    MeshData first;
    first.positions = bar->positions;
    first.normals = bar->normals;
    first.uv = bar->uv;
    first.colors = bar->colors;
    if (!bar->submeshes.empty()) first.submeshes = {bar->submeshes[0]};
    for (int k = 0; k < n; ++k) {
        Vec3 d = Dir(k, n);
        // The bar is placed by its middle: radius 2.125 and length 1.75 put it at 3.0. Its local z
        // is scaled to the length and turned to point outwards.
        Vec3 pos = d * (length * 0.5f + radius);
        pos.y = -h;
        MeshOps::Append(m, first, Math::TRS(pos, Math::LookRotation(d, Vec3(0, 1, 0)), Vec3(w, h, length)), true);
    }
    return m;
}

MeshData MeshGen::DoubleRing(float a, float c, int k1, int k2, int kb) const {
    MeshData m;
    m.submeshes.resize(1);
    const Mat4 id(1.0f);
    MeshOps::Append(m, Ring(a, width, height, k1), id, true);
    MeshOps::Append(m, Ring(c, width, height, k2), id, true);
    // Spokes run from mid-width of one ring to mid-width of the other. With a = 2, c = 3.75 and
    // width 0.25 they span 2.125 to 3.875, so their ends are hidden inside the rings.
    MeshOps::Append(m, Spokes(sampleBarMesh.get(), a + width * 0.5f, c - a, bar, height, kb), id, true);
    return m;
}

void MeshGen::Generate() {
    const float w = width;
    const Mat4 id(1.0f);
    MeshData sub0, sub1, sub2, sub3;
    for (MeshData* s : {&sub0, &sub1, &sub2, &sub3}) s->submeshes.resize(1);
    // The second radius is reduced by w so that this ring ends exactly at r2, where the next
    // group's ring begins. Neighbouring radii must differ by more than w, or the spoke length is
    // no longer positive.
    MeshOps::Append(sub0, DoubleRing(r1, r2 - w, s1, s2, b1), id, true);
    MeshOps::Append(sub0, DoubleRing(r3, r4 - w, s3, s4, b3), id, true);
    MeshOps::Append(sub0, DoubleRing(r5, r6 - w, s5, s6, b5), id, true);
    MeshOps::Append(sub0, DoubleRing(r7, r8 - w, s7, s8, b7), id, true);
    MeshOps::Append(sub1, DoubleRing(r2, r3 - w, s2, s3, b2), id, true);
    MeshOps::Append(sub1, DoubleRing(r4, r5 - w, s4, s5, b4), id, true);
    MeshOps::Append(sub1, DoubleRing(r6, r7 - w, s6, s7, b6), id, true);
    MeshOps::Append(sub2, Band(r1, r2 - r1, s2), id, true);
    MeshOps::Append(sub2, Band(r3, r4 - r3, s4), id, true);
    MeshOps::Append(sub2, Band(r5, r6 - r5, s6), id, true);
    MeshOps::Append(sub2, Band(r7, r8 - r7, s8), id, true);
    MeshOps::Append(sub3, Band(r2, r3 - r2, s2), id, true);
    MeshOps::Append(sub3, Band(r4, r5 - r4, s4), id, true);
    MeshOps::Append(sub3, Band(r6, r7 - r6, s6), id, true);
    auto out = std::make_shared<MeshData>();
    for (MeshData* s : {&sub0, &sub1, &sub2, &sub3}) MeshOps::Append(*out, *s, id, false);
    mesh = std::move(out);
}

}  // namespace vantor
