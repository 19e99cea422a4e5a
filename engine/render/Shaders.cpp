// Shader bodies shared by desktop GL 3.3 core and GLSL ES 3.0; only the header differs.
#include "engine/render/Shaders.h"

#include <string>

namespace vantor {

// GLSL wants #version ahead of any code, so the order is header, defines, body. Defines should end
// in a line break, because a body may start straight with code (SkinnedVertex can put a layout
// line first). GLSL ES has no default precision for sampler2DShadow, nor for float in fragment
// shaders.
std::string ShaderSource(const char* body, bool gles, const std::string& defines) {
    std::string s = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                         : "#version 330 core\n";
    return s + defines + body;
}

namespace shaders {

// Lighting is worked out per vertex: the game's surfaces are flat-shaded low-poly faces, so
// this equals per-pixel diffuse, and software renderers pay per interpolated value. Only the
// shadow test and the texture stay per pixel, each compiled in only where it is used
// (RECEIVE_SHADOWS, TEXTURED).
const char* LitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aBoneIndex;   // reserved for skinning
layout(location = 5) in vec4 aBoneWeight;  // reserved for skinning
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec4 _Tiling;
uniform vec4 _Color;
uniform vec4 _Emission;
uniform float _Glossiness;
uniform float uLit;
uniform float uTwoSided;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogParams;  // start, end, on
out vec4 vBase;   // rgb: ambient-lit colour plus emission, a: alpha
out vec4 vSun;    // rgb: sun-lit part (shadowed per pixel), a: fog amount
out vec2 vUV;
out vec3 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec4 albedo = aColor * _Color;
    vec3 base = albedo.rgb;
    vec3 sun = vec3(0.0);
    float ndl = 1.0;
    if (uLit > 0.5) {
        vec3 n = normalize(mat3(uModel) * aNormal);
        vec3 l = -uLightDirection;
        float d = dot(n, l);
        if (uTwoSided > 0.5 && d < 0.0) { n = -n; d = -d; }
        ndl = max(d, 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        base = albedo.rgb * ambient;
        sun = albedo.rgb * uLightColor * ndl;
        if (_Glossiness > 0.0) {
            vec3 v = normalize(uCameraPosition - world.xyz);
            float spec = pow(max(dot(n, normalize(v + l)), 0.0), mix(8.0, 96.0, _Glossiness)) * _Glossiness * 0.6;
            sun += uLightColor * spec * ndl;
        }
    }
    float dist = length(uCameraPosition - world.xyz);
    float fog = uFogParams.z * clamp((dist - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    vBase = vec4(base + _Emission.rgb, albedo.a);
    vSun = vec4(sun, fog);
    vUV = aUV * _Tiling.xy + _Tiling.zw;
#ifdef RECEIVE_SHADOWS
    // Orthographic light: w is 1. The bias grows on faces turned from the sun.
    vec3 sp = (uLightViewProjection * world).xyz * 0.5 + 0.5;
    vShadow = vec3(sp.xy, sp.z - (0.0012 + 0.003 * (1.0 - ndl)));
#else
    vShadow = vec3(0.0);
#endif
    gl_Position = uViewProjection * world;
}
)";

// Adds LitVertex's two colour parts, with shadow dimming only the sun part so that ambient and
// emission stay. At uShadowStrength 0.8 and a compare result of 0.25 the sun part is scaled by 1 -
// 0.8 * 0.75 = 0.4. Points outside the shadow map count as fully lit. Fog is mixed in last, so the
// texture tints the surface but not the fog.
const char* LitFragment = R"(
in vec4 vBase;
in vec4 vSun;
in vec2 vUV;
in vec3 vShadow;
uniform sampler2D _MainTex;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;

void main() {
    vec3 color = vBase.rgb + vSun.rgb;
#ifdef RECEIVE_SHADOWS
    if (vShadow.x > 0.0 && vShadow.x < 1.0 && vShadow.y > 0.0 && vShadow.y < 1.0 && vShadow.z < 1.0)
        // One filtered compare: the sampler blends the four nearest results.
        color = vBase.rgb + vSun.rgb * (1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vShadow)));
#endif
    float alpha = vBase.a;
#ifdef TEXTURED
    vec4 t = texture(_MainTex, vUV);
    color *= t.rgb;
    alpha *= t.a;
#endif
    fragColor = vec4(mix(color, uFogColor, vSun.a), alpha);
}
)";

// Works from LitVertex's outputs but takes only the fog amount from vSun, so sunlight adds
// nothing. Alpha falls off with the squared distance from the centre of the 0 to 1 UV square: vUV
// (0.75, 0.5) gives c = (0.5, 0) and a factor of 0.75, while a corner has dot 2 and clamps to 0.
const char* ParticleFragment = R"(
in vec4 vBase;
in vec4 vSun;
in vec2 vUV;
in vec3 vShadow;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 c = vUV * 2.0 - 1.0;
    float a = clamp(1.0 - dot(c, c), 0.0, 1.0);
    fragColor = vec4(mix(vBase.rgb, uFogColor, vSun.a), vBase.a * a);
}
)";

const char* LineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

const char* LineFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The matrix must be the one LitVertex gets as uLightViewProjection, or its lookups would miss the
// depths written here.
const char* ShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0); }
)";

