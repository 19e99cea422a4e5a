// The sea's surface: deep and shallow colour by the view angle, the sky's colour in the
// reflection at grazing angles, a glitter of sun sparkles along the sun's path, white on
// the crests, foam where the water meets pillars and cars ("FOAM": the depth of the things
// in the water, drawn by the depth capture) and the fade into the horizon.
in vec2 vWave;
uniform vec4 _Color;              // deep water
uniform vec4 _ShallowColor;
uniform vec4 _SkyColor;           // what the water reflects
uniform vec4 _FoamColor;
uniform float _Time;
uniform float _Glitter;           // 0..1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _DepthParams;        // near, far, foam distance (m), 0
uniform vec4 _ScreenSize;         // width, height of the view

float LinearDepth(float d) {
    float z = d * 2.0 - 1.0;
    return 2.0 * _DepthParams.x * _DepthParams.y / (_DepthParams.y + _DepthParams.x - z * (_DepthParams.y - _DepthParams.x));
}

void main() {
    float ndl = max(vLight.x, 0.0);
    vec3 water = mix(_Color.rgb, _ShallowColor.rgb, 0.35 + 0.35 * vWave.x);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, 0.8);
    vec3 c = water * (ambient + uLightColor * (0.45 + 0.55 * ndl));
    c = mix(c, _SkyColor.rgb, clamp(vLight.z, 0.0, 0.4));
    // Broad sheen plus sparkles: a few cells of a drifting grid flash where the sun's
    // path lies, which reads as glitter at any distance.
    vec2 cell = floor(vWorld.xz * 1.6 + vec2(_Time * 0.7, _Time * 0.4));
    float sparkle = step(0.93, Hash(cell)) * vWave.y;
    c += uLightColor * (vLight.y * 0.6 + sparkle * 1.6) * _Glitter;
    float foam = smoothstep(0.72, 0.95, vWave.x) * 0.5;
    // "FOAM": foam where things stand in the water, from the depth capture's texture.
#ifdef FOAM
    {
        vec2 uv = gl_FragCoord.xy / _ScreenSize.xy;
        float scene = LinearDepth(texture(_CameraDepthTexture, uv).r);
        float here = LinearDepth(gl_FragCoord.z);
        float gap = scene - here;
        // Only things in front of the far plane of the capture (1 = nothing drawn there).
        if (gap > 0.0 && scene < _DepthParams.y * 0.99) {
            float edge = 1.0 - clamp(gap / _DepthParams.z, 0.0, 1.0);
            float ripple = 0.6 + 0.4 * sin(gap * 9.0 - _Time * 3.0);
            foam = max(foam, edge * edge * ripple);
        }
    }
#endif
    c = mix(c, _FoamColor.rgb * (ambient + uLightColor), clamp(foam, 0.0, 1.0));
    fragColor = Fog(c, 1.0);
}
