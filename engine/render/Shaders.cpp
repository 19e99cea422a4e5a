// Shader bodies shared by desktop GL 3.3 core and GLSL ES 3.0; only the header differs.
#include "engine/render/Shaders.h"

#include <string>

namespace vantor {

std::string ShaderSource(const char* body, bool gles) {
    std::string s = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                         : "#version 330 core\n";
    return s + body;
}

namespace shaders {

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
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uModel) * aNormal;
    vUV = aUV * _Tiling.xy + _Tiling.zw;
    vColor = aColor;
    vShadow = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

const char* LitFragment = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadow;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform vec4 _Emission;
uniform float uLit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams;  // start, end, on
uniform vec2 uShadowTexel;
layout(location = 0) out vec4 fragColor;

float Shadow(float ndl) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.0025 * (1.0 - ndl);
    float s = 0.0;
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2( 0.5, -0.5) * uShadowTexel, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5,  0.5) * uShadowTexel, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2( 0.5,  0.5) * uShadowTexel, p.z - bias));
    return s * 0.25;
}

void main() {
    vec4 albedo = texture(_MainTex, vUV) * _Color * vColor;
    vec3 color = albedo.rgb;
    if (uLit > 0.5) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 l = -uLightDirection;
        float ndl = max(dot(n, l), 0.0);
        float sh = 1.0;
        if (uShadowOn > 0.5 && ndl > 0.0) sh = mix(1.0, Shadow(ndl), uShadowStrength);
        // Shadowed faces keep some sun so colours stay bright in the shade.
        sh = max(sh, 1.0 - uShadowStrength);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 v = normalize(uCameraPosition - vWorld);
        vec3 h = normalize(v + l);
        float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, _Glossiness)) * _Glossiness * 0.6;
        color = albedo.rgb * (ambient + uLightColor * ndl * sh) + uLightColor * spec * sh * ndl;
    }
    color += _Emission.rgb;
    float d = length(uCameraPosition - vWorld);
    float f = uFogParams.z * clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(color, uFogColor, f), albedo.a);
}
)";

const char* ParticleFragment = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadow;
uniform vec4 _Color;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 c = vUV * 2.0 - 1.0;
    float a = clamp(1.0 - dot(c, c), 0.0, 1.0);
    vec4 col = vColor * _Color;
    float d = length(uCameraPosition - vWorld);
    float f = uFogParams.z * clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(col.rgb, uFogColor, f), col.a * a);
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

// Full-screen triangle from the vertex id: no buffers needed.
const char* FullscreenVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* SkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uCloudColor;
uniform vec4 uCloud;  // cover, scale, offset x, offset y
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
layout(location = 0) out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
float Clouds(vec2 p) {
    float v = 0.55 * Noise(p) + 0.3 * Noise(p * 2.03 + 17.0) + 0.15 * Noise(p * 4.01 + 31.0);
    return v;
}

void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float y = dir.y;
    vec3 col;
    if (y >= 0.0) {
        col = mix(uHorizon, uZenith, pow(y, 0.45));
        // Soft clouds on a flat layer above, thinning towards the horizon.
        vec2 uv = dir.xz / (y + 0.12) * uCloud.y + uCloud.zw;
        float c = smoothstep(1.0 - uCloud.x, 1.0 - uCloud.x + 0.35, Clouds(uv));
        c *= smoothstep(0.0, 0.25, y);
        col = mix(col, uCloudColor, c * 0.85);
    } else {
        col = mix(uHorizon, uGround, pow(min(-y * 3.0, 1.0), 0.6));
    }
    float sun = max(dot(dir, -uSunDirection), 0.0);
    col += uSunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(col, 1.0);
}
)";

const char* BlitFragment = R"(
in vec2 vNdc;
uniform sampler2D uSource;
uniform vec4 _Color;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uSource, vNdc * 0.5 + 0.5) * _Color; }
)";

}  // namespace shaders
}  // namespace vantor
