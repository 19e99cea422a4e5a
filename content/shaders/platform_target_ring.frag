// Ring-target finish platform, ring slots: raised rings and spokes in _Color.
uniform vec4 _Color;
void main() {
    fragColor = Fog(Shade(_Color.rgb, SurfaceNormal(), 0.35), 1.0);
}
