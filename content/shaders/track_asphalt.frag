// Road top: fine grey asphalt grain with white edge lines and a dashed centre line.
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
uniform sampler2D _GrainTex;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy + _MainTex_ST.zw;
    // Both octaves of the grain come baked in one tiling image (90 fine cells a unit): one
    // lookup a pixel instead of five hashes on the largest surface of every level.
    float grain = texture(_GrainTex, uv * (90.0 / 128.0)).r;
    vec3 albedo = _Color.rgb * (0.82 + 0.18 * grain);
    float u = vUV.x;
    float edge = step(u, 0.035) * step(0.015, u) + step(0.965, u) * step(u, 0.985);
    float dash = step(abs(u - 0.5), 0.008) * step(fract(vUV.y * 0.25), 0.5);
    albedo = mix(albedo, vec3(0.96), clamp(edge + dash, 0.0, 1.0));
    fragColor = Lit(albedo, 0.1, 1.0);
}
