// Metal start platform: tread-plate tiles of _ColorA and _ColorB with a _SpecColor sheen.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _SpecColor;
uniform vec4 _MaskTex_ST;
uniform vec4 _MainTex_ST;
uniform float _NormalStrength;
uniform float _AlbedoStrength;
uniform float _Shininess;
void main() {
    vec2 tile = vUV * _MaskTex_ST.xy + _MaskTex_ST.zw;
    vec2 f = fract(tile);
    // Grooves between the tiles, widened with distance so they do not shimmer.
    float e = max(abs(f.x - 0.5), abs(f.y - 0.5));
    float aa = max(fwidth(e) * 1.5, 0.01);
    float border = smoothstep(0.48 - aa, 0.48, e) * (1.0 - clamp(aa * 8.0, 0.0, 1.0));
    float checker = mod(floor(tile.x) + floor(tile.y), 2.0);
    vec3 albedo = mix(_ColorA.rgb, _ColorB.rgb, clamp(checker * 0.6 + border, 0.0, 1.0)) * (1.0 + _AlbedoStrength);
    vec2 tread = tile * 6.0;
    vec3 n = Bumped(SurfaceNormal(), tread, 0.015 * _NormalStrength);
    vec3 c = Shade(albedo, n, clamp(_Shininess * 0.4, 0.0, 1.0));
    c += _SpecColor.rgb * 0.04;
    fragColor = Fog(c, 1.0);
}
