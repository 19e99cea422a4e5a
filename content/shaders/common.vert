// Shared vertex stage of the track programs. The sun, the sky/ground ambient, the
// highlight's angle and the fog are worked out here, per vertex: the pieces are flat or
// gently curved low-poly faces, so this looks the same as per-pixel lighting, and software
// renderers (and small phone GPUs) pay per pixel for every vector they normalise there.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uCameraPosition;
uniform vec3 uFogParams;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadow;
// x: n.l, y: n.h, z: n.y (all for the front face; the back face negates them), w: fog.
out vec4 vLight;
// The light a surface of white albedo gets (sky and ground ambient plus the sun), already
// faded by the fog, and the fog's own colour over it: a program's pixel then costs one
// multiply-add for them (Lit in common.glsl). The back face's own where both are drawn.
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
out vec3 vLitFront;
out vec3 vFogAdd;
// x: n.h, y: n.l times the fog's fade (front face), z: n.l times the fade for the back face.
out vec3 vSun;
#ifdef TWO_SIDED
out vec3 vLitBack;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vec3 n = normalize(mat3(uModel) * aNormal);
    vNormal = n;
    vUV = aUV;
    vColor = aColor;
#ifdef RECEIVE_SHADOWS
    vShadow = uLightViewProjection * world;
#else
    vShadow = vec4(0.0, 0.0, 0.0, 1.0);
#endif
    vec3 l = -uLightDirection;
    vec3 toEye = uCameraPosition - world.xyz;
    float dist = length(toEye);
    vec3 h = normalize(toEye / max(dist, 1e-4) + l);
    float fog = uFogParams.z * clamp((dist - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    vLight = vec4(dot(n, l), dot(n, h), n.y, fog);
    float keep = 1.0 - fog;
    float ndl = dot(n, l);
    vLitFront = (mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * max(ndl, 0.0)) * keep;
    vFogAdd = uFogColor * fog;
    vSun = vec3(dot(n, h), max(ndl, 0.0) * keep, max(-ndl, 0.0) * keep);
#ifdef TWO_SIDED
    vLitBack = (mix(uAmbientGround, uAmbientSky, 0.5 - n.y * 0.5) + uLightColor * max(-ndl, 0.0)) * keep;
#endif
    gl_Position = uViewProjection * world;
}
