#pragma once
// The one way track controllers change a renderer's look: read its override block (the
// whole renderer, or one material slot), set named values, write it back. Names not set
// keep their earlier values.
#include "engine/render/MeshRenderer.h"

namespace vantor::PropertyBlockWrite {

template <class F>
void Write(MeshRenderer* renderer, int slot, F&& set) {
    if (!renderer) return;
    MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block, slot);
    set(block);
    renderer->SetPropertyBlock(block, slot);
}

inline void Clear(MeshRenderer* renderer, int slot = -1) {
    if (renderer) renderer->SetPropertyBlock(MaterialPropertyBlock{}, slot);
}

// A tiling for a name ending in _ST.
inline Vec4 Tiling(const Vec2& t) { return Vec4(t.x, t.y, 0.0f, 0.0f); }
inline Vec4 Tiling(float x, float y) { return Vec4(x, y, 0.0f, 0.0f); }

}  // namespace vantor::PropertyBlockWrite
