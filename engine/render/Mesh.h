#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/MeshData.h"

namespace vantor {

// Bone influences of one vertex. Reserved for skinned meshes: uploaded as attributes so the
// vertex layout does not change when skinning arrives.
struct BoneWeights {
    std::array<uint8_t, 4> index{0, 0, 0, 0};
    std::array<float, 4> weight{0, 0, 0, 0};
};

// Renderable mesh: the shared arrays plus bounds and a version the backend watches to know
// when to upload again.
class Mesh {
public:
    Mesh();
    explicit Mesh(MeshData data);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const MeshData& Data() const { return data; }
    // Edit the arrays; call MarkChanged afterwards.
    MeshData& Edit() { return data; }
    void SetData(MeshData d);
    // Recomputes bounds and bumps the version.
    void MarkChanged();
    std::vector<BoneWeights> boneWeights;

    const Bounds& GetBounds() const { return bounds; }
    uint64_t Id() const { return id; }
    uint64_t Version() const { return version; }
    int SubmeshCount() const { return static_cast<int>(data.submeshes.size()); }
    size_t TriangleCount(int submesh) const;
    // Meshes rewritten every frame (particles, skid marks) use a streaming buffer.
    bool dynamic = false;

    // Ids of meshes destroyed since the last call (the backend frees their buffers).
    static std::vector<uint64_t> TakeReleased();

private:
    MeshData data;
    Bounds bounds;
    uint64_t id;
    uint64_t version = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace vantor
