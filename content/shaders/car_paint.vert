// The car paint's vertex stage: the track programs' one (common.vert) plus the mirror of
// the level's sky in the lacquer, looked up per vertex in the reflection probe's image and
// weighted by the grazing angle.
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
out vec4 vReflect;  // rgb: the sky mirrored here, a: how much (grazing angles mirror more)
uniform sampler2D uReflectionMap;
uniform float uReflectionOn;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vec3 n = normalize(mat3(uModel) * aNormal);
    vNormal = n;
    vUV = aUV;
    vColor = aColor;
    vShadow = uLightViewProjection * world;
    vec3 l = -uLightDirection;
    vec3 toEye = uCameraPosition - world.xyz;
    float dist = length(toEye);
    vec3 h = normalize(toEye / max(dist, 1e-4) + l);
    float fog = uFogParams.z * clamp((dist - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    vLight = vec4(dot(n, l), dot(n, h), n.y, fog);
    vec3 v = toEye / max(dist, 1e-4);
    vec3 r = reflect(-v, n);
    float f = 1.0 - max(dot(n, v), 0.0);
    vReflect = vec4(textureLod(uReflectionMap, vec2(atan(r.x, r.z) * 0.15915494, asin(clamp(r.y, -1.0, 1.0)) * 0.31830989 + 0.5), 0.0).rgb,
                    uReflectionOn * (0.12 + 0.6 * f * f * f));
    gl_Position = uViewProjection * world;
}
