// Road top: fine grey asphalt grain with white edge lines and a dashed centre line.
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy + _MainTex_ST.zw;
    // The fine octave is a pixel or two wide on screen: one lookup shows the same grain
    // as a smoothed four.
    float grain = ValueNoise(uv * 24.0) * 0.5 + Hash(floor(uv * 90.0)) * 0.5;
    vec3 albedo = _Color.rgb * (0.82 + 0.18 * grain);
    float u = vUV.x;
    float edge = step(u, 0.035) * step(0.015, u) + step(0.965, u) * step(u, 0.985);
    float dash = step(abs(u - 0.5), 0.008) * step(fract(vUV.y * 0.25), 0.5);
    albedo = mix(albedo, vec3(0.96), clamp(edge + dash, 0.0, 1.0));
    vec3 n = Bumped(SurfaceNormal(), uv * 8.0, 0.04);
    fragColor = Fog(Shade(albedo, n, 0.1), 1.0);
}
