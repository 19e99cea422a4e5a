#pragma once
// Generic per-renderer material value controllers: any list of named values, one colour,
// one texture, and the start-platform arrows.
#include <string>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

namespace vantor {

enum class PropertyType { None = 0, Texture = 1, Float = 2, Color = 3, Vector = 4 };

struct PropertyControlData {
    PropertyType type = PropertyType::None;
    int materialIndex = 0;
    std::string property;
    TexturePtr texture;
    float valueFloat = 0.0f;
    Color valueColor = Color::White();
    Vec4 valueVector{1.0f, 1.0f, 0.0f, 0.0f};
};

// Base of the track material controllers: values are written when the component starts
// and again on every authoring edit.
class TrackMaterialController : public Component {
public:
    void OnStart() override { UpdateMaterialProperty(); }
    // Authoring edit (also run by the level builder when it lays a piece from data).
    virtual void OnValidate() { UpdateMaterialProperty(); }
    virtual void UpdateMaterialProperty() = 0;
    virtual void Clear() = 0;
};

class MaterialPropertyControl : public TrackMaterialController {
public:
    std::vector<Ref<MeshRenderer>> renderers;
    std::vector<PropertyControlData> datas;

    void UpdateMaterialProperty() override;
    void Clear() override;
};

class MaterialColorControl : public TrackMaterialController {
public:
    std::vector<Ref<MeshRenderer>> renderers;
    int materialIndex = 0;
    std::string property = "_Color";
    Color color = Color::White();

    void UpdateMaterialProperty() override;
    void Clear() override;
};

// Writes into the renderer on its own object.
class MaterialTextureControl : public TrackMaterialController {
public:
    int materialIndex = 0;
    std::string property = "_MainTex";
    TexturePtr texture;

    void UpdateMaterialProperty() override;
    void Clear() override;
};

class ArrowMaterialPropControl : public TrackMaterialController {
public:
    Ref<MeshRenderer> renderer;
    Color colorA = Color::White(), colorB = Color::White();
    float tiling = 10.0f;

    void UpdateMaterialProperty() override;
    void Clear() override;
};

}  // namespace vantor