const char* ShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A depth capture's shapes, grown sideways by uInflate metres along their normals: water
// just beside a thing then finds it close behind, so what reads the image can ring the
// thing instead of stopping at its outline.
const char* DepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
uniform float uInflate;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec2 side = (mat3(uModel) * aNormal).xz;
    float l = length(side);
    if (l > 1e-4) world.xz += side / l * uInflate;
    gl_Position = uLightViewProjection * world;
}
)";

// Full-screen triangle from the vertex id: no buffers needed.
const char* FullscreenVertex = R"(
uniform mat4 uInverseViewProjection;
out vec2 vNdc;
out vec4 vFar;  // far-plane point before the divide: linear across the screen
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    vFar = uInverseViewProjection * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky dome: unit directions around the camera, pinned to the far plane.
const char* SkyVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
out vec4 vColor;
void main() {
    vColor = aColor;
    vec4 p = uViewProjection * vec4(uCameraPosition + aPosition * 100.0, 1.0);
    gl_Position = p.xyww;
}
)";

// The dome's colours are worked out per vertex in BuildSkyDome, so a changed sun, cloud or
// gradient needs new vertex colours, not a uniform.
const char* SkyFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Pairs with FullscreenVertex, whose vNdc runs from -1 to 1 on screen and is mapped here to 0 to
// 1. _Color multiplies alpha as well as the colour.
const char* BlitFragment = R"(
in vec2 vNdc;
in vec4 vFar;
uniform sampler2D uSource;
uniform vec4 _Color;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uSource, vNdc * 0.5 + 0.5) * _Color; }
)";

// A plain copy: the full-screen triangle with its texture coordinate from the vertex stage,
// so a pixel does one fetch and nothing else.
const char* CopyVertex = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* CopyFragment = R"(
in vec2 vUV;
uniform sampler2D uSource;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uSource, vUV); }
)";

// Turns a rigid vertex stage into a skinned one by replacing exact pieces of text, spacing
// included. A transform line in LitVertex, DepthVertex or ShadowVertex edited so that it no longer
// matches would keep using uModel, with no error raised here. Call this before ShaderSource, since
// the lines it may put in front have to come after #version.
std::string SkinnedVertex(const char* body) {
    std::string s = body;
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    };
    // LitVertex declares the bone inputs already, and a second declaration would not compile.
    // Locations 4 and 5 match the ones it uses.
    if (s.find("aBoneIndex") == std::string::npos)
        s = "layout(location = 4) in vec4 aBoneIndex;\nlayout(location = 5) in vec4 aBoneWeight;\n" + s;
    // The 64 has to equal SkinnedMeshRenderer::kMaxBones. Each mat3x4 column holds one row of a
    // bone's 3x4 matrix, so the products below put the vector on the left. Weights are not
    // normalised here and must add up to 1.
    const std::string skin = R"(uniform mat3x4 uBones[64];
mat3x4 SkinMatrix() {
    ivec4 i = ivec4(aBoneIndex);
    return uBones[i.x] * aBoneWeight.x + uBones[i.y] * aBoneWeight.y + uBones[i.z] * aBoneWeight.z +
           uBones[i.w] * aBoneWeight.w;
}
)";
    // Goes just before main: after the attributes it reads and ahead of its first call, as GLSL
    // requires.
    size_t main = s.find("void main()");
    if (main != std::string::npos) s.insert(main, skin);
    // Has to run before the last replacement, which would otherwise consume this line's uModel
    // product and leave the skin variable used for normals undeclared.
    replaceAll("vec4 world = uModel * vec4(aPosition, 1.0);",
               "mat3x4 skin = SkinMatrix();\n    vec4 world = vec4(vec4(aPosition, 1.0) * skin, 1.0);");
    // A fourth component of 0 keeps the bone's translation out of the normal.
    replaceAll("mat3(uModel) * aNormal", "(vec4(aNormal, 0.0) * skin)");
    // Catches stages that transform in one expression, such as ShadowVertex and LineVertex.
    replaceAll("uModel * vec4(aPosition, 1.0)", "vec4(vec4(aPosition, 1.0) * SkinMatrix(), 1.0)");
    return s;
}

// The interface: pixel positions, one atlas, vertex colours; effects of private materials.
const char* UIVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform float uRowScale;  // the atlas may have storage for only its lower rows
out vec2 vUV;
out vec4 vColor;
out vec2 vLocal;
void main() {
    vUV = vec2(aUV.x, aUV.y * uRowScale);
    vColor = aColor;
    vLocal = aPosition / uScreen;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* UIFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
uniform sampler2D uAtlas;
uniform sampler2D uEffectTex;
uniform int uEffect;
uniform vec4 uParam0;
uniform vec4 uParam1;
out vec4 fragColor;
void main() {
    vec4 c = texture(uAtlas, vUV) * vColor;
    if (uEffect == 1) {
        vec3 tex = texture(uEffectTex, vLocal * uParam0.xy + uParam0.zw).rgb;
        c.rgb *= tex;
    } else if (uEffect == 2) {
        // A band along a rotated axis of the screen, moved by the offset.
        vec2 p = vLocal * uParam1.xy + uParam1.zw;
        float u = p.x * uParam0.y + p.y * uParam0.z;
        float band = 1.0 - smoothstep(0.0, 0.08, abs(fract(u) - 0.5));
        c.rgb += vec3(band * uParam0.x * 0.6) * c.a;
    }
    fragColor = c;
}
)";

}  // namespace shaders
}  // namespace vantor
