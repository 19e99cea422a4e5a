/*
 * Derives counts, normals and bounds from the mesh arrays, and joins meshes. Positions set the
 * vertex count, and Append pads the optional arrays to match it, so one index means the same
 * vertex in each filled array. Nothing is recomputed by itself: after positions or triangles
 * change, the caller asks for normals and bounds again.
 */
#include "engine/core/MeshData.h"

namespace vantor {

size_t MeshData::TriangleCount() const {
    size_t n = 0;
    for (auto& s : submeshes) n += s.size() / 3;
    return n;
}

void MeshData::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0.0f));
    for (auto& s : submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            // The cross product is left unnormalised: its length is twice the triangle's area,
            // which gives large triangles more weight in the sum.
            Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    for (auto& n : normals) n = Math::Normalize(n);
}

Bounds MeshData::RecalculateBounds() const {
    if (positions.empty()) return {};
    Vec3 mn = positions[0], mx = positions[0];
    for (auto& p : positions) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    return Bounds::FromMinMax(mn, mx);
}

void MeshData::Append(const MeshData& o, const Mat4& m) {
    const size_t base = positions.size();
    const size_t n = o.positions.size();
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scale; m
    // must be invertible.
    Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
    // Keep optional arrays aligned with positions so merged meshes stay valid.
    auto pad = [&](auto& arr, const auto& src, auto def) {
        if (arr.empty() && src.empty()) return;
        arr.resize(base, def);
        for (size_t i = 0; i < n; ++i) arr.push_back(i < src.size() ? src[i] : def);
    };
    for (size_t i = 0; i < n; ++i) positions.push_back(Vec3(m * Vec4(o.positions[i], 1.0f)));
    if (!normals.empty() || !o.normals.empty()) {
        normals.resize(base, Vector3::up);
        for (size_t i = 0; i < n; ++i)
            normals.push_back(i < o.normals.size() ? Math::Normalize(nm * o.normals[i]) : Vector3::up);
    }
    for (int c = 0; c < 4; ++c) pad(uv[c], o.uv[c], Vec2(0.0f));
    pad(colors, o.colors, Color::White());
    if (submeshes.size() < o.submeshes.size()) submeshes.resize(o.submeshes.size());
    // New indices shift by the old vertex count: with 4 vertices before, index 2 becomes 6.
    for (size_t s = 0; s < o.submeshes.size(); ++s)
        for (uint32_t idx : o.submeshes[s]) submeshes[s].push_back(static_cast<uint32_t>(base + idx));
}

void MeshData::Clear() {
    positions.clear();
    normals.clear();
    for (auto& u : uv) u.clear();
    colors.clear();
    submeshes.clear();
}

}  // namespace vantor
