// Tube rings: v 0..0.5 of the stripe texture is _ColorA, 0.5..1 _ColorB; the ring
// modifier picks which part each segment shows.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
void main() {
    float b = step(0.5, vUV.y);
    vec3 albedo = mix(_ColorA.rgb, _ColorB.rgb, b);
    float seam = smoothstep(0.0, 0.02, abs(vUV.y - 0.5));
    albedo *= 0.8 + 0.2 * seam;
    fragColor = Lit(albedo, 0.35, 1.0);
}
