// Ring-target finish platform, ring slots: raised rings and spokes in _Color.
uniform vec4 _Color;
void main() {
    fragColor = Lit(_Color.rgb, 0.35, 1.0);
}
