// Side walls: a gradient from _ColorA at the foot to _ColorB at the top (u holds the
// height above the foot), with soft horizontal courses.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
void main() {
    float h = clamp(vUV.x, 0.0, 1.0);
    vec3 albedo = mix(_ColorA.rgb, _ColorB.rgb, smoothstep(0.0, 1.0, h));
    albedo *= 0.92 + 0.08 * step(0.5, fract(vUV.x * 60.0));
    fragColor = Lit(albedo, 0.05, 1.0);
}
