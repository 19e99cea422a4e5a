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
    fragColor = Lit(albedo, max(_Shininess * 4.0, 0.25), 1.0);
}
