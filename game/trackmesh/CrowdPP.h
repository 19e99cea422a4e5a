#pragma once
#include <memory>

#include "engine/core/MeshData.h"
#include "engine/scene/Component.h"

namespace vantor {

// Spectator stand props laid on a half circle (authoring time).
class CrowdPP : public Component {
public:
    std::shared_ptr<const MeshData> sampleBarMesh;
    int segment = 12;
    float length = 2.0f, radius = 10.0f, height = 1.0f, width = 1.0f;
    std::shared_ptr<MeshData> mesh;

    // Authoring edit: replaces `mesh`.
    void OnValidate();
};

}  // namespace vantor
