/*
 * Resolves what a mesh is drawn with: a material per slot, plus override values from a
 * renderer-wide block and from per-slot blocks. Both lists grow only when a slot is written, so
 * the readers check the slot against the current size first.
 */
#include "engine/render/MeshRenderer.h"

namespace vantor {

MaterialPtr MeshRenderer::GetMaterial(int slot) const {
    if (materials.empty() || slot < 0) return nullptr;
    return materials[std::min<size_t>(size_t(slot), materials.size() - 1)];
}

void MeshRenderer::SetMaterial(MaterialPtr m, int slot) {
    if (slot < 0) return;
    // Growing fills the gap with null pointers: setting slot 3 on an empty list leaves 0 to 2
    // null, and GetMaterial returns them as they are.
    if (materials.size() <= size_t(slot)) materials.resize(size_t(slot) + 1);
    materials[size_t(slot)] = std::move(m);
}

void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& out, int slot) const {
    out.Clear();
    if (slot < 0)
        out.Overlay(rendererBlock);
    else if (size_t(slot) < slotBlocks.size())
        out.Overlay(slotBlocks[size_t(slot)]);
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block, int slot) {
    if (slot < 0) {
        rendererBlock = block;
        return;
    }
    if (slotBlocks.size() <= size_t(slot)) slotBlocks.resize(size_t(slot) + 1);
    slotBlocks[size_t(slot)] = block;
}

bool MeshRenderer::HasPropertyBlock(int slot) const {
    if (slot < 0) return !rendererBlock.IsEmpty();
    return size_t(slot) < slotBlocks.size() && !slotBlocks[size_t(slot)].IsEmpty();
}

MaterialPropertyBlock MeshRenderer::EffectiveOverrides(int slot) const {
    MaterialPropertyBlock b;
    // Overlay overwrites equal names, so the renderer's block must go in first for the slot's
    // values to win.
    b.Overlay(rendererBlock);
    if (slot >= 0 && size_t(slot) < slotBlocks.size()) b.Overlay(slotBlocks[size_t(slot)]);
    return b;
}

bool MeshRenderer::HasAnyOverrides() const {
    if (!rendererBlock.IsEmpty()) return true;
    for (auto& b : slotBlocks)
        if (!b.IsEmpty()) return true;
    return false;
}

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh) return {GetTransform().Position(), Vec3(0.0f)};
    return mesh->GetBounds().Transformed(GetTransform().LocalToWorld());
}

}  // namespace vantor
