// The sea's surface: deep and shallow colour by the view angle, the sky's colour in the
// reflection at grazing angles, a glitter of sun sparkles along the sun's path, white on
// the crests, foam where the water meets pillars and cars (from the depth of the things in
// the water, drawn by the depth capture), the foam capture's churn ("FOAM") and the fade
// into the horizon.
in vec2 vWave;
in vec3 vReflect;
in vec2 vDepth;
uniform vec4 _Color;              // deep water
uniform vec4 _ShallowColor;
uniform vec4 _SkyColor;           // what the water reflects
uniform vec4 _FoamColor;
uniform float _Time;
uniform float _Glitter;           // 0..1
uniform sampler2D _FoamMap;       // white where floating things churn the water (screen space)
uniform sampler2D _CameraDepthTexture;  // depth of what stands in the water, from this view
uniform vec4 _DepthParams;        // near, far of the lens that drew it, foam distance (m), 0
uniform vec4 uViewSize;           // this view in pixels: width, height, 1/width, 1/height

// Foam where the water meets a pillar, a platform's leg or a floating car: the less water
// lies between the surface and the thing behind it, the whiter. A software renderer works
// this out for every pixel of the sea whether or not anything stands there, so it is kept to
// one lookup, one division and one hash.
float ShoreFoam() {
    float raw = texture(_CameraDepthTexture, gl_FragCoord.xy * uViewSize.zw).r;
    float n = _DepthParams.x, f = _DepthParams.y;
    float scene = 2.0 * n * f / (f + n - (raw * 2.0 - 1.0) * (f - n));
    // How far under the surface the thing lies here: the gap runs along the view, which
    // dips into the water at a slant. Just in front of a thing's edge the coarse image reads
    // the thing itself, a little nearer than the water: that hugs the edge as foam too; far
    // nearer is something standing in front of the water.
    float d = abs(scene - vDepth.x) * vDepth.y;
    float edge = clamp(1.0 - d / _DepthParams.z, 0.0, 1.0) * step(raw, 0.99999);
    // A solid white collar at the contact, then lace: drifting speckle and rings running
    // outwards, thinning with depth.
    float speck = Hash(floor(vWorld.xz * 2.5 + vec2(_Time * 0.5, -_Time * 0.4)));
    float rings = fract(d * 4.0 - _Time * 0.6);
    float collar = smoothstep(0.6, 0.85, edge);
    float lace = smoothstep(0.5, 0.62, speck * 0.75 + rings * 0.25 + edge * 0.5 - 0.2) * edge;
    return max(collar, lace);
}

void main() {
    float ndl = max(vLight.x, 0.0);
    vec3 water = mix(_Color.rgb, _ShallowColor.rgb, 0.35 + 0.35 * vWave.x);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, 0.8);
    vec3 c = water * (ambient + uLightColor * (0.45 + 0.55 * ndl));
    c = mix(c, vReflect, clamp(vLight.z, 0.0, 0.4));
    // Broad sheen plus sparkles: a few cells of a drifting grid flash where the sun's
    // path lies, which reads as glitter at any distance.
    vec2 cell = floor(vWorld.xz * 1.6 + vec2(_Time * 0.7, _Time * 0.4));
    float sparkle = step(0.93, Hash(cell)) * vWave.y;
    c += uLightColor * (vLight.y * 0.6 + sparkle * 1.6) * _Glitter;
    float foam = smoothstep(0.72, 0.95, vWave.x) * 0.5;
    // Material switches, compiled in only while on: "_ShoreFoam" (the depth image is this
    // frame's) and "FOAM" (the foam capture's image is live).
#ifdef _ShoreFoam
    foam = max(foam, ShoreFoam());
#endif
#ifdef FOAM
    foam = max(foam, texture(_FoamMap, gl_FragCoord.xy * uViewSize.zw).r);
#endif
    c = mix(c, _FoamColor.rgb * (ambient + uLightColor), clamp(foam, 0.0, 1.0));
    fragColor = Fog(c, 1.0);
}
