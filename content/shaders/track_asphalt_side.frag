// Kerbs and road sides: bands of _ColorA and _ColorB along the road.
uniform vec4 _ColorA;
uniform vec4 _ColorB;
uniform vec4 _MainTex_ST;
void main() {
    float band = step(0.5, fract(vUV.y * _MainTex_ST.y * 0.5 + _MainTex_ST.w));
    vec3 albedo = mix(_ColorA.rgb, _ColorB.rgb, band);
    fragColor = Lit(albedo, 0.25, 1.0);
}
