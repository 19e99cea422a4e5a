// Half-pipe gutter: chevrons from the mask over a _ColorA/_ColorB base.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
uniform vec4 _MaskTex_ST;
uniform float _NormalStrenth;
uniform float _Shininess;
uniform float _AlbedoStrength;
void main() {
    vec2 mainUv = vUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vec2 mask = mainUv * _MaskTex_ST.xy + _MaskTex_ST.zw;
    float chevron = step(0.5, fract(mask.y + abs(vUV.x - 0.5) * 1.5));
    vec3 albedo = mix(_ColorA.rgb, _ColorB.rgb, chevron) * (1.0 + _AlbedoStrength);
    fragColor = Lit(albedo, max(_Shininess * 3.0, 0.2), 1.0);
}
