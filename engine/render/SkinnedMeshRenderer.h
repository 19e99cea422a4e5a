#pragma once
// A mesh deformed by bones on the GPU. Vertices are in the model's bind pose; each frame the
// palette holds, per bone, the bone's world matrix times its inverse bind matrix, sent to the
// vertex shader as rows of mat3x4 (three vectors per bone, so 64 bones fit the 256 vertex
// uniform vectors GLSL ES 3.0 guarantees).
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace vantor {

class SkinnedMeshRenderer : public MeshRenderer {
public:
    static constexpr int kMaxBones = 64;
    // Bone i of the mesh's bone weights.
    std::vector<Ref<SceneObject>> bones;
    // Model-space bind pose of every bone, inverted.
    std::vector<Mat4> inverseBindPoses;
    // Added to the bones' spread for culling (the flesh around the bones).
    float boundsPadding = 0.4f;

    // Recomputes the palette (12 floats per bone, row-major 3x4). Cheap; the renderer calls
    // it once per frame.
    void UpdatePalette();
    const std::vector<float>& Palette() const { return palette; }
    int BoneCount() const { return int(bones.size()); }
    Bounds SkinnedWorldBounds() const;
    // Writes the current pose, in this object's local frame, into out as a static mesh
    // (positions and normals skinned; colours, UVs and submeshes copied).
    void BakeMesh(Mesh& out) const;
    // Bone matrix (world) times inverse bind, for bone i.
    Mat4 SkinMatrix(int i) const;

private:
    std::vector<float> palette;
};

}  // namespace vantor
