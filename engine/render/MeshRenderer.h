#pragma once
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace vantor {

// Draws a mesh with one material per submesh (the last material serves any extra submesh).
class MeshRenderer : public Component {
public:
    MeshPtr mesh;
    std::vector<MaterialPtr> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    // Static geometry never moves after its first frame; the renderer merges it into
    // batches per material, so moving it later has no visible effect.
    bool isStatic = false;
    // Level of detail: seen from farther than lodDistance (to its bounds), lodMesh is drawn
    // instead of mesh (it needs the same submeshes). No lodMesh or a distance of 0: always
    // mesh. The shadow pass uses mesh.
    MeshPtr lodMesh;
    float lodDistance = 0.0f;

    MaterialPtr GetMaterial(int slot = 0) const;
    void SetMaterial(MaterialPtr m, int slot = 0);

    // Override blocks: slot -1 is the block for the whole renderer; a slot's own block is
    // applied on top of it. Get copies the stored values into out (replacing its contents);
    // Set stores a copy. Setting an empty block clears the overrides.
    void GetPropertyBlock(MaterialPropertyBlock& out, int slot = -1) const;
    void SetPropertyBlock(const MaterialPropertyBlock& block, int slot = -1);
    bool HasPropertyBlock(int slot = -1) const;
    // The overrides in effect for a slot (renderer block, then the slot's block).
    MaterialPropertyBlock EffectiveOverrides(int slot) const;
    bool HasAnyOverrides() const;

    Bounds WorldBounds() const;

private:
    MaterialPropertyBlock rendererBlock;
    std::vector<MaterialPropertyBlock> slotBlocks;
};

}  // namespace vantor
