#pragma once
// The seated character as plain meshes: once in the car nothing of the body moves, so the
// skinned meshes are baked into static copies and the skinning stops.
#include <vector>

#include "engine/scene/Component.h"

namespace vantor {

class MeshRenderer;
class SkinnedMeshRenderer;

class TPSStaticSkinnedRenderer : public Component {
public:
    std::vector<Ref<SkinnedMeshRenderer>> skinnedMeshRendererList;
    std::vector<Ref<MeshRenderer>> meshFilters;  // the static copies, paired by index

    void Initialize(const std::vector<Ref<SkinnedMeshRenderer>>& skinnedMeshRenderers);
    // true: copies shown (baked from the current pose when bakeMesh), skinned meshes hidden;
    // false: the other way round.
    void SetActive(bool flag, bool bakeMesh);
};

}  // namespace vantor
