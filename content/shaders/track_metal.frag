// Metal plate: _ColorA with _ColorB stripes from the mask, brushed bumps and a bright
// highlight.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
uniform float _NormalStrenth;
uniform float _Shininess;
uniform float _AlbedoStrength;
void main() {
    float stripe = step(0.5, fract(vUV.y));
    float lip = smoothstep(0.06, 0.1, vUV.x) * (1.0 - smoothstep(0.9, 0.94, vUV.x));
    vec3 albedo = mix(_ColorB.rgb, _ColorA.rgb, stripe * lip + (1.0 - lip) * 0.0);
    albedo = mix(albedo, albedo * (1.0 + _AlbedoStrength), lip);
    fragColor = Lit(albedo, max(_Shininess * 4.0, 0.2), 1.0);
}
