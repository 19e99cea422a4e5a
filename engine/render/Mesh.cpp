#include "engine/render/Mesh.h"

namespace vantor {
namespace {
uint64_t nextMeshId = 1;
// Never destroyed: textures and meshes held by statics are released during static
// teardown, after a list of its own would be gone.
std::vector<uint64_t>& Released() {
    static auto* r = new std::vector<uint64_t>();
    return *r;
}
}  // namespace

Mesh::Mesh() : id(nextMeshId++) {}
Mesh::Mesh(MeshData d) : data(std::move(d)), id(nextMeshId++) { MarkChanged(); }
Mesh::~Mesh() { Released().push_back(id); }

void Mesh::SetData(MeshData d) {
    data = std::move(d);
    MarkChanged();
}

void Mesh::MarkChanged() {
    bounds = data.RecalculateBounds();
    ++version;
}

size_t Mesh::TriangleCount(int submesh) const {
    if (submesh < 0 || submesh >= SubmeshCount()) return 0;
    return data.submeshes[submesh].size() / 3;
}

std::vector<uint64_t> Mesh::TakeReleased() {
    std::vector<uint64_t> out;
    out.swap(Released());
    return out;
}

}  // namespace vantor
