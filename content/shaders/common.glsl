// Lighting shared by the track programs: sun with soft shadow, sky/ground ambient, a
// broad highlight and distance fog, tuned for bright arcade colours. The per-vertex terms
// come from common.vert. The shadow lookup is compiled in only where the map is drawn
// (RECEIVE_SHADOWS): a software renderer would pay for a skipped branch on every pixel.
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadow;
in vec4 vLight;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform vec2 uShadowTexel;
layout(location = 0) out vec4 fragColor;

float TrackShadow(float ndl) {
#ifdef RECEIVE_SHADOWS
    if (ndl <= 0.0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.0025 * (1.0 - ndl);
    // One compare: the shadow map filters it (2x2 on most hardware), enough for soft edges.
    float s = texture(uShadowMap, vec3(p.xy, p.z - bias));
    return max(mix(1.0, s, uShadowStrength), 1.0 - uShadowStrength);
#else
    return 1.0;
#endif
}

vec3 SurfaceNormal() {
    vec3 n = vNormal;
    return gl_FrontFacing ? n : -n;
}

// albedo lit by the sun; shininess 0..1 sets the highlight's tightness and strength. The
// terms come from the vertex stage (vLight); the normal argument is kept for the programs'
// sake and only its face matters.
vec3 Shade(vec3 albedo, vec3 n, float shininess) {
    vec3 t = gl_FrontFacing ? vLight.xyz : -vLight.xyz;
    float ndl = max(t.x, 0.0);
    float sh = TrackShadow(ndl);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, t.z * 0.5 + 0.5);
    float s = clamp(shininess, 0.0, 1.0);
    // x^e as (1 - e (1 - x) / 4)^4: the same peak and width as the power for x near 1,
    // where a highlight lives, for two multiplies instead of a logarithm and an exponential.
    float e = mix(6.0, 80.0, s);
    float k = max(1.0 - e * 0.25 * (1.0 - max(t.y, 0.0)), 0.0);
    k *= k;
    float spec = k * k * s * 0.7;
    return albedo * (ambient + uLightColor * ndl * sh) + uLightColor * (spec * sh * ndl);
}

vec4 Fog(vec3 color, float alpha) { return vec4(mix(color, uFogColor, vLight.w), alpha); }

// Fog(Shade(albedo, n, shininess), alpha) for the programs on common.vert, at under half the
// cost a pixel: the ambient, the sun and the fog come from the vertex stage, only the
// highlight is worked out here. With the shadow map the sun term needs the pixel's shadow,
// so that variant lights the long way. Only for the programs on the shared vertex stage.
#ifdef SHARED_VERTEX_STAGE
in vec3 vLitFront;
in vec3 vFogAdd;
in vec3 vSun;
#ifdef TWO_SIDED
in vec3 vLitBack;
#endif
vec4 Lit(vec3 albedo, float shininess, float alpha) {
#ifdef RECEIVE_SHADOWS
    return Fog(Shade(albedo, SurfaceNormal(), shininess), alpha);
#else
#ifdef TWO_SIDED
    vec3 light = gl_FrontFacing ? vLitFront : vLitBack;
    float nh = gl_FrontFacing ? vSun.x : -vSun.x;
    float ndl = gl_FrontFacing ? vSun.y : vSun.z;
#else
    vec3 light = vLitFront;
    float nh = vSun.x;
    float ndl = vSun.y;
#endif
    float s = clamp(shininess, 0.0, 1.0);
    float e = mix(6.0, 80.0, s);
    float k = max(1.0 - e * 0.25 * (1.0 - max(nh, 0.0)), 0.0);
    k *= k;
    return vec4(albedo * light + uLightColor * (k * k * s * 0.7 * ndl) + vFogAdd, alpha);
#endif
}
#endif

// Cheap bumps from a tiling value noise (the detail a normal map would give).
// Multiply-and-fract only: a sine per lookup is a long polynomial on software renderers.
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float ValueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
// The surfaces are drawn flat and clean: bumps would cost three noise lookups a pixel on
// the software renderers of small devices for detail nobody sees at speed.
vec3 Bumped(vec3 n, vec2 uv, float strength) { return n; }
