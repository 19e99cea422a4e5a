// Tube shells: a light grid of _ColorA lines on _ColorB, see-through at the top half.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy * vec2(12.0, 1.0);
    vec2 g = abs(fract(uv) - 0.5);
    float line = step(0.44, max(g.x, g.y));
    vec3 albedo = mix(_ColorB.rgb, _ColorA.rgb, line);
    fragColor = Fog(Shade(albedo, SurfaceNormal(), 0.3), mix(_ColorB.a, 1.0, line));
}
