// Chevron arrows on the start platform pointing down the track: _ColorA arrows on _ColorB.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy * vec2(0.012, 0.03);
    float x = abs(fract(uv.x) - 0.5);
    float chevron = step(0.5, fract(uv.y - x * 1.2));
    float edge = smoothstep(0.45, 0.5, fract(uv.y - x * 1.2)) * 0.3;
    vec3 albedo = mix(_ColorB.rgb, _ColorA.rgb, clamp(chevron - edge, 0.0, 1.0));
    fragColor = Lit(albedo, 0.2, 1.0);
}
