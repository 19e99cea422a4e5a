/*
 * Pushes authored colours, textures, numbers and vectors into renderers' override blocks. Updates
 * go through Write, which reads a slot's block, lets the lambda set its named values and stores
 * the block again, so values from other controllers on that slot survive. Clearing stores an empty
 * block instead, which drops those other values too.
 */
#include "game/trackmesh/MaterialPropertyControl.h"

#include "game/trackmesh/PropertyBlockWrite.h"

namespace vantor {

using namespace PropertyBlockWrite;

void MaterialPropertyControl::UpdateMaterialProperty() {
    for (auto& r : renderers) {
        MeshRenderer* renderer = r.Get();
        if (!renderer) continue;
        // Each entry does its own read and write-back, so several entries can share a slot; if two
        // set the same property, the later one wins.
        for (const auto& d : datas)
            Write(renderer, d.materialIndex, [&](MaterialPropertyBlock& b) {
                switch (d.type) {
                    case PropertyType::Texture:
                        // An unset texture leaves the slot's earlier one in place.
                        if (d.texture) b.SetTexture(d.property, d.texture);
                        break;
                    case PropertyType::Float: b.SetFloat(d.property, d.valueFloat); break;
                    case PropertyType::Color: b.SetColor(d.property, d.valueColor); break;
                    case PropertyType::Vector: b.SetVector(d.property, d.valueVector); break;
                    case PropertyType::None: break;
                }
            });
    }
}

void MaterialPropertyControl::Clear() {
    // The call must be qualified, since a plain Clear would find this member function first.
    for (auto& r : renderers)
        for (const auto& d : datas) PropertyBlockWrite::Clear(r.Get(), d.materialIndex);
}

void MaterialColorControl::UpdateMaterialProperty() {
    for (auto& r : renderers) Write(r.Get(), materialIndex, [&](MaterialPropertyBlock& b) { b.SetColor(property, color); });
}

void MaterialColorControl::Clear() {
    for (auto& r : renderers) PropertyBlockWrite::Clear(r.Get(), materialIndex);
}

void MaterialTextureControl::UpdateMaterialProperty() {
    Write(GetComponent<MeshRenderer>(), materialIndex, [&](MaterialPropertyBlock& b) {
        if (texture) b.SetTexture(property, texture);
    });
}

void MaterialTextureControl::Clear() { PropertyBlockWrite::Clear(GetComponent<MeshRenderer>(), materialIndex); }

void ArrowMaterialPropControl::UpdateMaterialProperty() {
    Write(renderer.Get(), -1, [&](MaterialPropertyBlock& b) {
        b.SetColor("_ColorA", colorA);
        b.SetColor("_ColorB", colorB);
        b.SetVector("_MainTex_ST", Tiling(tiling, tiling));
    });
}

void ArrowMaterialPropControl::Clear() { PropertyBlockWrite::Clear(renderer.Get()); }

}  // namespace vantor
