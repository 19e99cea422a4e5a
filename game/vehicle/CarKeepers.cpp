/*
 * Finds a wheel's renderers by child order and writes a car's customization record into the
 * overrides of its body renderer.
 */
#include "game/vehicle/CarKeepers.h"

#include "engine/render/MeshRenderer.h"
#include "game/frontend/ArchiveAssetCollection.h"

namespace vantor {

MeshRenderer* WheelVisual::Rim() const {
    Transform* t = GetTransform().GetChild(0);
    return t ? t->Owner().GetComponent<MeshRenderer>() : nullptr;
}

MeshRenderer* WheelVisual::Tire() const {
    Transform* t = GetTransform().GetChild(1);
    return t ? t->Owner().GetComponent<MeshRenderer>() : nullptr;
}

void CarCustomizeKeeper::UpdateMaterialProperty() {
    MeshRenderer* r = renderer.Get();
    if (!r || !property) return;
    MaterialPropertyBlock block;
    // Starts from the slot's present block, so that overrides other than the ones set below are
    // carried into the write back.
    r->GetPropertyBlock(block, materialIndex);
    block.SetColor("_MainColor", property->mainColor);
    block.SetColor("_DecalColor", property->decorColor);
    // No decal (or one the catalogue does not know): the body shows no decal image.
    TexturePtr decal = property->decalTextureId.empty()
                           ? nullptr
                           : ArchiveAssetCollection::Instance().GetDecal(property->decalTextureId);
    block.SetTexture("_MainTex", decal);
    // The flag follows the texture that was found, not the id, so an unknown id also gives 0.
    block.SetFloat("_DecalOn", decal ? 1.0f : 0.0f);
    r->SetPropertyBlock(block, materialIndex);
}

}  // namespace vantor
