// Ring-target finish platform, band slots: the floor between the rings in _ColorB with a
// soft radial sheen (UV holds the platform's x and z, tiled by _MainTex_ST).
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy + _MainTex_ST.zw;
    float r = length(uv);
    vec3 albedo = _ColorB.rgb * (0.9 + 0.1 * sin(r * 3.14159));
    fragColor = Lit(albedo, 0.2, 1.0);
}
