/*
 * Combines bone transforms with their inverse bind matrices for a float palette meant for the
 * vertex shader and for a mesh baked on the CPU; a culling box comes from the bone positions
 * alone. The palette and the bake both build on SkinMatrix. The palette is a snapshot, so it has
 * to be updated after the bones move.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include <cmath>

namespace vantor {

Mat4 SkinnedMeshRenderer::SkinMatrix(int i) const {
    // A bad index or a vanished bone falls back to the object's own matrix, so its vertices follow
    // the object rigidly.
    if (i < 0 || i >= int(bones.size())) return GetTransform().LocalToWorld();
    SceneObject* b = bones[size_t(i)].Get();
    const Mat4 bind = size_t(i) < inverseBindPoses.size() ? inverseBindPoses[size_t(i)] : Mat4(1.0f);
    return b ? b->GetTransform().LocalToWorld() * bind : GetTransform().LocalToWorld();
}

void SkinnedMeshRenderer::UpdatePalette() {
    const int n = std::min<int>(int(bones.size()), kMaxBones);
    palette.resize(size_t(n) * 12);
    for (int i = 0; i < n; ++i) {
        Mat4 m = SkinMatrix(i);
        float* p = &palette[size_t(i) * 12];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                float v = m[c][r];
                // glm is column-major, the palette row-major. A non-finite element takes its
                // identity value instead of reaching the shader.
                p[r * 4 + c] = std::isfinite(v) ? v : (r == c ? 1.0f : 0.0f);
            }
    }
}

Bounds SkinnedMeshRenderer::SkinnedWorldBounds() const {
    bool any = false;
    Vec3 lo(0.0f), hi(0.0f);
    for (auto& r : bones)
        if (SceneObject* b = r.Get()) {
            Vec3 p = b->GetTransform().Position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    if (!any) return WorldBounds();
    Bounds b;
    b.center = (lo + hi) * 0.5f;
    // Bones at heights 0 and 1.8 with padding 0.4 give centre 0.9 and extent 1.3.
    b.extents = (hi - lo) * 0.5f + Vec3(boundsPadding);
    return b;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    MeshData d;
    if (mesh) d = mesh->Data();
    const Mat4 toLocal = GetTransform().WorldToLocal();
    std::vector<Mat4> skin(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) skin[i] = toLocal * SkinMatrix(int(i));
    const auto& weights = mesh ? mesh->boneWeights : std::vector<BoneWeights>{};
    for (size_t v = 0; v < d.positions.size(); ++v) {
        Mat4 m(0.0f);
        float total = 0.0f;
        if (v < weights.size())
            for (int k = 0; k < 4; ++k) {
                float w = weights[v].weight[size_t(k)];
                size_t bi = weights[v].index[size_t(k)];
                if (w <= 0.0f || bi >= skin.size()) continue;
                m += skin[bi] * w;
                total += w;
            }
        // Unweighted vertices keep their place. Weights summing to 0.5 are scaled by 2, as a sum
        // short of 1 would pull vertices towards the origin.
        if (total <= 0.0f) m = toLocal * GetTransform().LocalToWorld();
        else if (total != 1.0f) m = m * (1.0f / total);
        d.positions[v] = Vec3(m * Vec4(d.positions[v], 1.0f));
        if (v < d.normals.size()) d.normals[v] = Math::Normalize(Mat3(m) * d.normals[v]);
    }
    out.SetData(std::move(d));
    out.boneWeights.clear();
}

}  // namespace vantor
