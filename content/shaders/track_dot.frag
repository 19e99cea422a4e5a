// Dotted track: round _ColorA dots on a _ColorB surface; the rails use the same program.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy * vec2(8.0, 1.0);
    vec2 c = fract(uv) - 0.5;
    float dot_ = 1.0 - smoothstep(0.26, 0.3, length(c));
    vec3 albedo = mix(_ColorB.rgb, _ColorA.rgb, dot_);
    fragColor = Lit(albedo, 0.3, 1.0);
}
