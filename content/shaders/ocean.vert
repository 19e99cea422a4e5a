// The sea: a ring mesh that travels with the camera. Within wave range ("WAVE" on) four
// crossing swells lift it; their slopes give the normal. The lighting terms are worked out
// here, as for the track: the mesh is fine near the camera and coarse far out, where only
// the colour and the horizon fade matter.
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
uniform float _Time;
uniform vec4 _GAmplitude;    // heights of the four swells (m)
uniform vec4 _GFinalFrequency;  // their wave numbers (rad/m)
uniform vec4 _GSteepness;    // how much the crests lean (0..1)
uniform vec4 _GFinalSpeed;   // their phase speeds (rad/s)
uniform vec4 _GDirectionAB;  // directions of swells A and B (xz, xz)
uniform vec4 _GDirectionCD;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadow;
out vec4 vLight;   // x: n.l, y: the sun's path (sheen), z: fresnel, w: fog
out vec2 vWave;    // x: crest height 0..1, for the foam on the crests; y: where sparkles show
out vec3 vReflect; // what the surface mirrors here
out vec2 vDepth;   // x: distance along the view (the camera's depth here), y: how steeply the view meets the water
uniform sampler2D uReflectionMap;  // the level's sky around it (latitude-longitude)
uniform float uReflectionOn;
uniform vec4 _SkyColor;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = vec3(0.0, 1.0, 0.0);
    float crest = 0.0;
    // "WAVE": on when the camera is near enough to see waves; compiled out otherwise.
#ifdef WAVE
    {
        vec2 dirs[4] = vec2[4](_GDirectionAB.xy, _GDirectionAB.zw, _GDirectionCD.xy, _GDirectionCD.zw);
        vec3 offset = vec3(0.0);
        vec3 slope = vec3(0.0);
        for (int i = 0; i < 4; ++i) {
            vec2 d = normalize(dirs[i]);
            float k = _GFinalFrequency[i], a = _GAmplitude[i];
            float phase = k * dot(d, world.xz) + _GFinalSpeed[i] * _Time;
            float c = cos(phase), s = sin(phase);
            float q = _GSteepness[i] / max(k * a * 4.0, 1e-3);
            offset += vec3(d.x * q * a * c, a * s, d.y * q * a * c);
            slope += vec3(d.x * k * a * c, q * k * a * s, d.y * k * a * c);
            crest += a * s;
        }
        // Far out the swells fade, so the coarse outer rings stay flat.
        float reach = 1.0 - smoothstep(60.0, 140.0, length(world.xz - uCameraPosition.xz));
        world.xyz += offset * reach;
        n = normalize(vec3(-slope.x * reach, 1.0 - slope.y * reach, -slope.z * reach));
        float total = max(dot(_GAmplitude, vec4(1.0)), 1e-3);
        crest = clamp(crest / total * reach, 0.0, 1.0);
    }
#endif
    vWorld = world.xyz;
    vNormal = n;
    vUV = aUV;
    vColor = aColor;
    vShadow = vec4(0.0, 0.0, 0.0, 1.0);
    vec3 l = -uLightDirection;
    vec3 toEye = uCameraPosition - world.xyz;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    // The sun's glitter path: the reflected view ray against the sun.
    float glint = max(dot(reflect(-v, n), l), 0.0);
    float fresnel = pow(1.0 - max(dot(n, v), 0.0), 5.0);
    float fog = uFogParams.z * clamp((dist - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
    // The glitter path's powers once a vertex: the mesh is fine where the path is seen up close.
    vLight = vec4(dot(n, l), pow(glint, 24.0), fresnel, fog);
    vWave = vec2(crest, pow(glint, 6.0));
    // Per vertex: the sky changes slowly across the surface, and a lookup per pixel would
    // cost the whole sea.
    vec3 r = reflect(-v, n);
    vReflect = uReflectionOn > 0.5
        ? textureLod(uReflectionMap, vec2(atan(r.x, r.z) * 0.15915494, asin(clamp(r.y, -1.0, 1.0)) * 0.31830989 + 0.5), 0.0).rgb
        : _SkyColor.rgb;
    gl_Position = uViewProjection * world;
    // A perspective lens puts the view depth in w; both vary smoothly over a triangle, so
    // the shore foam needs no per-pixel depth conversion or normalising.
    vDepth = vec2(gl_Position.w, max(v.y, 0.08));
}
