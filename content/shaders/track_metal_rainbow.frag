// Rainbow metal: each segment's vertex colour, with a white centre stripe and a glossy
// highlight.
uniform vec4 _MainTex_ST;
uniform float _NormalStrenth;
uniform float _Shininess;
uniform float _AlbedoStrength;
void main() {
    vec3 albedo = vColor.rgb * (1.0 + _AlbedoStrength);
    float centre = step(abs(vUV.x - 0.5), 0.015);
    albedo = mix(albedo, vec3(1.0), centre * 0.85);
    vec2 uv = vUV * _MainTex_ST.xy * vec2(8.0, 8.0);
    vec3 n = Bumped(SurfaceNormal(), uv, 0.03 * abs(_NormalStrenth));
    fragColor = Fog(Shade(albedo, n, max(_Shininess * 4.0, 0.25)), 1.0);
}
