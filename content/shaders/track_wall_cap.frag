// End caps of the walls: _ColorB, darkening towards the foot (v holds the height).
uniform vec4 _ColorB;
void main() {
    float h = clamp(vUV.y * 0.02, 0.0, 1.0);
    vec3 albedo = _ColorB.rgb * (0.65 + 0.35 * h);
    fragColor = Lit(albedo, 0.05, 1.0);
}
