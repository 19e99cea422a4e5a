#pragma once
#include <memory>

#include "engine/core/MeshData.h"
#include "game/trackmesh/MeshGeneratorOverrider.h"

namespace vantor {

// Drops the bottoms of an asphalt piece's side walls to a fixed depth, writes the height
// into u for the wall shader's height gradient, and closes both ends with cap quads.
class TrackAsphaltWallMeshModifier : public MeshGeneratorOverrider {
public:
    static constexpr int sampleMeshVertexCount = 36;

    bool modifyWallMeshVertex = true;
    float height = -160.0f;
    float normalHeightMapScale = 0.01f;
    // Nodes that show the caps: their renderer draws the cap, and a mesh collider on the
    // same node collides with it.
    Ref<SceneObject> fillFirstMeshFilter, fillLastMeshFilter;
    std::shared_ptr<MeshData> fillFirstMesh, fillLastMesh;

    void ModifyMesh(SplineMesh& meshGenerator) override;

    // Cap quad over four vertices of the modified mesh (used for both ends).
    void BuildCap(std::shared_ptr<MeshData>& cap, const MeshData& mesh, const int (&indices)[4]) const;
    static void ShowCap(SceneObject* node, const std::shared_ptr<MeshData>& cap);
};

}  // namespace vantor
