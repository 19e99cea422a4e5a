/*
 * Swaps skinned renderers for plain mesh copies that hold a frozen pose. Initialize makes one
 * hidden copy per valid renderer under this object, and SetActive switches each pair so that one
 * side shows while the other is off. The two lists are filled together, and a shared index links a
 * copy to its source.
 */
#include "game/character/TPSStaticSkinnedRenderer.h"

#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"

namespace vantor {

void TPSStaticSkinnedRenderer::Initialize(const std::vector<Ref<SkinnedMeshRenderer>>& skinnedMeshRenderers) {
    skinnedMeshRendererList.clear();
    meshFilters.clear();
    for (const auto& ref : skinnedMeshRenderers) {
        SkinnedMeshRenderer* skinned = ref.Get();
        if (!skinned) continue;
        const Transform& from = skinned->GetTransform();
        SceneObject* copy = GetEngine().CreateObject(skinned->Owner().name, &GetTransform());
        copy->GetTransform().SetLocalPositionAndRotation(from.LocalPosition(), from.LocalRotation());
        auto* r = copy->AddComponent<MeshRenderer>();
        // Empty until the first bake, so showing the copies without ever baking displays nothing.
        r->mesh = std::make_shared<Mesh>();
        r->materials = skinned->materials;
        r->receiveShadows = skinned->receiveShadows;
        r->castShadows = false;
        copy->SetActive(false);
        skinnedMeshRendererList.emplace_back(skinned);
        meshFilters.emplace_back(r);
    }
}

void TPSStaticSkinnedRenderer::SetActive(bool flag, bool bakeMesh) {
    for (size_t i = 0; i < meshFilters.size() && i < skinnedMeshRendererList.size(); ++i) {
        MeshRenderer* copy = meshFilters[i].Get();
        SkinnedMeshRenderer* skinned = skinnedMeshRendererList[i].Get();
        if (flag) {
            if (!copy) continue;
            copy->Owner().SetActive(true);
            if (bakeMesh && skinned) {
                // Each bake goes into a new mesh, leaving the previous one untouched for anyone
                // still holding it.
                auto mesh = std::make_shared<Mesh>();
                skinned->BakeMesh(*mesh);
                copy->mesh = mesh;
            }
            // Hidden only after the bake has taken its pose.
            if (skinned) skinned->Owner().SetActive(false);
        } else {
            if (copy) copy->Owner().SetActive(false);
            if (skinned) skinned->Owner().SetActive(true);
        }
    }
}

}  // namespace vantor
