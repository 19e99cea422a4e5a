#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace vantor {

// Shader families the backends know. Each reads the named properties it uses and ignores
// the rest, so a material can carry values for game code too.
enum class ShaderKind {
    Lit,       // sun, shadow, ambient, fog; "_Color", "_MainTex", "_Tiling", "_Glossiness", "_Emission"
    Unlit,     // "_Color", "_MainTex", fog
    Particle,  // alpha-blended camera-facing quads, vertex colour
    Lines,     // debug lines, vertex colour, no depth write
};

using MaterialValue = std::variant<float, Color, Vec4, TexturePtr, TargetTexture>;

// Named values with typed access. A name holds one type; setting another type replaces it.
class PropertySet {
public:
    void SetFloat(std::string_view name, float v) { Set(name, v); }
    void SetColor(std::string_view name, const Color& v) { Set(name, v); }
    void SetVector(std::string_view name, const Vec4& v) { Set(name, v); }
    void SetTexture(std::string_view name, TexturePtr v) { Set(name, std::move(v)); }
    // A render target's colour or depth as a texture (programs of the library read it).
    void SetTargetTexture(std::string_view name, RenderTargetPtr target, bool depth) {
        Set(name, TargetTexture{std::move(target), depth});
    }
    // Typed reads; the fallback when the name is absent or holds another type.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    Color GetColor(std::string_view name, const Color& fallback = Color::White()) const;
    Vec4 GetVector(std::string_view name, const Vec4& fallback = Vec4(0.0f)) const;
    TexturePtr GetTexture(std::string_view name) const;
    const TargetTexture* GetTargetTexture(std::string_view name) const;
    bool Has(std::string_view name) const { return values.find(name) != values.end(); }
    void Remove(std::string_view name);
    bool IsEmpty() const { return values.empty(); }
    void Clear() { values.clear(); }
    const std::map<std::string, MaterialValue, std::less<>>& Values() const { return values; }
    // Every value of other replaces or adds to this set.
    void Overlay(const PropertySet& other);
    bool operator==(const PropertySet& o) const { return values == o.values; }

private:
    void Set(std::string_view name, MaterialValue v);
    std::map<std::string, MaterialValue, std::less<>> values;
};

enum class BlendMode { Opaque, Alpha, Additive };

class Material : public PropertySet {
public:
    explicit Material(ShaderKind kind = ShaderKind::Lit, std::string name = {}) : shader(kind), name(std::move(name)) {}
    ShaderKind shader;
    std::string name;
    // A program from the ShaderLibrary drawn instead of the kind's built-in one (the kind
    // still decides lighting-independent state); empty, or unknown to the library, uses
    // the built-in program.
    std::string program;
    BlendMode blend = BlendMode::Opaque;
    bool doubleSided = false;
    bool castShadows = true;
    bool receiveShadows = true;
    // Draw order among transparent items; opaque ones are sorted by state.
    int queue = 0;
    uint64_t Id() const { return id; }

    // Shader features switched per material. A program reads a keyword as a float uniform
    // of the same name (1 on, 0 off), so one program serves every combination.
    void EnableKeyword(std::string_view keyword) { SetFloat(keyword, 1.0f); }
    void DisableKeyword(std::string_view keyword) { SetFloat(keyword, 0.0f); }
    bool IsKeywordEnabled(std::string_view keyword) const { return GetFloat(keyword, 0.0f) > 0.5f; }

private:
    static uint64_t NextId();
    uint64_t id = NextId();
};

using MaterialPtr = std::shared_ptr<Material>;

// Per-renderer values drawn on top of a shared material without copying it: read the
// renderer's block, set named values, write it back.
class MaterialPropertyBlock : public PropertySet {};

}  // namespace vantor
