/*
 * Rebuilds normals, measures indexed triangle meshes and joins one onto another. Submeshes are
 * index lists into shared per-vertex arrays, so joining has to shift the indices and keep the
 * optional channels in step with the positions. Normals without a usable length become +Y.
 */
#include "engine/spline/MeshOps.h"

#include <algorithm>

namespace vantor::MeshOps {

void RecalculateNormals(MeshData& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vec3(0.0f));
    const size_t n = mesh.positions.size();
    for (const auto& sub : mesh.submeshes) {
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            uint32_t a = sub[t], b = sub[t + 1], c = sub[t + 2];
            // A triangle with an index past the positions adds nothing; a trailing group of fewer
            // than three indices is never reached.
            if (a >= n || b >= n || c >= n) continue;
            // Area-weighted: the unnormalised cross product.
            Vec3 f = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
            mesh.normals[a] += f;
            mesh.normals[b] += f;
            mesh.normals[c] += f;
        }
    }
    // Vertices that no triangle uses, or whose faces cancel out, have a sum near zero and take the
    // fallback.
    for (auto& nrm : mesh.normals) {
        float len = glm::length(nrm);
        nrm = len > 1e-12f ? nrm / len : Vec3(0, 1, 0);
    }
}

Bounds CalculateBounds(const MeshData& mesh) {
    if (mesh.positions.empty()) return {Vec3(0.0f), Vec3(0.0f)};
    Vec3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (const auto& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Centre and half size: x from -1 to 3 gives 1 and 2.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

size_t TriangleCount(const MeshData& mesh) {
    size_t n = 0;
    for (const auto& s : mesh.submeshes) n += s.size() / 3;
    return n;
}

namespace {
// dstCount is the vertex count before the append. Four vertices without colours plus three with
// them give four defaults and three copies; a src whose size differs from srcCount is replaced by
// defaults.
template <class T>
void AppendChannel(std::vector<T>& dst, const std::vector<T>& src, size_t dstCount, size_t srcCount, const T& def) {
    if (dst.empty() && src.empty()) return;
    dst.resize(dstCount, def);
    if (src.size() == srcCount) dst.insert(dst.end(), src.begin(), src.end());
    else dst.resize(dstCount + srcCount, def);
}
}  // namespace

// src must be a different mesh from dst, since the loops read src while dst's arrays grow.
void Append(MeshData& dst, const MeshData& src, const Mat4& m, bool mergeSubmeshes, size_t targetSubmesh) {
    const size_t base = dst.positions.size();
    const size_t count = src.positions.size();
    // The inverse transpose keeps normals perpendicular under uneven scale; it needs m's 3x3 part
    // to be invertible.
    Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
    dst.positions.reserve(base + count);
    for (const auto& p : src.positions) dst.positions.push_back(Vec3(m * Vec4(p, 1.0f)));
    if (!dst.normals.empty() || !src.normals.empty()) {
        dst.normals.resize(base, Vec3(0, 1, 0));
        for (size_t i = 0; i < count; ++i) {
            Vec3 n = i < src.normals.size() ? nm * src.normals[i] : Vec3(0, 1, 0);
            float len = glm::length(n);
            dst.normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
        }
    }
    for (size_t c = 0; c < dst.uv.size(); ++c) AppendChannel(dst.uv[c], src.uv[c], base, count, Vec2(0.0f));
    AppendChannel(dst.colors, src.colors, base, count, Color::White());
    if (mergeSubmeshes) {
        // Adds empty submeshes up to the target if it does not exist yet. Indices shift by base:
        // with 4 vertices already present, source index 0 becomes 4.
        if (dst.submeshes.size() <= targetSubmesh) dst.submeshes.resize(targetSubmesh + 1);
        auto& out = dst.submeshes[targetSubmesh];
        for (const auto& s : src.submeshes)
            for (uint32_t i : s) out.push_back(static_cast<uint32_t>(base + i));
    } else {
        for (const auto& s : src.submeshes) {
            std::vector<uint32_t> out;
            out.reserve(s.size());
            for (uint32_t i : s) out.push_back(static_cast<uint32_t>(base + i));
            dst.submeshes.push_back(std::move(out));
        }
    }
}

void Clear(MeshData& mesh) { mesh = MeshData{}; }

}  // namespace vantor::MeshOps
